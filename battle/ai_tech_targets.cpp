// The target list of an enemy tech: by the tech's target kind, then through
// its area, into $AD8E.. and the context's AI target list; $AF23 is set when
// the caster cannot act or the tech finds nobody.
#include "battle/ai_actions.h"

#include "battle/ai_areas.h"
#include "battle/battle_random.h"
#include "battle/battle_rom_tables.h"
#include "battle/battle_techs.h"
#include "battle/battle_wram.h"
#include "battle/enemy_ai.h"

namespace {

// Indexed by combatant 0-15, since the reader below masks the number with 0x0F; the record address
// it gives is in work RAM, not ROM.
constexpr int32_t kCmbPointers = 0x3DA80B;  // 16-bit record address of each combatant
constexpr int32_t kTechKinds = 0x0C86C9;    // + 2 x tech: target kind, area id

bool Present(const QvWram* w, int32_t c) { return QvBattleRd8(w, 0xAEFF + uint32_t(c & 0xFF)) != 0xFF; }

// The tech's kind cannot be done.
int32_t Undoable(QvWram* w) {
  // Callers return straight away, so the context's aiTargetCount and aiTargets keep what an
  // earlier call left there; $AF23 is the sign to test.
  QvBattleWr8(w, 0xAF23, 1);
  return 0;
}

}  // namespace

int32_t QvBattleAiTechTargets(QvBattleContext* ctx, int32_t caster) {
  QvBattleRomView rom{};
  if (!ctx || !ctx->wram || !QvBattleRomViewGet(&rom)) return 0;
  QvWram* w = ctx->wram;
  const int32_t tech = QvBattleRd8(w, 0xB18C);
  const int32_t c = caster & 0x0F;
  QvBattleWr8(w, 0xAF23, 0);
  QvBattleTechParticipants(w, &rom, tech);
  // One byte of a combatant's record. The sum is cut to 16 bits, so an offset past $FFFF wraps to
  // the start of the bank.
  auto recByte = [&](int32_t who, uint32_t at) {
    return QvBattleRd8(w, (uint32_t(QvBattleRomAt16(rom, kCmbPointers + 2 * (who & 0x0F))) + at) & 0xFFFF);
  };
  // For combatants 3 and up, bit 7 of +0x1D counts only while $AEB0 + c is zero; a non-zero byte
  // there lets the action go on.
  const bool down = (recByte(c, 0x1D) & 0x80) && (c < 3 || QvBattleRd8(w, 0xAEB0 + uint32_t(c)) == 0);
  if (down || (recByte(c, 0x1E) & 0x86) || (recByte(c, 0x1F) & 0x18) || (recByte(c, 0x26) & 0x80) ||
      (recByte(c, 0x21) & 0x80)) {
    QvBattleWr8(w, 0xAF23, 1);
    return 0;
  }
  // Tech 5 has its kind at 0x0C86D3 and its area id at 0x0C86D4.
  const int32_t kind = QvBattleRomAt8(rom, kTechKinds + 2 * tech);
  const int32_t area = QvBattleRomAt8(rom, kTechKinds + 2 * tech + 1);
  // Reads $B2AE at the moment of the call, so a case that replaces $B2AE gets the alias of the new
  // value.
  const auto alias = [&] { return uint32_t(QvBattleAlias(w, QvBattleRd8(w, 0xB2AE))); };
  switch (kind) {
    case 8:
    case 1: {
      uint32_t n = 0;
      QvBattleFill(w, 0xAD8E, 11, 0xFF);
      // Present combatants are packed from the front: with seats 0 and 2 present, $AD8E.. holds 0,
      // 2, 0xFF and the count is 2.
      for (int32_t t = kind == 8 ? 0 : 3; t <= (kind == 8 ? 2 : 10); t++)
        if (Present(w, t)) QvBattleWr8(w, 0xAD8E + n++, uint32_t(t));
      QvBattleWr8(w, 0xAD8D, n);
      if (n == 0) return Undoable(w);
      break;
    }
    // The three seats go in without a presence test.
    case 4:
      for (uint32_t t = 0; t < 3; t++) QvBattleWr8(w, 0xAD8E + t, t);
      QvBattleWr8(w, 0xAD8D, 3);
      break;
    case 0:
    case 3:
    case 5:
    case 6: {
      QvBattleWr8(w, 0xAD8D, 1);
      QvBattleWr8(w, 0xAD8E, alias());
      const bool targetDown = (recByte(QvBattleRd8(w, 0xAD8E), 0x1D) & 0x80) != 0;
      // Kind 3 needs a target with bit 7 of +0x1D set; kinds 0, 5 and 6 need it clear.
      if (kind == 3 ? !targetDown : targetDown) return Undoable(w);
      break;
    }
    case 7:
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
    case 18:
    case 26: {
      // This test must come before the draw: it guarantees that the fallback scan finds a seat, so
      // -1 is never stored in $B2AE.
      if (!Present(w, 0) && !Present(w, 1) && !Present(w, 2)) return Undoable(w);
      if (!Present(w, QvBattleRd8(w, 0xB2AE))) {
        // Draws over 0-2 until a present seat comes up; a generator that
        // never names one (the demo battle's fixed draw) stops at 4,096.
        int32_t seat = -1;
        for (int32_t n = 0; n < 4096 && seat < 0; n++) {
          const int32_t r = QvBattleRand(w, rom.bytes, rom.len, 2);
          if (r >= 0 && r <= 2 && Present(w, r)) seat = r;
        }
        for (int32_t t = 0; t < 3 && seat < 0; t++)
          if (Present(w, t)) seat = t;
        QvBattleWr8(w, 0xB2AE, uint32_t(seat));
        QvBattleWr8(w, 0xAD8E, uint32_t(seat));
        QvBattleWr8(w, 0xAD8D, 1);
      }
      // When $B2AE was present from the start, $AD8D keeps its earlier count; only the first entry
      // is renewed.
      QvBattleWr8(w, 0xAD8E, alias());
      break;
    }
    case 16:
    case 17:
    case 19:
    case 20:
    case 21:
    case 27:
    case 10: break;
    case 50:
      QvBattleWr8(w, 0xAD8E, alias());
      QvBattleWr8(w, 0xAD8D, 1);
      break;
    default: QvBattleWr8(w, 0xAD8E, alias()); break;
  }
  QvBattleWr8(w, 0xAF23, 0);
  if (area != 0) {
    int32_t mode = 0;
    // The order matters: 18 and 26 must be caught by mode 2 before the 16-27 range gives mode 3.
    // Kinds 0, 5, 6 and 7 stay at mode 0.
    if (kind == 50) mode = 4;
    else if (kind == 3 || kind == 4) mode = 5;
    else if (kind == 1 || kind == 8 || kind == 10) mode = 1;
    else if (kind == 11 || kind == 12 || kind == 13 || kind == 14 || kind == 15 || kind == 18 || kind == 26) mode = 2;
    else if (kind >= 16 && kind <= 27) mode = 3;
    if (QvBattleAreaList(ctx, area, mode, -1, QvBattleRd8(w, 0xB2AE)) == 0) QvBattleWr8(w, 0xAF23, 1);
  }
  const int32_t n = QvBattleRd8(w, 0xAD8D);
  // The context holds one to eight targets, while the return value is the raw count: $AD8D = 11
  // gives 8 here and returns 11.
  ctx->aiTargetCount = n == 0 ? 1 : n > 8 ? 8 : n;
  for (int32_t i = 0; i < 8; i++) ctx->aiTargets[i] = i < ctx->aiTargetCount ? QvBattleRd8(w, 0xAD8E + uint32_t(i)) : -1;
  return n;
}
