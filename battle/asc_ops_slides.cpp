// The animation-script ops that slide a track: slides with and without a hop,
// homing, route walks, hop-slides, the slide to the apex, the point along a
// line and the waits for a move.
#include <cstdio>
#include <initializer_list>

#include "battle/action_walks.h"
#include "battle/asc_latches.h"
#include "battle/asc_movers.h"
#include "battle/asc_ops_motion.h"
#include "battle/asc_targets.h"
#include "battle/battle_geometry.h"
#include "battle/battle_wram.h"

namespace {

int32_t Abs(int32_t v) { return v < 0 ? -v : v; }

// The mover slot of a combatant track's role, or of an object track's object.
uint32_t Slot(const QvBattleContext* ctx, int32_t t) {
  // Mover tables have one entry per slot: 0-10 for combatants, 11-18 for the objects of tracks
  // 8-15. Code that indexes by the object track itself therefore uses bases three higher: for
  // track 8, $A337 + 11 and $A33A + 8 are both $A342. A combatant track's role must pass
  // QvAscIsCmb first, since a negative role would turn into a huge unsigned index.
  return t >= 8 ? uint32_t(t + 3) : uint32_t(ctx->ascTrackRole[t]);
}

// An object track's object starts from (x, y): its low position bytes, and
// with homing its high bytes 0 as well.
void ObjRewrite(QvBattleContext* ctx, int32_t t, int32_t x, int32_t y, int clearHigh) {
  const uint32_t k = uint32_t(t - 8);
  // The latch call comes before the position bytes change. X and Y are words, two bytes per
  // object, which is why k is doubled and the high bytes sit at the odd addresses.
  QvAscLatchObjPos(ctx, t);
  QvBattleWr8(ctx->wram, 0xA240 + 2 * k, uint8_t(x));
  QvBattleWr8(ctx->wram, 0xA250 + 2 * k, uint8_t(y));
  if (!clearHigh) return;
  QvBattleWr8(ctx->wram, 0xA241 + 2 * k, 0);
  QvBattleWr8(ctx->wram, 0xA251 + 2 * k, 0);
}

// A combatant's position written again, through the latch.
void CmbRewrite(QvBattleContext* ctx, int32_t c) {
  QvAscLatchCmbPos(ctx, c);
  // Both bytes are written back with the value just read, so the combatant does not move here.
  QvBattleWr8(ctx->wram, 0x1D0C + uint32_t(c), QvBattleRd8(ctx->wram, 0x1D0C + uint32_t(c)));
  QvBattleWr8(ctx->wram, 0x1D23 + uint32_t(c), QvBattleRd8(ctx->wram, 0x1D23 + uint32_t(c)));
}

}  // namespace

