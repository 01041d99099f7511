// The target bracket and the pointing hands, and the palette rotation of the
// battle's colour buffer.
#include "battle/screen_bits.h"

#include <cstdio>
#include <cstring>

#include "battle/asc_targets.h"
#include "battle/battle_rom_tables.h"
#include "battle/battle_targets.h"
#include "battle/battle_trace.h"
#include "battle/battle_wram.h"
#include "battle/combatant_records.h"
#include "battle/hud_messages.h"
#include "battle/hud_windows.h"

namespace {
constexpr int32_t kBracket = 0x0CF604;  // four entries {dx, dy, tile, attributes}
constexpr uint8_t kHandAttr = 0x32;

// Hand k on combatant c, where a hit on c lands; nothing without the offset.
void Hand(QvBattleContext* ctx, int32_t k, int32_t c) {
  int32_t dx = 0, dy = 0;
  if (c < 0 || c > 10 || !QvAscHitOffset(ctx, c, &dx, &dy)) return;
  const QvWram* w = ctx->wram;
  ctx->hands[k][0] = uint8_t(QvBattleRd8(w, 0x1D0C + uint32_t(c)) + dx - 16);
  ctx->hands[k][1] = uint8_t(QvBattleRd8(w, 0x1D23 + uint32_t(c)) + dy);
  ctx->hands[k][2] = uint8_t(c);
  ctx->handMask = uint8_t(ctx->handMask | 1u << k);
}

// The tech window's hands on the tech's participants: the seat whose window
// is open, then the two nibbles of $9EE7 (0xF none).
void ParticipantHands(QvBattleContext* ctx) {
  const QvWram* w = ctx->wram;
  ctx->handFirst = 0xFF;
  for (int32_t k = 0; k < 3; k++) ctx->hands[k][3] = kHandAttr;
  const uint8_t others = QvBattleRd8(w, 0x9EE7);
  Hand(ctx, 0, QvBattleRd8(w, 0x95D5));
  Hand(ctx, 1, others & 0x0F);
  if ((others >> 4) != 0xF) Hand(ctx, 2, others >> 4);
}

// The candidate hands: one on the first candidate and, with more,
// three on a window of the list that advances by three each time.
void CandidateHands(QvBattleContext* ctx) {
  QvWram* w = ctx->wram;
  ctx->handMask = 0;
  for (int32_t k = 0; k < 4; k++) ctx->hands[k][3] = kHandAttr;
  ctx->handFirst = 0xFF;
  int32_t list[11];
  const int32_t n = QvBattleTargetCandidates(ctx, w, list, 11);
  if (n <= 0) return;
  Hand(ctx, 0, list[0]);
  if (n == 1) {
    if (QvBattleRd8(w, 0xA4EE)) {
      QvBattleWr8(w, 0xA4EE, 0);
      // The message window moves away from a hand near its edge.
      if (QvBattleRd8(w, 0x960A) && (ctx->handMask & 1)) {
        if (ctx->hands[0][1] < 45) QvBattleWr8(w, 0x00EC, 1);
        else if (ctx->hands[0][1] > 155) QvBattleWr8(w, 0x00EC, 0);
      }
    }
    return;
  }
  const uint8_t u = QvBattleRd8(w, 0x960B);
  ctx->handFirst = u;
  uint8_t next = uint8_t(u + 3);
  for (int32_t j = 0; j < 3; j++) {
    const int32_t i = u + j;
    if (i < n) Hand(ctx, 1 + j, list[i]);
    if (i == 2) {
      next = 3;
      break;
    }
    if (i == 5) {
      next = 0;
      break;
    }
  }
  QvBattleWr8(w, 0x960B, next);
}

// The enemy under the cursor is named in the message window: its HP beside
// the name when the scan shows it, nothing for an enemy that hides its name.
void NameUnderCursor(QvBattleContext* ctx) {
  QvWram* w = ctx->wram;
  const int32_t t = QvBattleEnemyTargetCur(w);
  if (t < 3 || t > 10) return;
  const uint32_t rec = QvBattleCmbOffset(t);
  const uint8_t id = QvBattleRd8(w, rec);
  QvBattleWr8(w, 0x0200, id);
  int32_t mark = t;
  QvBattleRomView rom{};
  if (QvBattleRomViewGet(&rom) && rom.len > 0x21DE80 + id && QvBattleRomAt8(rom, 0x21DE80 + id) != 0) mark = 0xFF;
  int32_t entry = 12;
  if (QvBattleRd8(w, 0x9F34) && QvBattleRd8(w, 0x9F29 + uint32_t(t))) {
    entry = 11;
    for (uint32_t i = 0; i < 4; i++) QvBattleWr8(w, 0x0201 + i, QvBattleRd8(w, rec + 3 + i));
  }
  QvBattleHudMsgShowAlt(ctx, mark, entry);
}
}  // namespace

