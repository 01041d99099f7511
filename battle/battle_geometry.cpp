/*
 * Two byte points become a bearing through an arctangent table, a bearing becomes a facing code
 * through a second table, and a bearing with a distance becomes a signed step through a sine
 * table. VecOf and BearingOf hold the shared arithmetic, so the plain bearing and the one that
 * also fills the scratch bytes agree. The two facing searches choose a combatant first and then
 * take the same path. The ROM sine step passes its operands through work RAM to the scratch
 * multiply.
 */
#include "battle/battle_geometry.h"

#include "battle/enemy_ai.h"
#include "battle/battle_wram.h"
#include "data/rom_image.h"
#include "data/rom_view.h"
#include "data/table_registry.h"

namespace {

// The two magnitudes and the arctangent entry of a vector, as the game
// takes them: each magnitude in 8 bits, the cell of their eighths.
struct Vec {
  int32_t dx, dy;
  uint8_t adx, ady;
  uint16_t index;
};

Vec VecOf(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  Vec v;
  // Point 0 minus point 1, so a negative dx means the target lies at the larger X.
  v.dx = (x0 & 0xFF) - (x1 & 0xFF);
  v.dy = (y0 & 0xFF) - (y1 & 0xFF);
  v.adx = uint8_t(v.dx < 0 ? -v.dx : v.dx);
  v.ady = uint8_t(v.dy < 0 ? -v.dy : v.dy);
  v.index = uint16_t(((v.ady >> 3) * 32 + (v.adx >> 3)) & 0x3FF);
  return v;
}

uint8_t BearingOf(const Vec& v) {
  const uint8_t e = qvBattleAtanTab[v.index];
  // The entry covers one quadrant and the signs unfold it. An entry of 32 gives 32 for a target
  // right and below, 96 left and below, 160 left and above, 224 right and above.
  if (v.dx < 0) return v.dy >= 0 ? uint8_t(0 - e) : e;
  return v.dy >= 0 ? uint8_t(e - 128) : uint8_t(128 - e);
}

}  // namespace

uint8_t QvBattleBearing(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  return BearingOf(VecOf(x0, y0, x1, y1));
}

uint8_t QvBattleFacingFromPoints(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  return qvBattleFaceTab[QvBattleBearing(x0, y0, x1, y1)];
}

uint8_t QvBattleMoveSetup(QvWram* w, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  const Vec v = VecOf(x0, y0, x1, y1);
  const uint8_t bearing = BearingOf(v);
  if (!w) return bearing;
  QvBattleWr8(w, 0xD3, uint8_t(x0));
  QvBattleWr8(w, 0xD4, uint8_t(y0));
  QvBattleWr8(w, 0xD5, uint8_t(x1));
  QvBattleWr8(w, 0xD6, uint8_t(y1));
  QvBattleWr8(w, 0xD7, uint8_t(v.dx));
  QvBattleWr8(w, 0xD8, v.dx < 0 ? 0xFF : 0);
  QvBattleWr8(w, 0xD9, uint8_t(v.dy));
  QvBattleWr8(w, 0xDA, v.dy < 0 ? 0xFF : 0);
  QvBattleWr8(w, 0xDB, bearing);
  QvBattleWr8(w, 0xDC, v.adx >> 3);
  QvBattleWr8(w, 0xDD, 0);
  QvBattleWr8(w, 0xDE, v.adx);
  QvBattleWr8(w, 0xDF, 0);
  QvBattleWr8(w, 0xE0, v.ady);
  QvBattleWr8(w, 0xE1, 0);
  // $E2-$E3 hold the table index as a word: magnitudes 40 and 100 give cells 5 and 12, index 389,
  // stored as $85 and 1.
  QvBattleWr8(w, 0xE2, uint8_t((v.adx >> 3) | ((v.ady >> 3) << 5)));
  QvBattleWr8(w, 0xE3, v.ady >> 6);
  return bearing;
}

uint8_t QvBattleSinScale(int32_t angle, uint8_t magnitude) {
  const uint8_t a = uint8_t(angle);
  int32_t s = qvBattleSinTab[4 * a];
  if (a >= 128) s = -s;
  // The low byte's product keeps its high byte; the high byte (0 or -1)
  // multiplies whole: floor(s x m / 256).
  return uint8_t((((s & 0xFF) * magnitude) >> 8) + (s >> 8) * magnitude);
}

