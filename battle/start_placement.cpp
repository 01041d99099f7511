// The start placement: the battle layout record the field left becomes live
// positions, body sizes, movement and idle-pose bookkeeping; the battle grid
// comes from the collision window, the enemy forms from their table, and the
// party's start facings from the AI's picks. Beside it, the HUD position of a
// combatant before and after the placement.
#include <cstdio>
#include <initializer_list>

#include "base/env_switch.h"
#include "battle/atb_gauges.h"
#include "battle/battle_geometry.h"
#include "battle/battle_module.h"
#include "battle/battle_rom_tables.h"
#include "battle/battle_wram.h"
#include "battle/combatant_movement.h"
#include "battle/hud_windows.h"
#include "battle/placement_write_back.h"
#include "field/wram.h"

namespace {

QvEnvSwitch g_faceTrace{"QV_BATTLE_FACETRACE"};

constexpr int32_t kThinkPeriods = 0x0CF544;  // 32 bytes
constexpr int32_t kForms = 0x21DE00;         // 4-byte records
constexpr int32_t kFormsNeed = 0x21DF00;     // the table is read only past this length

constexpr uint32_t SeatLayout(int32_t s) { return 0x29B0 + 5u * uint32_t(s); }
constexpr uint32_t SlotLayout(int32_t k) { return 0x29BF + 12u * uint32_t(k); }

// The layout's position bytes: 16 x the cell + the pixel in it.
uint8_t LayoutX(const QvWram* w, uint32_t e) { return uint8_t(16 * QvBattleRd8(w, e) + QvBattleRd8(w, e + 2)); }
uint8_t LayoutY(const QvWram* w, uint32_t e) { return uint8_t(16 * QvBattleRd8(w, e + 1) + QvBattleRd8(w, e + 3)); }

// The word 0x2900 (a blank window tile) over n words from off.
void BlankWords(QvWram* w, uint32_t off, uint32_t n) {
  for (uint32_t i = 0; i < n; i++) {
    QvBattleWr8(w, off + 2 * i, 0x00);
    QvBattleWr8(w, off + 2 * i + 1, 0x29);
  }
}

// Movement start values and idle-pose bookkeeping of every slot, the seats'
// own bytes among them.
void SlotsReset(QvBattleContext* ctx) {
  QvWram* w = ctx->wram;
  for (int32_t k = 0; k < 8; k++) {
    QvBattleWr8(w, 0x974A + k, 0xFF);
    QvBattleWr8(w, 0x9752 + k, 0xFF);
    for (uint32_t a : {0x5E0Du, 0x5E1Du, 0x9831u, 0x9839u, 0x9737u, 0x98A7u, 0x9791u}) QvBattleWr8(w, a + k, 0);
    QvBattleWr8(w, 0x9742 + k, 4);
    QvBattleWr8(w, 0x98C2 + k, 1);
    QvBattleWr8(w, 0x9819 + k, 4);
    QvBattleWr8(w, 0x9897 + k, 32);
    QvBattleWr8(w, 0x989F + k, 32);
    QvBattleWr8(w, 0x96DE + k, 0);
    QvBattleWr8(w, 0x96E9 + k, 0);
    QvBattleFill(w, 0x97D9 + 8 * k, 8, 0);
    QvBattleFill(w, 0x9799 + 8 * k, 8, 0);
    QvBattleWr8(w, 0x969C + k, 0);
    QvBattleWr8(w, 0x9925 + k, 0);
    QvBattleWr8(w, 0x9694 + k, k < 4 ? 1 : 2);
    if (k < 3) {
      QvBattleWr8(w, 0x9689 + k, k + 1);
      QvBattleWr8(w, 0x968C + k, 0);
      QvBattleWr8(w, 0x9907 + k, 0xFF);
      QvBattleWr8(w, 0xA103 + k, 0);
      QvBattleWr8(w, 0x9922 + k, 0);
    }
    const uint32_t e = SlotLayout(k);
    QvBattleWr8(w, 0x990A + k, QvBattleRd8(w, e + 6) & 0x80 ? 0xFF : QvBattleRd8(w, e + 4));
    ctx->enemyActed[k] = 0;
    ctx->cmbFacing[k + 3] = 1;
    QvBattleSheetGenRaise(k + 3);
  }
}

// Cell n of the grid: walls of the window's second half as bit 6, its first
// half's bit 7, and the border rows and columns closed.
void GridBuild(QvWram* w) {
  for (uint32_t n = 0; n < 256; n++) {
    const uint32_t row = n / 16, col = n & 15;
    uint8_t cell = uint8_t((QvBattleRd8(w, 0x2B23 + n) & 0x80) >> 1 | (QvBattleRd8(w, 0x2A23 + n) & 0x80));
    if (row < 2 || row > 12 || col < 2 || col > 13) cell |= 0xC0;
    QvBattleWr8(w, 0x7BFD + n, cell);
  }
}

// The think period of header byte 9 (32 without the table).
uint8_t ThinkPeriod(const QvBattleRomView& rom, uint8_t h) {
  const int32_t index = (((h >> 4) & 0xFE) * 2 + ((h & 7) >> 1)) & 0xFF;
  return QvBattleRomHolds(rom, kThinkPeriods + index, 1) ? QvBattleRomAt8(rom, kThinkPeriods + index) : 32;
}

void EnemyPlace(QvBattleContext* ctx, const QvBattleRomView& rom, int32_t k) {
  QvWram* w = ctx->wram;
  const uint32_t e = SlotLayout(k);
  const uint32_t c = uint32_t(k) + 3;
  const uint8_t id = QvBattleRd8(w, e + 5);
  // These three stand one pixel lower than their layout says.
  const uint8_t y = uint8_t(LayoutY(w, e) + (id == 0x94 || id == 0xAD || id == 0xD8 ? 1 : 0));
  const uint8_t x = LayoutX(w, e);
  QvBattleWr8(w, 0x1D0C + c, x);
  QvBattleWr8(w, 0x1D23 + c, y);
  QvBattleWr8(w, 0xA039 + c, x);
  QvBattleWr8(w, 0xA050 + c, y);
  QvBattleWr8(w, 0x9FF7 + c, QvBattleRd8(w, e + 7) & 0x80);
  QvBattleWr8(w, 0x971E + c, QvBattleBodyHalfWidth(int32_t(c), id));
  QvBattleWr8(w, 0x9729 + c, QvBattleBodyHeight(int32_t(c), id));

  const uint8_t* headers = QvBattleRomEnemyHeaders();
  const uint8_t* hd = headers ? headers + kQvBattleEnemyHeaderBytes * id : nullptr;
  const uint8_t h = hd ? hd[9] : 0x41;
  QvBattleWr8(w, 0x98C2 + k, h & 7);
  QvBattleWr8(w, 0x9742 + k, h >> 4);
  QvBattleWr8(w, 0x9819 + k, h >> 4);
  QvBattleWr8(w, 0x9853 + 2 * k, id);
  QvBattleWr8(w, 0x9854 + 2 * k, QvBattleRd8(w, e + 6));
  // Slot k counts down from p + k, so that the slots think on different frames.
  const uint8_t p = ThinkPeriod(rom, h);
  QvBattleWr8(w, 0x989F + k, p);
  QvBattleWr8(w, 0x9897 + k, uint8_t(p + k));

  if (!hd) {
    QvBattleWr8(w, 0x96FD + c, 0);
    QvBattleWr8(w, 0xA08C + c, 0);
    return;
  }
  const uint8_t f = hd[4];
  QvBattleWr8(w, 0x96FD + c, f);
  if (f & 0x80) {
    QvBattleWr8(w, 0xA5C2 + c, 0x80);
    QvBattleWr8(w, 0xA5CD + c, 0x80);
  }
  if (f & 0x20) {
    // The damage numbers start off the body by the header's offsets.
    QvBattleWr8(w, 0xA003 + c, QvBattleRd8(w, 0xA003 + c) + 1u);
    QvBattleWr8(w, 0x9708 + c, hd[5]);
    QvBattleWr8(w, 0x9713 + c, hd[6]);
  }
  QvBattleWr8(w, 0xA08C + c, f & 4);
  if (f & 0x08) {
    QvBattleWr8(w, 0xAA63, QvBattleRd8(w, 0xAA63) + 1u);
    QvBattleWr8(w, 0xA002, uint32_t(k));
  }
}

// The attached objects keep their offsets from the anchor slot.
void AttachedOffsets(QvWram* w) {
  if (!QvBattleRd8(w, 0xAA63)) return;
  const uint32_t a = (QvBattleRd8(w, 0xA002) & 7) + 3;
  for (uint32_t j = 0; j < 8; j++) {
    if (!QvBattleRd8(w, 0x96F5 + j + 3)) continue;
    QvBattleWr8(w, 0xAA64 + j, uint8_t(QvBattleRd8(w, 0x1D0C + j + 3) - QvBattleRd8(w, 0x1D0C + a)));
    QvBattleWr8(w, 0xAA6C + j, uint8_t(QvBattleRd8(w, 0x1D23 + j + 3) - QvBattleRd8(w, 0x1D23 + a)));
  }
}

// The forms table: per (enemy id, stage byte) pair, the tech-window block,
// the shared shake, or the enemy palette effect.
void FormsApply(QvWram* w, const QvBattleRomView& rom) {
  if (rom.len <= kFormsNeed) return;
  uint8_t shake = 0;
  for (uint32_t k = 0; k < 8; k++) {
    const uint8_t id = QvBattleRd8(w, 0x9853 + 2 * k), stage = QvBattleRd8(w, 0x9854 + 2 * k);
    for (int32_t r = kForms; QvBattleRomHolds(rom, r, 4); r += 4) {
      const uint8_t rs = QvBattleRomAt8(rom, r + 1);
      if (rs & 0x80) break;
      if (QvBattleRomAt8(rom, r) != id || rs != stage) continue;
      const uint8_t lo = QvBattleRomAt8(rom, r + 2), hi = QvBattleRomAt8(rom, r + 3);
      const uint16_t v = uint16_t(hi << 8 | lo);
      if (v == 3) {
        QvBattleWr8(w, 0xA0A7, QvBattleRd8(w, 0xA0A7) | 1);
      } else if (v == 4) {
        shake = 4;
      } else {
        QvBattleWr8(w, 0x99D2, lo);
        QvBattleWr8(w, 0x99D3, hi);
      }
    }
  }
  QvBattleWr8(w, 0xA113, shake);
}

}  // namespace