// 10-12, 98-9D: slide to a point (10), the stored point (11, 99, 9B, 9D) or
// a target code (12, 98, 9A, 9C); 98-9D lay a hop over the slide (down for
// 9A and 9B), 9C and 9D slide a quarter of the way in four times the steps.
int32_t QvAscOpSlide(QvBattleContext* ctx, QvAscOp* op) {
  QvWram* w = ctx->wram;
  const int32_t t = op->t, o = op->op;
  int32_t fx = 0, fy = 0, gx = 0, gy = 0;
  // The start is read before anything is armed, because the quarter point, the hop and the heading
  // below all measure from it.
  QvAscTrackPos(ctx, t, &fx, &fy);
  if (o == 0x10 || o == 0x11 || o == 0x99 || o == 0x9B || o == 0x9D) {
    gx = o == 0x10 ? op->a1 : QvBattleRd8(w, 0x5D9E);
    gy = o == 0x10 ? op->a2 : QvBattleRd8(w, 0x5D9F);
    QvBattleWr8(w, kQvAscPointX, uint8_t(gx));
    QvBattleWr8(w, kQvAscPointY, uint8_t(gy));
    // The stored-point hops 99, 9B and 9D carry no hop kind of their own. They come through here
    // too and later use ascHopKindDefault, which is one field for all tracks and keeps the kind
    // set by the last 98, 9A or 9C.
    ctx->ascTrackHopKind[t] = -1;
  } else if (o == 0x12) {
    ctx->ascTrackHopKind[t] = -1;
    if (!QvAscTargetStore(ctx, t, op->a1, &gx, &gy)) return kQvAscAdvance;
  } else {
    // The kind is recorded before the target is resolved, so an unresolved target still changes
    // the default for later hops, although no slide is armed.
    ctx->ascTrackHopKind[t] = ctx->ascHopKindDefault = op->a1;
    if (!QvAscTargetStore(ctx, t, op->a2, &gx, &gy)) return kQvAscAdvance;
  }
  const int quarter = o == 0x9C || o == 0x9D;
  // Only the local goal is shortened. For 9D the point bytes written above keep the full stored
  // point.
  if (quarter) QvAscQuarterPoint(fx, fy, &gx, &gy);
  QvAscSlideArm(ctx, t, gx, gy);
  // This must follow the arming, which would otherwise leave its own count in place. Only the low
  // six bits are multiplied: 20 steps become 80, while 70 is first cut to 6 and becomes 24. The
  // result is at most 252.
  if (quarter) ctx->ascTrackSlideLeft[t] = (ctx->ascTrackSlideLeft[t] & 63) * 4;
  if (o >= 0x98) QvAscHopArm(ctx, t, fx, fy, gx, gy, ctx->ascHopKindDefault, o == 0x9A || o == 0x9B);
  // Only the plain slides turn an object track toward its goal; the hops 98-9D leave its heading
  // alone.
  if (o <= 0x12 && t >= 8) {
    ctx->ascTrackHeading[t] = QvBattleBearing(fx, fy, gx, gy);
    QvAscTrackHeadingStore(ctx, t);
  }
  if (op->trace) {
    const int32_t speed = ctx->ascTrackSpeed[t], n = ctx->ascTrackSlideLeft[t];
    if (o == 0x10)
      fprintf(stderr, "asc f%d rel=%d t%d SLIDE-XY (%d,%d)->(%d,%d) speed=%d n=%d\n", ctx->frame, op->rel, t, fx, fy,
              gx, gy, speed, n);
    else if (o == 0x11 || o == 0x99 || o == 0x9B || o == 0x9D)
      fprintf(stderr, "asc f%d rel=%d t%d SLIDE-STORED (%d,%d)->(%d,%d) speed=%d n=%d\n", ctx->frame, op->rel, t, fx,
              fy, gx, gy, speed, n);
    else
      fprintf(stderr, "asc f%d rel=%d t%d SLIDE (%d,%d)->(%d,%d) speed=%d n=%d\n", ctx->frame, op->rel, t, fx, fy, gx,
              gy, speed, n);
  }
  // Track 4's slide of op 12 runs in the background: the track goes on.
  if (o == 0x12 && t == 4) {
    // Advancing instead of returning kQvAscMoveWait is what lets the script run on. Other slide
    // ops on track 4 still wait.
    ctx->ascBgSlide[4] = 1;
    return kQvAscAdvance;
  }
  return kQvAscMoveWait;
}

