// The tracks' own motions, stepped once a frame before the ops run: slides,
// the hop arc laid over a slide, and the forward moves along a heading.
#include <cstdio>

#include "base/env_switch.h"
#include "battle/action_walks.h"
#include "battle/asc_movers.h"
#include "battle/asc_ops_motion.h"
#include "battle/asc_targets.h"
#include "battle/battle_geometry.h"
#include "battle/battle_wram.h"
#include "battle/combatant_movement.h"

namespace {

// Separate from the switch of the same variable in the script runner, so it has its own reset. The
// hop line tests it with QvEnvSet, not QvEnvOn.
QvEnvSwitch g_hopTrace{"QV_BATTLE_ASCTRACE"};

// A rate below 1 counts as 1, a step each frame.
int32_t Reload(int32_t rate) { return rate < 1 ? 1 : rate; }

// The hop's pixel height: bits 16-23 of its height, doubled for kind 0,
// upward unless the hop goes down.
int32_t HopPixels(const QvBattleContext* ctx, int32_t t) {
  // The height is 16.16 fixed point, and the unsigned cast keeps the shift free of sign bits. A
  // height of 00120000 is 18 pixels, or 36 for kind 0, and comes back as -18 or -36 for an upward
  // hop because screen y grows downward.
  int32_t h = int32_t((uint32_t(ctx->ascHopHeight[t]) >> 16) & 0xFF);
  if (ctx->ascHopKind[t] == 0) h *= 2;
  return ctx->ascHopDir[t] ? h : -h;
}

// One speed's worth of the hop arc: the value falls to 0 on the way up and
// climbs back on the way down, the height gaining and losing it.
void HopAdvance(QvBattleContext* ctx, int32_t t) {
  const int32_t n = ctx->ascTrackSpeed[t] < 1 ? 1 : ctx->ascTrackSpeed[t];
  int64_t value = ctx->ascHopValue[t], height = ctx->ascHopHeight[t];
  const int64_t step = ctx->ascHopStep[t];
  for (int32_t i = 0; i < n; i++) {
    if (!ctx->ascHopFalling[t]) {
      value -= step;
      if (value < 0) {
        value = 0;
        ctx->ascHopFalling[t] = 1;
      } else {
        height += value;
      }
    } else {
      value += step;
      if (value < 65536) {
        height -= value;
      } else {
        value = ctx->ascHopReload[t];
        ctx->ascHopFalling[t] = 0;
        height += value;
      }
    }
  }
  ctx->ascHopValue[t] = int32_t(value);
  ctx->ascHopHeight[t] = int32_t(height);
}

// A combatant track's hop moves its combatant's hop offset; the slide's
// last step puts it down.
void HopApply(QvBattleContext* ctx, int32_t t, int ended) {
  const int32_t c = ctx->ascTrackRole[t];
  if (!ctx->ascHopActive[t] || !QvAscIsCmb(c)) return;
  QvWram* w = ctx->wram;
  const uint32_t s = uint32_t(c);
  const uint8_t before = QvBattleRd8(w, 0xA4AF + s);
  HopAdvance(ctx, t);
  int32_t h = HopPixels(ctx, t);
  if (ended) {
    h = 0;
    ctx->ascHopActive[t] = 0;
  }
  ctx->ascCmbHop[c] = h;
  QvBattleWr8(w, 0xA4AF + s, uint8_t(h));
  if (QvEnvSet(&g_hopTrace) && before != uint8_t(h))
    fprintf(stderr, "aschop f%d cmb%d A4AF=%02X\n", ctx->frame, c, uint8_t(h));
}

// The accumulators are 8.8 fixed point in 16 bits, with negative steps in two's complement. A step
// of one pixel left is FF00: from x 100 it gives 100 + 255 = 355, which the 8-bit mask turns into
// 99.
void SlideStep(QvBattleContext* ctx, int32_t t) {
  ctx->ascSlideAccX[t] = (ctx->ascSlideAccX[t] + ctx->ascSlideStepX[t]) & 0xFFFF;
  ctx->ascSlideAccY[t] = (ctx->ascSlideAccY[t] + ctx->ascSlideStepY[t]) & 0xFFFF;
  const int32_t x = ctx->ascSlideFromX[t] + (ctx->ascSlideAccX[t] >> 8);
  int32_t y = ctx->ascSlideFromY[t] + (ctx->ascSlideAccY[t] >> 8);
  if (t >= 8 && ctx->ascHopActive[t]) {
    HopAdvance(ctx, t);
    // An object's hop goes straight into its y. It does not build up, because the position is
    // worked out afresh from the slide's start each step. A combatant's hop stays a separate
    // offset, leaving its stored position on the ground line.
    y += HopPixels(ctx, t);
  }
  QvAscTrackPosSet(ctx, t, x & 0xFF, y & 0xFF);
  ctx->ascTrackSlideLeft[t]--;
  if (t < 8) HopApply(ctx, t, ctx->ascTrackSlideLeft[t] <= 0);
}

// Where a forward move stands: its combatant, or its object's low bytes.
void FwdPos(const QvBattleContext* ctx, int32_t t, int32_t* x, int32_t* y) {
  if (t >= 8)
    QvAscObjLow(ctx, t - 8, x, y);
  else
    QvAscTrackPos(ctx, t, x, y);
}

void FwdStep(QvBattleContext* ctx, int32_t t, int32_t rel, int32_t trace) {
  if (ctx->ascFwdEnded[t]) return;
  QvWram* w = ctx->wram;
  const uint32_t u = uint32_t(t);
  int32_t x = 0, y = 0;
  FwdPos(ctx, t, &x, &y);
  const int32_t col = x >> 4, row = y >> 4;
  // Cells are 16 pixels wide, so the move ends once x is below 16 or from 240 up, or y is below 16
  // or in 224-239.
  if (col == 0 || col == 15 || row == 0 || row == 14) {
    ctx->ascFwdEnded[t] = 1;
    if (t >= 8) QvBattleWr8(w, 0xA1D8 + u, 1);
    if (trace) fprintf(stderr, "ascfwd f%d rel=%d t%d edge at=(%d,%d)\n", ctx->frame, rel, t, x, y);
    return;
  }
  ctx->ascFwdCount[t]--;
  if (t >= 8) QvBattleWr8(w, 0xA63C + u, uint8_t(ctx->ascFwdCount[t]));
  // The step that brings the count to 0 ends the move without moving, so a count of 5 lowered only
  // here gives four moves.
  if (ctx->ascFwdCount[t] > 0) {
    ctx->ascFwdAcc[t] = (ctx->ascFwdAcc[t] + ctx->ascTrackSpeed[t]) & 0xFF;
    if (t >= 8) {
      QvBattleWr8(w, 0xA314 + u, uint8_t(ctx->ascFwdAcc[t]));
      QvBattleWr8(w, 0xA5AD + u, QvBattleRd8(w, 0xA34D + u));
    }
    const int32_t h = ctx->ascTrackHeading[t] & 0xFF;
    const uint8_t acc = uint8_t(ctx->ascFwdAcc[t]);
    // The position is the origin plus a growing radius along the heading, not the last position
    // plus a step, so rounding errors do not add up.
    x = (ctx->ascFwdOriginX[t] + QvBattleSignByte(QvBattleSinScale(h + 64, acc))) & 0xFF;
    y = (ctx->ascFwdOriginY[t] + QvBattleSignByte(QvBattleSinScale(h, acc))) & 0xFF;
    QvAscTrackPosSet(ctx, t, x, y);
    const int32_t c = ctx->ascTrackRole[t];
    if (trace && t < 8 && QvAscIsCmb(c))
      fprintf(stderr, "ascfwd f%d rel=%d t%d cmb%d cnt=%d acc=%d head=%02X pos=(%d,%d)\n", ctx->frame, rel, t, c,
              ctx->ascFwdCount[t], acc, h, x, y);
  }
  if (ctx->ascFwdCount[t] <= 0) {
    ctx->ascFwdEnded[t] = 1;
    if (trace) fprintf(stderr, "asc f%d rel=%d t%d FWD-end at=(%d,%d)\n", ctx->frame, rel, t, x, y);
  }
}

}  // namespace

