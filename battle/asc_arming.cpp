// The animation movers' arming: what the ops set up for the poses, the
// effect-object animations, the hops over slides, the combatant orbits and
// the hop-slides, and the turn direction of homing.
#include <cstdio>

#include "base/env_switch.h"
#include "battle/asc_latches.h"
#include "battle/asc_movers.h"
#include "battle/asc_targets.h"
#include "battle/battle_wram.h"

namespace {

QvEnvSwitch g_trace{"QV_BATTLE_ASCTRACE"};

// Combatant numbers run 0 to 10; the arm functions test this before the number indexes a context
// array or a WRAM table.
int ValidCmb(int32_t c) { return c >= 0 && c <= 10; }

int32_t Abs(int32_t v) { return v < 0 ? -v : v; }

}  // namespace

void QvAscArmingTraceTestReset() { QvEnvForget(&g_trace); }

void QvAscPoseArm(QvBattleContext* ctx, int32_t c, int32_t anim, int32_t mode) {
  if (!ctx || !ValidCmb(c)) return;
  ctx->ascPoseAnim[c] = anim;
  ctx->ascPoseMode[c] = mode;
  ctx->ascPoseDwell[c] = 0;
  // Frame 255 with a dwell of 0 is the restart pair that QvAscObjAnimArm also writes, as 0xFF and
  // 0.
  ctx->ascPoseFrame[c] = 255;
  if (QvEnvSet(&g_trace)) fprintf(stderr, "ascposearm f%d cmb%d anim=%02X mode=%d\n", ctx->frame, c, anim, mode);
}

void QvAscObjAnimArm(QvBattleContext* ctx, int32_t k, int32_t anim, int32_t mode) {
  if (!ctx || !ctx->wram || k < 0 || k > 7) return;
  QvWram* w = ctx->wram;
  // The animation number is cut to a byte and indexes two tables, one of bytes and one of words:
  // number 5 reads $A2A5 and $A28A.
  const uint32_t o = uint32_t(k), a = uint32_t(anim & 0xFF);
  QvBattleWr8(w, 0xA238 + o, QvBattleRd8(w, 0xA2A0 + a));
  QvBattleWr16(w, 0xA220 + 2 * o, QvBattleRd16(w, 0xA280 + 2 * a));
  QvBattleWr8(w, 0xA1A8 + o, uint8_t(mode));
  QvBattleWr8(w, 0xA1B0 + o, 0);
  QvBattleWr8(w, 0xA1B8 + o, 0xFF);
  QvBattleWr8(w, 0xA2B8 + o, 0xFF);
}

void QvAscHopArm(QvBattleContext* ctx, int32_t t, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t kind,
                 int32_t down) {
  if (!ctx || t < 0 || t > 15 || t == 4) return;
  // Tracks below 8 need a combatant in their role; tracks 8 to 15 are armed without that test.
  if (t < 8 && !ValidCmb(ctx->ascTrackRole[t])) return;
  const int32_t ax = Abs((x1 & 0xFF) - (x0 & 0xFF)), ay = Abs((y1 & 0xFF) - (y0 & 0xFF));
  // The longer axis stands for the slide's length.
  const int32_t d = ax > ay ? ax : ay;
  const int32_t top = kind == 2 ? 32767 : 65535;
  ctx->ascHopActive[t] = 1;
  ctx->ascHopKind[t] = kind;
  ctx->ascHopDir[t] = down ? 1 : 0;
  // The step spends the whole of top over half the distance: at d = 40, kind 2 gives 32767 / 20 =
  // 1638 and the other kinds 65535 / 20 = 3276. Below 2 the halved distance would be a zero
  // divisor, so the largest step is used.
  ctx->ascHopStep[t] = d < 2 ? 65535 : top / (d >> 1);
  ctx->ascHopValue[t] = ctx->ascHopReload[t] = top;
  ctx->ascHopHeight[t] = 0;
  ctx->ascHopFalling[t] = 0;
}