// 15: homing on a target code with a start heading (FF: the current one).
int32_t QvAscOpHoming(QvBattleContext* ctx, QvAscOp* op) {
  QvWram* w = ctx->wram;
  const int32_t t = op->t, head = op->a1;
  int32_t px = 0, py = 0;
  // This runs again on each held run, but px and py reach the mover only when a move is armed. A
  // target that does not resolve ends the op without arming anything.
  if (!QvAscTargetStore(ctx, t, op->a2, &px, &py)) {
    if (op->trace)
      fprintf(stderr, "asc f%d rel=%d t%d op 15 tt=%02X unresolved -- inert\n", ctx->frame, op->rel, t, op->a2);
    return kQvAscAdvance;
  }
  if (t < 8) {
    int32_t cmbs[12];
    const int32_t n = QvAscTrackCmbList(ctx, t, cmbs);
    if (!n) return kQvAscAdvance;
    int32_t i = 0;
    // The active byte $A337 tells arming from polling. On a first run with none of the listed
    // combatants active, the loop arms them all and i reaches n; it stops at the first one that is
    // already active.
    for (; i < n && !QvBattleRd8(w, 0xA337 + uint32_t(cmbs[i])); i++) {
      const int32_t c = cmbs[i];
      const uint32_t s = uint32_t(c);
      const int32_t x = QvBattleRd8(w, 0x1D0C + s), y = QvBattleRd8(w, 0x1D23 + s);
      const int32_t b = QvBattleBearing(x, y, px, py);
      // FF selects the combatant's own heading byte, so a script cannot ask for FF as a literal
      // start heading.
      const int32_t h = head == 0xFF ? QvBattleRd8(w, 0xA5AA + s) : head;
      const int32_t dir = QvAscTurnDir(h, b);
      QvBattleWr8(w, 0xAC11 + s, uint8_t(h));
      QvBattleWr8(w, 0xAC37 + s, uint8_t(dir));
      QvBattleWr8(w, 0xA383 + s, uint8_t(px));
      QvBattleWr8(w, 0xA396 + s, uint8_t(py));
      CmbRewrite(ctx, c);
      QvBattleWr8(w, 0xA2EB + s, 1);
      // Mode 7 is homing. QvAscOpMoveWait tests for this number, so the two must stay in step.
      QvBattleWr8(w, 0xA86D + s, 7);
      QvBattleWr8(w, 0xA311 + s, 0);
      // The done byte must be cleared when arming, or the next poll would take an earlier move's
      // end for this one's.
      QvBattleWr8(w, 0xA19D + s, 0);
      QvBattleWr8(w, 0xAC24 + s, 0);
      QvBattleWr8(w, 0xA337 + s, 1);
      if (op->trace)
        fprintf(stderr, "asc f%d rel=%d t%d HOMING cmb%d from=(%d,%d) to=(%d,%d) head=%02X bear=%02X dir=%d speed=%d\n",
                ctx->frame, op->rel, t, c, x, y, px, py, h, b, dir, QvBattleRd8(w, 0xA324 + s));
    }
    // Everything was armed in this very run, so there is nothing to poll yet.
    if (i == n) return kQvAscHold;
    int waiting = 0;
    for (; i < n; i++) {
      const uint32_t s = uint32_t(cmbs[i]);
      if (QvBattleRd8(w, 0xA19D + s))
        QvBattleWr8(w, 0xA337 + s, 0);
      else
        waiting = 1;
    }
    return waiting ? kQvAscHold : kQvAscAdvance;
  }
  const uint32_t u = uint32_t(t);
  int32_t x = 0, y = 0;
  if (!QvBattleRd8(w, 0xA33A + u)) {
    QvAscObjLow(ctx, t - 8, &x, &y);
    // x and y are low bytes only, and the high bytes are zeroed, so the object's position restarts
    // within 0-255 on both axes.
    ObjRewrite(ctx, t, x, y, 1);
    const int32_t b = QvBattleBearing(x, y, px, py);
    const int32_t h = head == 0xFF ? QvBattleRd8(w, 0xA5AD + u) : head;
    const int32_t dir = QvAscTurnDir(h, b);
    QvBattleWr8(w, 0xAC14 + u, uint8_t(h));
    QvBattleWr8(w, 0xAC3A + u, uint8_t(dir));
    QvBattleWr8(w, 0xA386 + u, uint8_t(px));
    QvBattleWr8(w, 0xA399 + u, uint8_t(py));
    QvBattleWr8(w, 0xA2EE + u, 1);
    QvBattleWr8(w, 0xA870 + u, 7);
    QvBattleWr8(w, 0xA314 + u, 0);
    QvBattleWr8(w, 0xA1D8 + u, 0);
    QvBattleWr8(w, 0xAC27 + u, 0);
    QvBattleWr8(w, 0xA33A + u, 1);
    // The track's own position is brought in line with the object's restart point.
    ctx->ascTrackX[t] = x;
    ctx->ascTrackY[t] = y;
    if (op->trace)
      fprintf(stderr, "asc f%d rel=%d t%d HOMING from=(%d,%d) to=(%d,%d) head=%02X bear=%02X dir=%d speed=%d\n",
              ctx->frame, op->rel, t, x, y, px, py, h, b, dir, QvBattleRd8(w, 0xA327 + u));
    return kQvAscHold;
  }
  if (!QvBattleRd8(w, 0xA1D8 + u)) return kQvAscHold;
  // Only the active byte is released. The done byte stays set until the next arming clears it.
  QvBattleWr8(w, 0xA33A + u, 0);
  QvAscObjLow(ctx, t - 8, &x, &y);
  if (op->trace) fprintf(stderr, "asc f%d rel=%d t%d HOMING-end at=(%d,%d)\n", ctx->frame, op->rel, t, x, y);
  return kQvAscAdvance;
}

