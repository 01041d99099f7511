// The movement bases and body boxes: where each combatant's body is tested
// when a step is planned, against the battle grid and the other bodies; and
// the combatants' positions as the picture shows them.
#include <algorithm>

#include "battle/battle_wram.h"
#include "battle/combatant_movement.h"
#include "battle/render_snapshot.h"
#include "field/wram.h"

namespace {

constexpr int32_t kCombatants = 11;

}  // namespace

int32_t QvBattleCmbPresent(const QvWram* w, int32_t i) {
  if (!w || i < 0 || i >= kCombatants) return 0;
  return QvBattleRd8(w, 0x96F5 + uint32_t(i)) != 0 ? 1 : 0;
}

uint8_t QvBattleCmbX(const QvBattleContext* ctx, int32_t i) {
  if (!ctx || !ctx->wram || i < 0 || i >= kCombatants) return 0;
  uint8_t x = 0, y = 0;
  if (QvBattleSnapPinnedPos(ctx, i, &x, &y)) return x;
  return QvBattleRd8(ctx->wram, 0x1D0C + uint32_t(i));
}

uint8_t QvBattleCmbY(const QvBattleContext* ctx, int32_t i) {
  if (!ctx || !ctx->wram || i < 0 || i >= kCombatants) return 0;
  uint8_t x = 0, y = 0;
  if (QvBattleSnapPinnedPos(ctx, i, &x, &y)) return y;
  return QvBattleRd8(ctx->wram, 0x1D23 + uint32_t(i));
}

// The box from the base. The edges are clamped to the screen, so a
// body at the edge never wraps round to the far side (a half-width or height
// of 128 or more would make the game's 8-bit edges wrap; below that the
// clamp gives the game's values).
void QvBattleBodyBox(QvWram* w, int32_t i) {
  if (!w || i < 0 || i >= kCombatants) return;
  const uint32_t c = uint32_t(i);
  const int32_t x = QvBattleRd8(w, 0xA039 + c), y = QvBattleRd8(w, 0xA050 + c);
  const int32_t hw = QvBattleRd8(w, 0x971E + c), h = QvBattleRd8(w, 0x9729 + c);
  const int32_t below = (QvBattleRd8(w, 0x2989) & 0x04) ? 0 : 8;
  QvBattleWr8(w, 0x975A + c, uint8_t(std::max(0, x - hw)));
  QvBattleWr8(w, 0x9770 + c, uint8_t(std::min(255, x + hw)));
  QvBattleWr8(w, 0x9765 + c, uint8_t(std::max(0, y - h)));
  QvBattleWr8(w, 0x977B + c, uint8_t(std::min(255, y + below)));
}

// The grid cells under the box of the combatant in $80, row by row.
int32_t QvBattleGridBlocked(QvWram* w) {
  if (!w) return 1;
  const uint32_t c = QvBattleRd8(w, 0x80);
  if (c >= uint32_t(kCombatants)) return 1;
  const uint8_t ignoreOccupied = QvBattleRd8(w, 0x9875);
  const uint32_t row0 = QvBattleRd8(w, 0x9765 + c) >> 4, row1 = QvBattleRd8(w, 0x977B + c) >> 4;
  const uint32_t col0 = QvBattleRd8(w, 0x975A + c) >> 4, col1 = QvBattleRd8(w, 0x9770 + c) >> 4;
  QvBattleWr8(w, 0x83, col0);
  QvBattleWr8(w, 0x84, row1);
  QvBattleWr8(w, 0x85, col1 + 1);
  for (uint32_t row = row0;; row++) {
    QvBattleWr8(w, 0x82, row);
    for (uint32_t col = col0, done = 0;; col++) {
      QvBattleWr8(w, 0x86, done);
      const uint8_t cell = QvBattleRd8(w, kQvBattleGrid + ((col + row * 16) & 0xFF));
      if ((cell & 0x40) || ((cell & 0x80) && !ignoreOccupied)) return 1;
      done++;
      if (col >= col1) break;
    }
    if (row >= row1) break;
  }
  return 0;
}

// The first other present body whose box meets the box of the
// combatant in $80; bit 7 of $9FF7 + p or $A5CD + p takes p out of the test.
int32_t QvBattleBodyOverlap(QvWram* w, int32_t* outIndex) {
  if (!w) return 0;
  const uint32_t c = QvBattleRd8(w, 0x80);
  if (c >= uint32_t(kCombatants)) return 0;
  const uint8_t l = QvBattleRd8(w, 0x975A + c), r = QvBattleRd8(w, 0x9770 + c);
  const uint8_t t = QvBattleRd8(w, 0x9765 + c), b = QvBattleRd8(w, 0x977B + c);
  for (uint32_t p = 0; p < uint32_t(kCombatants); p++) {
    if (p == c || !QvBattleRd8(w, 0x96F5 + p)) continue;
    if ((QvBattleRd8(w, 0x9FF7 + p) & 0x80) || (QvBattleRd8(w, 0xA5CD + p) & 0x80)) continue;
    const uint8_t pl = QvBattleRd8(w, 0x975A + p), pr = QvBattleRd8(w, 0x9770 + p);
    const uint8_t pt = QvBattleRd8(w, 0x9765 + p), pb = QvBattleRd8(w, 0x977B + p);
    const bool xMeet = l < pl ? r >= pl : pr >= l;
    const bool yMeet = t < pt ? b >= pt : pb >= t;
    if (!xMeet || !yMeet) continue;
    if (outIndex) *outIndex = int32_t(p);
    return 0x80 | (p >= 3 ? 1 : 0);
  }
  return 0;
}

int32_t QvBattleBodyHit(QvWram* w) {
  int32_t p = -1;
  return QvBattleBodyOverlap(w, &p) ? p + 1 : 0;
}

int32_t QvBattleMoveBaseSet(QvBattleContext* ctx, int32_t i, int32_t x, int32_t y) {
  if (!ctx || !ctx->wram || i < 0 || i > kCombatants) return 0;
  QvWram* w = ctx->wram;
  QvBattleWr8(w, 0xA039 + uint32_t(i), uint8_t(x));
  QvBattleWr8(w, 0xA050 + uint32_t(i), uint8_t(y));
  // The virtual combatant has a base for the distance tests, but no body.
  if (i == kCombatants) return 0;
  QvBattleWr8(w, 0x80, uint8_t(i));
  QvBattleWr8(w, 0x81, 0);
  QvBattleBodyBox(w, i);
  return QvBattleBodyHit(w);
}

// The bases follow the live positions after every think, so a
// rejected step leaves nothing behind.
void QvBattleMoveBasesSync(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram) return;
  QvWram* w = ctx->wram;
  for (uint32_t i = 0; i < uint32_t(kCombatants); i++) {
    if (!QvBattleRd8(w, 0x96F5 + i)) continue;
    QvBattleWr8(w, 0xA039 + i, QvBattleRd8(w, 0x1D0C + i));
    QvBattleWr8(w, 0xA050 + i, QvBattleRd8(w, 0x1D23 + i));
    QvBattleBodyBox(w, int32_t(i));
  }
}