void QvAscTrackMovesTraceTestReset() { QvEnvForget(&g_hopTrace); }

void QvAscSlideArm(QvBattleContext* ctx, int32_t t, int32_t x, int32_t y) {
  if (!ctx || !ctx->wram || t < 0 || t > 15) return;
  int32_t x0 = 0, y0 = 0;
  QvAscTrackPos(ctx, t, &x0, &y0);
  // Arming clears the background flag, so an op that wants a background slide has to set the flag
  // after this call.
  ctx->ascBgSlide[t] = 0;
  int32_t sx = 0, sy = 0;
  const int32_t n = QvBattleWalkLine(x0, y0, x, y, ctx->ascTrackSpeed[t], &sx, &sy);
  ctx->ascSlideStepX[t] = sx & 0xFFFF;
  ctx->ascSlideStepY[t] = sy & 0xFFFF;
  // With no steps, a track that waits on the move still finishes: the next tick takes the branch
  // without a slide and marks the move done.
  ctx->ascTrackSlideLeft[t] = n < 0 ? 0 : n;
  ctx->ascTrackMoveDone[t] = 0;
  ctx->ascSlideAccX[t] = ctx->ascSlideAccY[t] = 0;
  ctx->ascSlideFromX[t] = x0;
  ctx->ascSlideFromY[t] = y0;
  // Makes the next tick take the first step at once, whatever the track's rate; later steps come
  // at that rate.
  ctx->ascTrackRateLeft[t] = 1;
  const uint8_t b = QvBattleBearing(x0, y0, x, y);
  if (t < 8) {
    QvAscFaceSet(ctx, ctx->ascTrackRole[t], QvAscFaceOf(b));  // nothing without a combatant
  } else {
    QvBattleWr8(ctx->wram, 0xA34D + uint32_t(t), b);
    QvBattleWr8(ctx->wram, 0xA228 + uint32_t(t), QvAscFaceOf(b));
  }
}