// 16-18: the role walks a grid route to a point (16), the stored point (17)
// or a target code (18), holding until it arrives.
int32_t QvAscOpWalk(QvBattleContext* ctx, QvAscOp* op) {
  QvWram* w = ctx->wram;
  const int32_t t = op->t, c = ctx->ascTrackRole[t];
  if (!QvAscIsCmb(c)) {
    if (op->trace) fprintf(stderr, "asc f%d rel=%d t%d WALK on no combatant -- stopped\n", ctx->frame, op->rel, t);
    // Unlike the slides, which skip an op they cannot carry out, a walk without a combatant stops
    // the track and raises the stop flag. The hold keeps the script on this op.
    ctx->ascTrackRunning[t] = 0;
    ctx->ascStopFlag = 1;
    return kQvAscHold;
  }
  const int32_t x = QvBattleRd8(w, 0x1D0C + uint32_t(c)), y = QvBattleRd8(w, 0x1D23 + uint32_t(c));
  // The op runs again while it holds. This flag, set once the route is armed, makes later runs
  // poll the walk instead of arming a new route from wherever the combatant has got to.
  if (ctx->ascTrackWalking[t]) {
    if (QvBattleWalkFace(ctx)) return kQvAscHold;
    ctx->ascTrackWalking[t] = 0;
    if (op->trace) fprintf(stderr, "asc f%d rel=%d t%d WALK-end at=(%d,%d)\n", ctx->frame, op->rel, t, x, y);
    return kQvAscAdvance;
  }
  int32_t gx = op->a1, gy = op->a2;
  if (op->op == 0x17) {
    gx = QvBattleRd8(w, 0x5D9E);
    gy = QvBattleRd8(w, 0x5D9F);
  } else if (op->op == 0x18 && !QvAscTargetResolve(ctx, t, op->a1, &gx, &gy)) {
    ctx->ascTrackRunning[t] = 0;
    ctx->ascStopFlag = 1;
    return kQvAscHold;
  }
  QvBattleWalkRouteArm(ctx, c, gx, gy);
  ctx->ascTrackWalking[t] = 1;
  if (op->trace)
    fprintf(stderr, "asc f%d rel=%d t%d WALK cmb%d from=(%d,%d) to=(%d,%d)\n", ctx->frame, op->rel, t, c, x, y, gx, gy);
  return kQvAscHold;
}