int32_t QvBattleHudBracketOam(const QvBattleContext* ctx, const QvWram* w, uint8_t out[16]) {
  QvBattleRomView rom{};
  if (!w || !out || !QvBattleRomViewGet(&rom) || !QvBattleRomHolds(rom, 0, kBracket + 16)) return 0;
  const uint8_t c = QvBattleRd8(w, 0x95D5);
  if (c >= 11) return 0;
  // Once placed, the combatants stand where the battle moved them.
  const QvWram* at = ctx && ctx->wram && ctx->cmbPlaced ? ctx->wram : w;
  const uint8_t x = QvBattleRd8(at, 0x1D0C + c), y = QvBattleRd8(at, 0x1D23 + c);
  const uint8_t pal = QvBattleRd8(w, 0x9F46);
  for (int32_t k = 0; k < 4; k++) {
    const int32_t e = kBracket + 4 * k;
    out[4 * k] = uint8_t(x + QvBattleRomAt8(rom, e));
    out[4 * k + 1] = uint8_t(y + QvBattleRomAt8(rom, e + 1));
    out[4 * k + 2] = QvBattleRomAt8(rom, e + 2);
    out[4 * k + 3] = uint8_t((QvBattleRomAt8(rom, e + 3) & 0xF1) | pal);
  }
  return 1;
}

int32_t QvBattleHudBracketShown(const QvBattleContext* ctx, const QvWram* w, uint8_t out[16]) {
  if (!w || (QvBattleRd8(w, 0x95D5) & 0x80) || QvBattleRd8(w, 0x9609)) return 0;
  uint8_t oam[16];
  if (!QvBattleHudBracketOam(ctx, w, oam)) return 0;
  // The tech window's participant hands take the bracket's place.
  if (QvBattleRd8(w, 0x95DB) == 1 && QvBattleRd8(w, 0x9EE3) > 56 && QvBattleRd8(w, 0x9EE7) != 0xFF) return 0;
  if (out) memcpy(out, oam, sizeof oam);
  return 1;
}

void QvBattleHudBracketDraw(QvBattleContext* ctx, const uint8_t* override16) {
  if (!ctx || !ctx->wram) return;
  QvWram* w = ctx->wram;
  const uint8_t wasShown = ctx->bracketShown, was0 = ctx->bracketOam[0], was1 = ctx->bracketOam[1];
  if (override16) {
    memcpy(ctx->bracketOam, override16, sizeof ctx->bracketOam);
    ctx->bracketShown = 1;
    ctx->handMask = 0;
  } else {
    ctx->bracketShown = 0;
  }
  const uint8_t targeting = QvBattleRd8(w, 0x9609);
  const int picking = targeting && !(QvBattleRd8(w, 0x9613) & 0x80);
  if (picking && QvBattleRd8(w, 0x95DB) == 0 && QvBattleRd8(w, 0x960D) == 7) NameUnderCursor(ctx);
  if (QvBattleRd8(w, 0x95D5) & 0x80) {
    ctx->bracketShown = 0;
    ctx->handMask = 0;
  } else if (!targeting) {
    if (QvBattleRd8(w, 0x95DB) == 2) QvBattleHudTechListCursor(w);
    if (QvBattleRd8(w, 0x95DB) == 1) {
      ctx->handMask = 0;
      uint8_t oam[16];
      if (QvBattleHudBracketShown(ctx, w, oam)) {
        memcpy(ctx->bracketOam, oam, sizeof oam);
        ctx->bracketShown = 1;
      } else {
        ctx->bracketShown = 0;
        if (QvBattleRd8(w, 0x9EE3) > 56 && QvBattleRd8(w, 0x9EE7) != 0xFF) ParticipantHands(ctx);
      }
    }
  } else if (picking) {
    if (QvBattleRd8(w, 0x95DB) == 1) QvBattleHudDetailCursorErase(w);
    ctx->bracketShown = 0;
    CandidateHands(ctx);
  }
  if (!QvBattleTraceOn()) return;
  if (ctx->bracketShown == wasShown && ctx->bracketOam[0] == was0 && ctx->bracketOam[1] == was1) return;
  if (!ctx->bracketShown) {
    fprintf(stderr, "bracket f%d off\n", ctx->frame);
    return;
  }
  const uint8_t* o = ctx->bracketOam;
  fprintf(stderr,
          "bracket f%d seat%d oam=%02X %02X %02X %02X  %02X %02X %02X %02X  %02X %02X %02X %02X  %02X %02X %02X "
          "%02X\n",
          ctx->frame, QvBattleRd8(w, 0x95D5), o[0], o[1], o[2], o[3], o[4], o[5], o[6], o[7], o[8], o[9], o[10], o[11],
          o[12], o[13], o[14], o[15]);
}

// Rotates the colour words at $2200 + 2 first .. $2200 + 2 last up by one
// index, the last to the first.
static void RotateUp(QvWram* w, uint32_t first, uint32_t last) {
  const uint16_t top = QvBattleRd16(w, 0x2200 + 2 * last);
  for (uint32_t i = last; i > first; i--) QvBattleWr16(w, 0x2200 + 2 * i, QvBattleRd16(w, 0x2200 + 2 * (i - 1)));
  QvBattleWr16(w, 0x2200 + 2 * first, top);
}

void QvBattleHudPalRotate(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram) return;
  QvWram* w = ctx->wram;
  if (!QvBattleRd8(w, 0xAB4E)) return;
  const uint8_t left = QvBattleRd8(w, 0xAB4A);
  QvBattleWr8(w, 0xAB4A, uint8_t(left - 1));
  if (left != 1) return;
  QvBattleWr8(w, 0xAB4A, QvBattleRd8(w, 0xAB4B));
  RotateUp(w, 0xC1, 0xCC);  // $2382-$2399
  if (!QvBattleRd8(w, 0xA08B)) return;
  const uint32_t b = QvBattleRd8(w, 0x99D3);
  RotateUp(w, b, b | 15);
  for (uint32_t row = (b >> 4) + 1; row < 8; row++) RotateUp(w, 16 * row + 1, 16 * row + 15);
}