// Run once by the battle's set-up, after the combatant records.
void QvBattlePlacementInit(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram) return;
  QvWram* w = ctx->wram;
  SlotsReset(ctx);

  ctx->enemyPendingActor = -1;
  ctx->enemyPendingTarget = -1;
  ctx->enemyPendingTech = 0;
  ctx->enemyPendingBegun = 0;
  QvBattleWr8(w, 0xA098, 0);
  ctx->turnEntries = 0;
  QvBattleFill(w, 0x9829, 8, 0);
  QvBattleFill(w, 0xA5E4, 8, 0);
  QvBattleFill(w, 0xA5EC, 8, 0);

  GridBuild(w);

  BlankWords(w, 0x99E3, 640);
  BlankWords(w, 0xA6E1, 192);
  BlankWords(w, 0x0CC0, 608);
  QvBattleHudFrameTiles(w);
  QvBattleHudWindowMapInitWram(w);

  for (uint32_t i = 0; i < 11; i++) {
    QvBattleWr8(w, 0x971E + i, 8);
    QvBattleWr8(w, 0x9729 + i, 8);
    QvBattleWr8(w, 0x1D0C + i, 0);
    QvBattleWr8(w, 0x1D23 + i, 0);
  }
  // A seat takes its layout position whether or not anyone sits in it.
  for (int32_t s = 0; s < 3; s++) {
    QvBattleWr8(w, 0x1D0C + s, LayoutX(w, SeatLayout(s)));
    QvBattleWr8(w, 0x1D23 + s, LayoutY(w, SeatLayout(s)));
    if (!QvBattleCmbInBattle(w, s)) continue;
    QvBattleWr8(w, 0x971E + s, QvBattleBodyHalfWidth(s, 0));
    QvBattleWr8(w, 0x9729 + s, QvBattleBodyHeight(s, 0));
  }

  QvBattleRomView rom{};
  QvBattleRomViewGet(&rom);
  for (int32_t k = 0; k < 8; k++)
    if (!(QvBattleRd8(w, SlotLayout(k) + 6) & 0x80)) EnemyPlace(ctx, rom, k);
  AttachedOffsets(w);
  FormsApply(w, rom);

  uint8_t xs[11], ys[11];
  for (uint32_t i = 0; i < 11; i++) {
    xs[i] = QvBattleRd8(w, 0x1D0C + i);
    ys[i] = QvBattleRd8(w, 0x1D23 + i);
  }
  for (int32_t s = 2; s >= 0; s--) QvBattleWr8(w, 0x96DB + s, QvBattleFacingAiTarget(ctx, s, xs, ys));

  if (QvEnvOn(&g_faceTrace))
    fprintf(stderr, "pcface ENTRY f%d fac=%d,%d,%d tavin=(%d,%d) e0=(%d,%d)\n", ctx->frame, QvBattleRd8(w, 0x96DB),
            QvBattleRd8(w, 0x96DC), QvBattleRd8(w, 0x96DD), QvBattleRd8(w, 0x1D0C), QvBattleRd8(w, 0x1D23),
            QvBattleRd8(w, 0x1D0F), QvBattleRd8(w, 0x1D26));
  ctx->cmbPlaced = 1;
}