// D2: a hop-slide (mover mode 4) toward a target code along a 36-frame arc.
int32_t QvAscOpHopSlide(QvBattleContext* ctx, QvAscOp* op) {
  QvWram* w = ctx->wram;
  const int32_t t = op->t;
  if (t == 4) return kQvAscAdvance;
  int32_t px = 0, py = 0;
  if (!QvAscTargetStore(ctx, t, op->a1, &px, &py)) {
    if (op->trace)
      fprintf(stderr, "asc f%d rel=%d t%d D2 tt=%02X unresolved -- inert\n", ctx->frame, op->rel, t, op->a1);
    return kQvAscAdvance;
  }
  int32_t fx = 0, fy = 0, sx = 0, sy = 0;
  QvAscTrackPos(ctx, t, &fx, &fy);
  // The steps are for speed 1 and are scaled below. The arc's midpoint is read back from
  // $AAF9/$AAFA by the trace and by op D3, so D2 has to run before D3.
  QvAscArcSteps(ctx, fx, fy, px, py, &sx, &sy);
  const int32_t speed = ctx->ascTrackSpeed[t];
  // The product is kept to 16 bits, so a backward step stays in two's complement: -$80 at speed 2
  // gives $FF00.
  sx = (sx * speed) & 0xFFFF;
  sy = (sy * speed) & 0xFFFF;
  // This check has to stand before Slot, which turns the role into a table index unchecked.
  if (t < 8 && !QvAscIsCmb(ctx->ascTrackRole[t])) return kQvAscAdvance;
  const uint32_t i = Slot(ctx, t);
  if (t < 8) {
    CmbRewrite(ctx, int32_t(i));
    // The done bytes are not one table by slot: combatants use $A19D and objects $A1D8, so each
    // branch clears its own. D4-D6 wait on them.
    QvBattleWr8(w, 0xA19D + i, 0);
  } else {
    const uint32_t u = uint32_t(t);
    ObjRewrite(ctx, t, fx, fy, 0);
    const uint8_t b = QvBattleBearing(fx, fy, px, py);
    QvBattleWr8(w, 0xA327 + u, uint8_t(speed));
    QvBattleWr8(w, 0xA34D + u, b);
    QvBattleWr8(w, 0xA228 + u, QvAscFaceOf(b));
    QvBattleWr8(w, 0xA1D8 + u, 0);
  }
  // From here combatants and objects share the same writes through the slot. The tables lie end to
  // end with 19 entries each, for example $A888 + 2 * 19 = $A8AE, so a slot above 18 would write
  // into the next table.
  QvBattleWr8(w, 0xA35D + i, uint8_t(fx));
  QvBattleWr8(w, 0xA370 + i, uint8_t(fy));
  QvBattleWr8(w, 0xA2FE + i, uint8_t(ctx->ascTrackRate[t]));
  QvBattleWr16(w, 0xAA04 + 2 * i, 0);
  QvBattleWr8(w, 0xA383 + i, uint8_t(px));
  QvBattleWr8(w, 0xA396 + i, uint8_t(py));
  QvBattleWr8(w, 0xA2EB + i, 1);
  QvBattleWr8(w, 0xA86D + i, 4);
  QvBattleWr8(w, 0xAB00 + i, 0);
  QvBattleWr16(w, 0xA888 + 2 * i, uint16_t(sx));
  QvBattleWr16(w, 0xA8AE + 2 * i, uint16_t(sy));
  QvBattleWr16(w, 0xA9B8 + 2 * i, 0xFF);
  QvBattleWr16(w, 0xA920 + 4 * i, 0x7FFF);
  QvBattleWr16(w, 0xAA3D + 2 * i, 0x7FFF);
  for (uint32_t zero : {0xA922 + 4 * i, 0xA8D4 + 2 * i, 0xA8FA + 2 * i, 0xA96C + 4 * i, 0xA96E + 4 * i, 0xA9DE + 2 * i})
    QvBattleWr16(w, zero, 0);
  if (op->trace) {
    const int32_t mx = QvBattleRd8(w, 0xAAF9), my = QvBattleRd8(w, 0xAAFA), arc = QvBattleRd16(w, 0xAAFC);
    if (t < 8)
      fprintf(stderr,
              "asc f%d rel=%d t%d HOPSLIDE cmb%d tt=%02X from=(%d,%d) to=(%d,%d) mid=(%d,%d) step=%04X/%04X speed=%d "
              "AAFC=%d\n",
              ctx->frame, op->rel, t, int32_t(i), op->a1, fx, fy, px, py, mx, my, sx, sy, speed, arc);
    else
      fprintf(
          stderr,
          "asc f%d rel=%d t%d HOPSLIDE tt=%02X from=(%d,%d) to=(%d,%d) mid=(%d,%d) step=%04X/%04X speed=%d AAFC=%d\n",
          ctx->frame, op->rel, t, op->a1, fx, fy, px, py, mx, my, sx, sy, speed, arc);
  }
  // The op only prepares the move: it does not touch the active byte and does not wait. D4-D6
  // raise that byte and hold until the move is done.
  return kQvAscAdvance;
}

