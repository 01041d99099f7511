// The animation-script ops that circle and run ahead: orbits and ellipse
// orbits about a point, and the forward moves along the track's heading.
#include <cstdio>

#include "battle/asc_movers.h"
#include "battle/asc_ops_motion.h"
#include "battle/asc_targets.h"
#include "battle/battle_wram.h"
#include "battle/enemy_ai.h"

namespace {

// The orbit's centre into $A2B0/$A2B2: target code tt (C0, C2; unresolved:
// the last resolved point stays) or the stored point (C1, C3).
void OrbitCentre(QvBattleContext* ctx, const QvAscOp* op, int32_t* cx, int32_t* cy) {
  QvWram* w = ctx->wram;
  if (op->op == 0xC0 || op->op == 0xC2) {
    QvAscTargetStore(ctx, op->t, op->a1, nullptr, nullptr);
  } else {
    QvBattleWr8(w, kQvAscPointX, QvBattleRd8(w, 0x5D9E));
    QvBattleWr8(w, kQvAscPointY, QvBattleRd8(w, 0x5D9F));
  }
  *cx = QvBattleRd8(w, kQvAscPointX);
  *cy = QvBattleRd8(w, kQvAscPointY);
}

void CmbArm(QvBattleContext* ctx, const QvAscOp* op, int32_t c, int32_t a, int32_t b, int32_t sweep, int32_t mode,
            int32_t cx, int32_t cy) {
  int32_t start = b;
  QvAscOrbitCmbArm(ctx, c, a, &start, sweep, mode);
  if (op->trace)
    fprintf(stderr, "asc f%d rel=%d t%d ORBIT-CMB cmb%d mode=%d a=%02X b=%02X c=%02X centre=(%d,%d)\n", ctx->frame,
            op->rel, op->t, c, mode, a, b, sweep, cx, cy);
}

}  // namespace

// C0-C3: orbit (C0, C1) or ellipse orbit (C2, C3) about a target code (C0,
// C2) or the stored point (C1, C3): a bit 7 the direction, bits 0-6 the
// radius, b the start angle (FF: the heading), c the sweep; holds until the
// orbit is done.
int32_t QvAscOpOrbit(QvBattleContext* ctx, QvAscOp* op) {
  QvWram* w = ctx->wram;
  const int32_t t = op->t;
  const int32_t mode = op->op <= 0xC1 ? 3 : 5;
  const int centred = op->op == 0xC0 || op->op == 0xC2;
  const int32_t a = centred ? op->a2 : op->a1;
  const int32_t b = centred ? op->a3 : op->a2;
  // Four operands: the sweep of C0 and C2 is the byte after a3.
  const int32_t sweep = centred ? QvAscRomByteOr0(op->ip + 4) : op->a3;
  int32_t cx = 0, cy = 0;
  if (t == 4) {
    int32_t cmbs[12];
    const int32_t n = QvAscTrackCmbList(ctx, t, cmbs);
    if (!n) return kQvAscAdvance;
    int active = 0;
    for (int32_t i = 0; i < n; i++) active |= QvBattleRd8(w, 0xA337 + uint32_t(cmbs[i])) != 0;
    if (!active) {
      OrbitCentre(ctx, op, &cx, &cy);
      for (int32_t i = 0; i < n; i++) CmbArm(ctx, op, cmbs[i], a, b, sweep, mode, cx, cy);
      return kQvAscHold;
    }
    int waiting = 0;
    for (int32_t i = 0; i < n; i++) {
      const uint32_t c = uint32_t(cmbs[i]);
      if (QvBattleRd8(w, 0xA19D + c))
        QvBattleWr8(w, 0xA337 + c, 0);
      else
        waiting = 1;
    }
    if (waiting) return kQvAscHold;
    op->chain = 0;
    return kQvAscAdvance;
  }
  if (t < 8) {
    const int32_t c = ctx->ascTrackRole[t];
    if (!QvAscIsCmb(c)) return kQvAscAdvance;
    const uint32_t s = uint32_t(c);
    if (QvBattleRd8(w, 0xA337 + s)) {
      if (!QvBattleRd8(w, 0xA19D + s)) return kQvAscHold;
      QvBattleWr8(w, 0xA337 + s, 0);
      return kQvAscAdvance;
    }
    OrbitCentre(ctx, op, &cx, &cy);
    CmbArm(ctx, op, c, a, b, sweep, mode, cx, cy);
    return kQvAscHold;
  }
  const uint32_t u = uint32_t(t);
  if (QvBattleRd8(w, 0xA33A + u)) {
    if (!QvBattleRd8(w, 0xA1D8 + u)) return kQvAscHold;
    QvBattleWr8(w, 0xA33A + u, 0);
    int32_t x = 0, y = 0;
    QvAscObjLow(ctx, t - 8, &x, &y);
    if (op->trace) fprintf(stderr, "asc f%d rel=%d t%d ORBIT-end at=(%d,%d)\n", ctx->frame, op->rel, t, x, y);
    return kQvAscAdvance;
  }
  OrbitCentre(ctx, op, &cx, &cy);
  const uint8_t s = uint8_t(ctx->ascTrackSpeed[t]);
  QvBattleWr8(w, 0xA327 + u, s);
  QvBattleWr8(w, 0xA301 + u, uint8_t(ctx->ascTrackRate[t]));
  QvBattleWr8(w, 0xAA77 + u, uint8_t(cx));
  QvBattleWr8(w, 0xAA8A + u, uint8_t(cy));
  const uint8_t start = b == 0xFF ? QvBattleRd8(w, 0xA5AD + u) : uint8_t(b);
  const int back = (a & 0x80) != 0;
  const uint8_t angle = uint8_t(back ? start + s : start - s), step = uint8_t(back ? -s : s);
  const uint16_t count = s ? uint16_t((sweep << 6) / s) : 0xFFFF;
  QvBattleWr8(w, 0xAA9D + u, angle);
  QvBattleWr8(w, 0xAAD6 + u, step);
  QvBattleWr8(w, 0xAAE9 + u, uint8_t(a & 0x7F));
  QvBattleWr8(w, 0xA870 + u, uint8_t(mode));
  QvBattleWr8(w, 0xA2EE + u, 1);
  QvBattleWr8(w, 0xA1D8 + u, 0);
  QvBattleWr16(w, 0xAAB3 + 2 * u, count);
  QvBattleWr8(w, 0xA33A + u, 1);
  if (op->trace)
    fprintf(stderr,
            "asc f%d rel=%d t%d ORBIT op=%02X a=%02X b=%02X c=%02X centre=(%d,%d) r=%d angle=%02X step=%02X count=%d "
            "speed=%d mode=%d\n",
            ctx->frame, op->rel, t, op->op, a, b, sweep, cx, cy, a & 0x7F, angle, step, count, s, mode);
  return kQvAscHold;
}