// Each track's rate countdown steps its slide or its forward move.
void QvAscTrackTick(QvBattleContext* ctx, int32_t rel, int32_t trace) {
  if (!ctx || !ctx->wram) return;
  for (int32_t t = 0; t < 16; t++) {
    ctx->ascTrackStepped[t] = 0;
    // A background slide goes on even after its track has ended.
    if (!ctx->ascTrackRunning[t] && !ctx->ascBgSlide[t]) continue;
    // Slides and forward moves share one rate countdown, and a waiting or sliding track does not
    // step its forward move.
    if (!ctx->ascTrackMoveWait[t] && ctx->ascTrackSlideLeft[t] <= 0) {
      if (ctx->ascFwdCount[t] > 0 && --ctx->ascTrackRateLeft[t] <= 0) {
        ctx->ascTrackRateLeft[t] = Reload(ctx->ascTrackRate[t]);
        FwdStep(ctx, t, rel, trace);
      }
      continue;
    }
    if (--ctx->ascTrackRateLeft[t] > 0) continue;
    ctx->ascTrackRateLeft[t] = Reload(ctx->ascTrackRate[t]);
    if (ctx->ascTrackSlideLeft[t] > 0) {
      SlideStep(ctx, t);
    } else if (ctx->ascHopActive[t]) {
      // A waiting track with no steps left still drops its hop here, as no slide step will come to
      // end it.
      ctx->ascHopActive[t] = 0;
      const int32_t c = t < 8 ? ctx->ascTrackRole[t] : -1;
      if (QvAscIsCmb(c)) ctx->ascCmbHop[c] = 0;
    }
    ctx->ascTrackStepped[t] = 1;
    // Set in the same tick as the last step, so TrackStep can move the ip past the op in this
    // frame.
    if (ctx->ascTrackSlideLeft[t] <= 0) ctx->ascTrackMoveDone[t] = 1;
  }
}

// Returns 1 to go on and 0 to stop. It looks 16 pixels ahead along the heading, and on a stop it
// also clears the count so that QvAscTrackTick takes no further step.
int32_t QvAscFwdStopTest(QvBattleContext* ctx, int32_t t, int32_t rel, int32_t trace) {
  if (!ctx || !ctx->wram || t < 0 || t > 15) return 0;
  QvWram* w = ctx->wram;
  int32_t x = 0, y = 0;
  FwdPos(ctx, t, &x, &y);
  const char* why = nullptr;
  if (ctx->ascFwdEnded[t]) {
    why = "done";
  } else {
    const int32_t h = ctx->ascTrackHeading[t] & 0xFF;
    const int32_t nx = (x + QvBattleSignByte(QvBattleSinScale(h + 64, 16))) & 0xFF;
    const int32_t ny = (y + QvBattleSignByte(QvBattleSinScale(h, 16))) & 0xFF;
    // The high digits of y and x form the cell index: a point at x 48, y 63 in hex reads cell 64.
    // Either of the top two bits stops the move.
    const uint8_t cell = QvBattleRd8(w, 0x7BFD + uint32_t((ny & 0xF0) | (nx >> 4)));
    const int32_t c = ctx->ascTrackRole[t];
    if (cell & 0xC0) {
      why = "grid";
    } else if (ctx->ascFwdOp[t] == 0xA9) {
      int hit = 0;
      if (t < 8 && QvAscIsCmb(c)) {
        // Synced again because the sync in QvAscRun comes before the tracks, and tracks run since
        // then may have moved combatants.
        QvBattleMoveBasesSync(ctx);
        hit = QvBattleMoveBaseSet(ctx, c, nx, ny) != 0;
      }
      if (hit)
        why = "body";
      else if (--ctx->ascFwdCount[t] <= 0)
        why = "count";
    }
  }
  if (!why) return 1;
  ctx->ascFwdCount[t] = 0;
  if (trace) fprintf(stderr, "ascfwd f%d rel=%d t%d stop(%s) at=(%d,%d)\n", ctx->frame, rel, t, why, x, y);
  return 0;
}