// D3: slide to the hop-slide's apex, the arc's frames split with the slide's.
int32_t QvAscOpSlideMid(QvBattleContext* ctx, QvAscOp* op) {
  QvWram* w = ctx->wram;
  const int32_t t = op->t;
  if (t == 4) return kQvAscAdvance;
  // The apex is whatever the last arc calculation left in these two bytes. They are shared, not
  // kept per track.
  const int32_t ax = QvBattleRd8(w, 0xAAF9), ay = QvBattleRd8(w, 0xAAFA);
  QvBattleWr8(w, kQvAscPointX, uint8_t(ax));
  QvBattleWr8(w, kQvAscPointY, uint8_t(ay));
  int32_t fx = 0, fy = 0;
  QvAscTrackPos(ctx, t, &fx, &fy);
  const int32_t speed = ctx->ascTrackSpeed[t] & 0xFF;
  if (t < 8) {
    const int32_t c = ctx->ascTrackRole[t];
    if (!QvAscIsCmb(c)) return kQvAscAdvance;
    QvAscSlideArm(ctx, t, ax, ay);
    const int32_t dx = Abs(ax - fx), dy = Abs(ay - fy);
    // The slide's length is the longer axis distance: from (10,40) to (50,60) it is 40. It is
    // stored before QvAscSlideRateSplit runs, as in the object branch.
    QvBattleWr16(w, 0xAAFE, uint16_t(dx > dy ? dx : dy));
    // The slide itself is counted in ascTrackSlideLeft. The active byte is left clear until D4-D6
    // set it.
    QvBattleWr8(w, 0xA337 + uint32_t(c), 0);
    QvAscSlideRateSplit(ctx, speed);
    if (op->trace)
      fprintf(stderr, "asc f%d rel=%d t%d SLIDE-MID cmb%d to=(%d,%d) n=%d AAFC=%d AAFE=%d\n", ctx->frame, op->rel, t, c,
              ax, ay, ctx->ascTrackSlideLeft[t], QvBattleRd16(w, 0xAAFC), QvBattleRd16(w, 0xAAFE));
    return kQvAscAdvance;
  }
  const uint32_t u = uint32_t(t);
  ObjRewrite(ctx, t, fx, fy, 0);
  int32_t sx = 0, sy = 0;
  const int32_t far = QvAscLineSteps(fx, fy, ax, ay, &sx, &sy);
  QvBattleWr16(w, 0xAAFE, uint16_t(far));
  QvBattleWr8(w, 0xA327 + u, uint8_t(speed));
  QvBattleWr8(w, 0xA301 + u, uint8_t(ctx->ascTrackRate[t]));
  // Speed 0 gets 255 frames, which also avoids dividing by zero. The remainder is dropped: length
  // 100 at speed 3 gives 33 frames.
  const int32_t frames = speed ? (far / speed) & 0xFF : 0xFF;
  QvBattleWr8(w, 0xABEE + u, uint8_t(frames));
  const uint16_t mx = uint16_t(speed * sx), my = uint16_t(speed * sy);
  // This pair is shared by all tracks; the object's own copy of the step goes into its slot's
  // entries further down.
  QvBattleWr16(w, 0xA880, mx);
  QvBattleWr16(w, 0xA882, my);
  const uint8_t b = QvBattleBearing(fx, fy, ax, ay);
  QvBattleWr8(w, 0xA34D + u, b);
  // This is the heading byte that homing and orbits read when their start angle is FF, so a later
  // op can carry on in the slide's direction.
  QvBattleWr8(w, 0xA5AD + u, b);
  QvBattleWr8(w, 0xA228 + u, QvAscFaceOf(b));
  QvBattleWr8(w, 0xA386 + u, uint8_t(ax));
  QvBattleWr8(w, 0xA399 + u, uint8_t(ay));
  QvBattleWr8(w, 0xA2EE + u, 1);
  // Mode 0 replaces the hop-slide's mode 4 if D2 armed the same object, since both write the same
  // slot entry.
  QvBattleWr8(w, 0xA870 + u, 0);
  QvBattleWr8(w, 0xA314 + u, 0);
  QvBattleWr8(w, 0xA1D8 + u, 0);
  QvBattleWr8(w, 0xA360 + u, uint8_t(fx));
  QvBattleWr8(w, 0xA373 + u, uint8_t(fy));
  QvBattleWr16(w, 0xA88E + 2 * u, mx);
  QvBattleWr16(w, 0xA8B4 + 2 * u, my);
  QvBattleWr16(w, 0xA8DA + 2 * u, 0);
  QvBattleWr16(w, 0xA900 + 2 * u, 0);
  QvAscSlideRateSplit(ctx, speed);
  if (op->trace)
    fprintf(stderr, "asc f%d rel=%d t%d SLIDE-MID to=(%d,%d) n=%d step=%04X/%04X AAFC=%d AAFE=%d\n", ctx->frame,
            op->rel, t, ax, ay, frames, mx, my, QvBattleRd16(w, 0xAAFC), QvBattleRd16(w, 0xAAFE));
  return kQvAscAdvance;
}