// A2, A8, A9: move n steps (A2: 255) along the track's heading; A9 and A2
// stop on the grid, A9 also on a body or its count. The track waits.
int32_t QvAscOpForward(QvBattleContext* ctx, QvAscOp* op) {
  QvWram* w = ctx->wram;
  const int32_t t = op->t;
  if (op->op == 0xA2 && t == 4) {
    QvBattleAiUnknownOp(ctx, "anim-op-A2-track4", 0xA2);
    return kQvAscAdvance;
  }
  const int32_t n = op->op == 0xA2 ? 255 : op->a1;
  int32_t fx = 0, fy = 0;
  QvAscTrackPos(ctx, t, &fx, &fy);
  ctx->ascFwdOriginX[t] = fx;
  ctx->ascFwdOriginY[t] = fy;
  ctx->ascFwdOp[t] = op->op;
  ctx->ascFwdCount[t] = n;
  ctx->ascFwdAcc[t] = 0;
  ctx->ascFwdEnded[t] = 0;
  ctx->ascTrackRateLeft[t] = 1;
  const uint8_t h = uint8_t(ctx->ascTrackHeading[t]), face = QvAscFaceOf(h);
  const uint32_t u = uint32_t(t);
  if (t < 8) {
    const int32_t c = ctx->ascTrackRole[t];
    if (QvAscIsCmb(c)) {
      QvAscFaceSet(ctx, c, face);
      QvBattleWr8(w, 0xA34A + uint32_t(c), h);
    }
  } else {
    int32_t x = 0, y = 0;
    QvAscObjLow(ctx, t - 8, &x, &y);
    QvBattleWr8(w, 0xA34D + u, h);
    QvBattleWr8(w, 0xA228 + u, face);
    QvBattleWr8(w, 0xA63C + u, uint8_t(n));
    QvBattleWr8(w, 0xA2EE + u, 1);
    QvBattleWr8(w, 0xA870 + u, 2);
    QvBattleWr8(w, 0xA314 + u, 0);
    QvBattleWr8(w, 0xA1D8 + u, 0);
    QvBattleWr8(w, 0xA360 + u, uint8_t(x));
    QvBattleWr8(w, 0xA373 + u, uint8_t(y));
    QvBattleWr8(w, 0xA33A + u, 1);
  }
  if (op->trace)
    fprintf(stderr, "asc f%d rel=%d t%d FWD%s n=%d speed=%d rate=%d head=%02X from=(%d,%d)\n", ctx->frame, op->rel, t,
            op->op == 0xA2 ? "-A2" : "", n, ctx->ascTrackSpeed[t], ctx->ascTrackRate[t], h, fx, fy);
  if (op->op != 0xA8) QvAscFwdStopTest(ctx, t, op->rel, op->trace);
  if (ctx->ascFwdCount[t] <= 0) {
    if (t >= 8) QvBattleWr8(w, 0xA33A + u, 0);
    return kQvAscAdvance;
  }
  // The track waits for the move: the interpreter steps over the op when it
  // has stopped.
  ctx->ascTrackPendLen[t] = op->length;
  ctx->ascFwdActive[t] = 1;
  return kQvAscHold;
}