void QvBattleCmbScreenPos(const QvBattleContext* ctx, int32_t i, int32_t* x, int32_t* y) {
  int32_t px = 136, py = 96;
  const QvWram* w = ctx ? ctx->wram : nullptr;
  if (i < 0) {
    px = 134;
    py = 129;
  } else if (w && i <= 10) {
    const uint32_t e = i < 3 ? SeatLayout(i) : SlotLayout(i - 3);
    // An enemy whose stage byte is not 0 (an empty slot among them) starts
    // its numbers mid-screen.
    if (i < 3 || QvBattleRd8(w, e + 6) == 0) {
      px = ctx->cmbPlaced ? QvBattleRd8(w, 0x1D0C + uint32_t(i)) : LayoutX(w, e);
      py = (ctx->cmbPlaced ? QvBattleRd8(w, 0x1D23 + uint32_t(i)) : LayoutY(w, e)) - 15;
    }
    if (ctx->cmbPlaced && QvBattleRd8(w, 0xA003 + uint32_t(i))) {
      px = (QvBattleRd8(w, 0x9708 + uint32_t(i)) + QvBattleRd8(w, 0x1D0C + uint32_t(i))) & 0xFF;
      py = ((QvBattleRd8(w, 0x9713 + uint32_t(i)) + QvBattleRd8(w, 0x1D23 + uint32_t(i))) & 0xFF) - 15;
    }
  }
  if (x) *x = px;
  if (y) *y = py;
}

void QvBattlePlacementTestReset() { QvEnvForget(&g_faceTrace); }