// D4-D6: wait for the track's move; D4 first counts $AAFC down, D5 $AAFE.
int32_t QvAscOpMoveWait(QvBattleContext* ctx, QvAscOp* op) {
  QvWram* w = ctx->wram;
  const int32_t t = op->t;
  op->chain = 0;
  if (op->op != 0xD6) {
    const uint32_t counter = op->op == 0xD4 ? 0xAAFC : 0xAAFE;
    // The counters are shared by all tracks. A count of 3 holds for three runs, and the fourth
    // goes on to the move. The active byte below is not raised until then, so the counter delays
    // the start of what D2 or D3 prepared.
    const uint16_t left = QvBattleRd16(w, counter);
    if (left) {
      QvBattleWr16(w, counter, uint16_t(left - 1));
      return kQvAscHold;
    }
  }
  if (t == 4) return kQvAscAdvance;
  if (t < 8) {
    const int32_t c = ctx->ascTrackRole[t];
    if (!QvAscIsCmb(c)) return kQvAscAdvance;
    const uint32_t s = uint32_t(c);
    QvBattleWr8(w, 0xA337 + s, 1);
    // A combatant's slide, forward move and hop are tracked in the context, so they are tested
    // there and not through the done byte.
    if (ctx->ascTrackSlideLeft[t] > 0 || ctx->ascFwdCount[t] > 0 || ctx->ascHopActive[t]) return kQvAscHold;
    const uint8_t mode = QvBattleRd8(w, 0xA86D + s);
    // Orbits (3 and 5), hop-slides (4) and homing (7) end by setting the done byte. Any other mode
    // counts as finished once the context's counters have run out. A new mode that ends through
    // the done byte must be added here.
    if ((mode == 3 || mode == 4 || mode == 5 || mode == 7) && !QvBattleRd8(w, 0xA19D + s)) return kQvAscHold;
    QvBattleWr8(w, 0xA337 + s, 0);
    // Both bytes are cleared, so this move's end cannot satisfy a later wait.
    QvBattleWr8(w, 0xA19D + s, 0);
    return kQvAscAdvance;
  }
  const uint32_t u = uint32_t(t);
  QvBattleWr8(w, 0xA33A + u, 1);
  // For objects the done byte alone decides; the context's counters are not consulted.
  if (!QvBattleRd8(w, 0xA1D8 + u)) return kQvAscHold;
  QvBattleWr8(w, 0xA33A + u, 0);
  QvBattleWr8(w, 0xA1D8 + u, 0);
  if (op->trace) {
    int32_t x = 0, y = 0;
    QvAscObjLow(ctx, t - 8, &x, &y);
    fprintf(stderr, "asc f%d rel=%d t%d WAIT-MOVE done (slot %d at %d,%d) op=%02X ip=%04X len=%d\n", ctx->frame,
            op->rel, t, t - 8, x, y, op->op, op->ip & 0xFFFF, op->length);
  }
  return kQvAscAdvance;
}

// D7: the stored point n steps along the line toward a target code, (0, 0)
// when n does not fall short of the line's length.
int32_t QvAscOpStoreAlong(QvBattleContext* ctx, QvAscOp* op) {
  QvWram* w = ctx->wram;
  const int32_t t = op->t, n = op->a1;
  if (t == 4) return kQvAscAdvance;
  int32_t px = 0, py = 0;
  if (!QvAscTargetStore(ctx, t, op->a2, &px, &py)) {
    if (op->trace)
      fprintf(stderr, "asc f%d rel=%d t%d D7 tt=%02X unresolved -- inert\n", ctx->frame, op->rel, t, op->a2);
    return kQvAscAdvance;
  }
  int32_t fx = 0, fy = 0, sx = 0, sy = 0;
  QvAscTrackPos(ctx, t, &fx, &fy);
  const int32_t far = QvAscLineSteps(fx, fy, px, py, &sx, &sy);
  int32_t rx = 0, ry = 0;
  // A line of length 0 fails this test even for n = 0, so (0, 0) is stored then as well.
  if (n < far) {
    // The integer parts of n steps accumulated in 16 bits; 0 counts as 256.
    const int32_t steps = n ? n : 256;
    // Steps are in 1/256 of a pixel. With sx = $80, 10 steps make $500, so X 100 becomes 105. With
    // sx = -$80 the product wraps to $FB00, 251 is added, and the final mask brings 351 back to
    // 95.
    rx = (fx + (((steps * sx) & 0xFFFF) >> 8)) & 0xFF;
    ry = (fy + (((steps * sy) & 0xFFFF) >> 8)) & 0xFF;
  }
  // These are the bytes that the stored-point ops read, such as 11, 17, 99 and the orbits C1 and
  // C3, so D7 has to run before them.
  QvBattleWr8(w, 0x5D9E, uint8_t(rx));
  QvBattleWr8(w, 0x5D9F, uint8_t(ry));
  if (op->trace)
    fprintf(stderr, "asc f%d rel=%d t%d STORE-ALONG nn=%d tt=%02X from=(%d,%d) to=(%d,%d) -> (%d,%d)\n", ctx->frame,
            op->rel, t, n, op->a2, fx, fy, px, py, rx, ry);
  return kQvAscAdvance;
}