void QvAscOrbitCmbArm(QvBattleContext* ctx, int32_t c, int32_t a, int32_t* start, int32_t sweep, int32_t mode) {
  if (!ctx || !ctx->wram || !ValidCmb(c)) return;
  QvWram* w = ctx->wram;
  const uint32_t i = uint32_t(c);
  // A null start, or one holding 0xFF, means the combatant's own heading from $A5AA; the angle
  // settled on goes back through start.
  int32_t b = start ? *start & 0xFF : 0xFF;
  if (b == 0xFF) b = QvBattleRd8(w, 0xA5AA + i);
  if (start) *start = b;
  // The combatant stands on the centre; the orbit moves its display offsets.
  const uint8_t cx = QvBattleRd8(w, kQvAscPointX), cy = QvBattleRd8(w, kQvAscPointY);
  // Must come before the position writes below, or the latch would keep the centre instead of the
  // old place.
  QvAscLatchCmbPos(ctx, c);
  QvBattleWr8(w, 0x1D0C + i, cx);
  QvBattleWr8(w, 0x1D23 + i, cy);
  QvBattleWr8(w, 0xAA74 + i, cx);
  QvBattleWr8(w, 0xAA87 + i, cy);
  const uint8_t s = QvBattleRd8(w, 0xA324 + i);
  const int back = (a & 0x80) != 0;
  // The angle starts one step behind, because the mover adds $AAD3 before it uses the angle; the
  // first step then lands exactly on b. Bit 7 of a reverses the turn, and the low seven bits are
  // the radius.
  QvBattleWr8(w, 0xAA9A + i, uint8_t(back ? b + s : b - s));
  QvBattleWr8(w, 0xAAD3 + i, uint8_t(back ? -s : s));
  QvBattleWr8(w, 0xAAE6 + i, uint8_t(a & 0x7F));
  // A countdown of 1 makes the slot due on its very next tick.
  QvBattleWr8(w, 0xA2EB + i, 1);
  QvBattleWr8(w, 0xA86D + i, uint8_t(mode));
  QvBattleWr8(w, 0xA19D + i, 0);
  // The number of steps: sweep counts quarter turns of 64, so sweep 4 at speed 2 gives 256 / 2 =
  // 128 steps. Speed 0 would divide by zero and gets 0xFFFF.
  QvBattleWr16(w, 0xAAAD + 2 * i, s ? uint16_t(((sweep & 0xFF) * 64) / s) : 0xFFFF);
  QvBattleWr8(w, 0xA337 + i, 1);
}

// The quadrant table: rows the heading's quarter, columns the bearing's; 2
// asks whether the bearing lies past the heading's opposite.
int32_t QvAscTurnDir(int32_t a, int32_t b) {
  static const int8_t kTab[4][4] = {{-1, 0, 2, 1}, {1, -1, 0, 2}, {2, 1, -1, 0}, {0, 2, 1, -1}};
  a &= 0xFF;
  b &= 0xFF;
  const int32_t qa = a >> 6, qb = b >> 6;
  // A result of 1 means the heading counts down, 0 that it counts up, as QvAscTurnToward takes it.
  if (qa == qb) return b <= a ? 1 : 0;
  const int32_t v = kTab[qa][qb];
  // For a = 0x10 the opposite is 0x90: bearing 0xA0 lies past it and gives 1, since 112 steps down
  // beat 144 up.
  if (v == 2) return ((a - 128) & 0xFF) < b ? 1 : 0;
  return v;
}

void QvAscArcSteps(QvBattleContext* ctx, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t* stepX,
                   int32_t* stepY) {
  x0 &= 0xFF, y0 &= 0xFF, x1 &= 0xFF, y1 &= 0xFF;
  if (ctx && ctx->wram) {
    QvWram* w = ctx->wram;
    // The apex lies 64 above the midpoint, held at 0: heights 100 and 60 give 80 - 64 = 16.
    const int32_t apexY = ((y0 + y1) >> 1) - 64;
    QvBattleWr16(w, 0xAAFC, 36);
    QvBattleWr8(w, 0xAAF9, uint8_t((x0 + x1) >> 1));
    QvBattleWr8(w, 0xAAFA, uint8_t(apexY < 0 ? 0 : apexY));
  }
  // Steps in 1/256 pixel, 64 of which cover the distance; a difference of -10 becomes 0xFFD8.
  if (stepX) *stepX = (4 * (x1 - x0)) & 0xFFFF;
  if (stepY) *stepY = (4 * (y1 - y0)) & 0xFFFF;
}

int32_t QvAscLineSteps(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t* stepX, int32_t* stepY) {
  const int32_t dx = (x1 & 0xFF) - (x0 & 0xFF), dy = (y1 & 0xFF) - (y0 & 0xFF);
  const int32_t ax = Abs(dx), ay = Abs(dy);
  const int32_t major = ax >= ay ? ax : ay;
  // A line of no length takes no minor step.
  int32_t sx = ax >= ay ? 0x100 : (ax << 8) / ay;
  // The longer axis moves one pixel (0x100) a step and the other its share: dx 40, dy -10 gives
  // 0x100 and 0xFFC0 over 40 steps. The test of major keeps two equal points from dividing by
  // zero.
  int32_t sy = ax >= ay ? (major ? (ay << 8) / ax : 0) : 0x100;
  if (dx < 0) sx = -sx;
  if (dy < 0) sy = -sy;
  if (stepX) *stepX = sx & 0xFFFF;
  if (stepY) *stepY = sy & 0xFFFF;
  return major;
}

void QvAscSlideRateSplit(QvBattleContext* ctx, int32_t speed) {
  if (!ctx || !ctx->wram) return;
  QvWram* w = ctx->wram;
  const uint16_t far = QvBattleRd16(w, 0xAAFE), arc = QvBattleRd16(w, 0xAAFC);
  const uint16_t r = (speed & 0xFF) ? uint16_t(far / (speed & 0xFF)) : 0xFFFF;
  // Only one of the two words changes. With far 200 and arc 36, speed 4 gives r = 50 and $AAFC
  // becomes 14; speed 10 gives r = 20 and $AAFE becomes 16.
  if (arc < r)
    QvBattleWr16(w, 0xAAFC, uint16_t(r - arc));
  else
    QvBattleWr16(w, 0xAAFE, uint16_t(arc - r));
}