// The 16 x 8 multiply on the direct page.
void QvBattleMul16x8(QvWram* w) {
  if (!w) return;
  const uint8_t m = QvBattleRd8(w, 0xA5), hi = QvBattleRd8(w, 0xA8);
  QvBattleWr8(w, 0x77, m);
  QvBattleWr8(w, 0x78, hi);
  const uint32_t p = uint32_t(QvBattleRd8(w, 0xA7)) * m;
  QvBattleWr8(w, 0xA9, p & 0xFF);
  // The low product's carry joins the high product; the sum is at most 65279, so two bytes hold
  // it.
  const uint32_t q = (p >> 8) + uint32_t(hi) * m;
  QvBattleWr8(w, 0xAA, q & 0xFF);
  QvBattleWr8(w, 0xAB, (q >> 8) & 0xFF);
}

uint8_t QvBattleRomSinScale(QvWram* w, int32_t angle) {
  if (!w) return 0;
  const uint8_t a = uint8_t(angle);
  int32_t len = 0;
  const uint8_t* rom = QvRomImageGet(&len);
  const uint8_t b = rom ? QvRomByte(rom, len, kQvBattleRomSinTab + 4 * a) : 0;
  // The second half turn is negated as a 16-bit word, so the unsigned multiply still leaves the
  // right two's complement byte in $AA.
  const uint16_t c = a >= 128 ? uint16_t(0 - b) : b;
  QvBattleWr16(w, 0xA7, c);
  QvBattleWr8(w, 0xA5, QvBattleRd8(w, 0xAE));
  QvBattleWr8(w, 0xA6, 0);
  QvBattleMul16x8(w);
  return QvBattleRd8(w, 0xAA);
}

int32_t QvBattleSignByte(int32_t value) { return int32_t(int8_t(uint8_t(value))); }

uint8_t QvBattleFacingNearestEnemy(const QvWram* w, int32_t x, int32_t y, const uint8_t xs[11],
                                   const uint8_t ys[11]) {
  return QvBattleFacingNearestEnemyExcept(w, x, y, xs, ys, 0);
}

uint8_t QvBattleFacingNearestEnemyExcept(const QvWram* w, int32_t x, int32_t y, const uint8_t xs[11],
                                         const uint8_t ys[11], uint32_t absent) {
  if (!w || !xs || !ys) return 1;
  int32_t best = -1, bestDist = 0;
  for (int32_t i = 3; i <= 10; i++) {
    if (absent & (1u << i)) continue;
    if (QvBattleRd8(w, 0xAEFF + uint32_t(i)) == 0xFF) continue;
    if (QvBattleRd8(w, QvBattleCmbOffset(i) + 0x1D) & 0x80) continue;
    const int32_t ddx = xs[i] - x, ddy = ys[i] - y;
    // Squared distances order the same as real ones, so no root is needed; the strict comparison
    // below keeps the earlier slot on a tie.
    const int32_t d = ddx * ddx + ddy * ddy;
    if (best < 0 || d < bestDist) {
      best = i;
      bestDist = d;
    }
  }
  if (best < 0) return 1;
  return qvBattleFaceTab[QvBattleBearing(x, y, xs[best], ys[best])];
}

uint8_t QvBattleFacingAiTarget(QvBattleContext* ctx, int32_t seat, const uint8_t xs[11], const uint8_t ys[11]) {
  if (!ctx || !ctx->wram || !xs || !ys || seat < 0 || seat > 10) return 0;
  QvWram* w = ctx->wram;
  QvBattleWr8(w, 0x986E, 2);
  QvBattleWr8(w, 0x986F, uint8_t(seat));
  QvBattleAiNearest(ctx, seat, 2);
  const uint8_t pick = QvBattleRd8(w, 0x9873);
  // A pick above 10 falls back to the seat itself, which also keeps the index inside xs and ys.
  const int32_t t = pick <= 10 ? pick : seat;
  return qvBattleFaceTab[QvBattleMoveSetup(w, xs[seat], ys[seat], xs[t], ys[t])];
}
