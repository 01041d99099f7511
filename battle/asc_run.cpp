/*
 * Interprets one frame of battle animation byte code held in the ROM image, for sixteen tracks
 * that keep their instruction pointers and wait states in the battle context. The frame services
 * run first and step the slides and forward moves, so the tracks, run in ascending order, see the
 * result. TrackStep decides whether a track may run ops this frame, and TrackOps decodes and
 * executes them. Attached objects and screen records are placed afterwards, from the positions the
 * tracks left. Once no track that can run is left, the script is disarmed and later calls return
 * at once until it is armed again.
 */
#include "battle/asc_run.h"

#include <cstdio>
#include <cstdlib>

#include "base/env_switch.h"
#include "battle/asc_latches.h"
#include "battle/asc_movers.h"
#include "battle/asc_op_table.h"
#include "battle/asc_ops.h"
#include "battle/asc_targets.h"
#include "battle/battle_wram.h"
#include "battle/combatant_movement.h"
#include "data/rom_image.h"
#include "data/rom_view.h"

namespace {

QvEnvSwitch g_trace{"QV_BATTLE_ASCTRACE"};
QvEnvSwitch g_ipTrace{"QV_BATTLE_ASCIP"};
// One record serves all contexts and each run overwrites it, so a reader has to compare ctx and
// frame before using the positions.
QvAscFrameStart g_frameStart{};

// The once-an-action lines.
constexpr int32_t kOnceNoList = 1, kOnceWaits = 2, kOnceEndWaits = 4;

struct Rom {
  const uint8_t* bytes;
  int32_t len;
};

// The offset is 64 bits wide so that ip + 1 cannot overflow, even for an ip of 2147483647.
int Inside(const Rom& r, int64_t off) { return off >= 0 && off < r.len; }

uint8_t ShowDamage(const QvBattleContext* ctx) { return QvBattleRd8(ctx->wram, 0xA3D1); }

// The op loop of one track: ops run until one does not chain, holds or
// waits, or 64 have run in this frame.
void TrackOps(QvBattleContext* ctx, const Rom& rom, int32_t t, int32_t rel, int trace) {
  for (int32_t ran = 0; ran < kQvAscChainMax;) {
    const int32_t ip = ctx->ascTrackIp[t];
    // The op and the byte after it must both lie in the image. An ip of -1 would pass the first
    // test, since its next byte is offset 0, hence the separate test for a negative ip. Ending
    // here leaves ascStopFlag alone, unlike an unknown op.
    if (!Inside(rom, int64_t(ip) + 1) || ip < 0) {
      ctx->ascTrackRunning[t] = 0;
      return;
    }
    const uint8_t op = QvRomByte(rom.bytes, rom.len, ip);
    const int32_t kind = QvAscOpKind(rom.bytes, rom.len, op);
    if (kind == kQvAscOpActionEnd) {
      const uint8_t shown = ShowDamage(ctx);
      // The ip stays on the end op, so the op is tried again on later frames until $A3D1 reads 0.
      if (shown) {
        if (!(ctx->ascTraceOnce & kOnceEndWaits) && trace)
          fprintf(stderr, "asc f%d rel=%d t%d end-action waits (ShowDamage $A3D1=%d)\n", ctx->frame, rel, t, shown);
        ctx->ascTraceOnce |= kOnceEndWaits;
        return;
      }
      ctx->ascTrackRunning[t] = 0;
      QvBattleWr8(ctx->wram, 0x9876, uint8_t(QvBattleRd8(ctx->wram, 0x9876) + 1));
      // The first end wins: once scriptEndRel is above 0, a later action end leaves it as it is.
      if ((ctx->actionBare || ctx->scriptArmed) && ctx->scriptEndRel <= 0) ctx->scriptEndRel = rel;
      if (trace) fprintf(stderr, "asc f%d rel=%d t%d %s\n", ctx->frame, rel, t, "end-action");
      return;
    }
    if (kind == kQvAscOpTrackEnd) {
      ctx->ascTrackRunning[t] = 0;
      if (trace) fprintf(stderr, "asc f%d rel=%d t%d %s\n", ctx->frame, rel, t, "track-end");
      return;
    }
    const int32_t length = op == 0x1F ? 1 : QvAscOpLengthAt(rom.bytes, rom.len, ip);
    // A length of 0 would run the same op for ever: no length either.
    if (length < 1) {
      ctx->ascTrackRunning[t] = 0;
      ctx->ascStopFlag = 1;
      fprintf(stderr, "asc f%d rel=%d t%d STOP unknown op %02X\n", ctx->frame, rel, t, op);
      return;
    }
    QvAscOp o{};
    o.t = t;
    o.rel = rel;
    o.op = op;
    o.length = length;
    o.ip = ip;
    o.a1 = length >= 2 ? QvRomByte(rom.bytes, rom.len, ip + 1) : 0;
    o.a2 = length >= 3 ? QvRomByte(rom.bytes, rom.len, ip + 2) : 0;
    // Read whatever the length, so it is an operand only when length is 4 or more; for a shorter
    // op it is a byte beyond the op.
    o.a3 = QvRomByte(rom.bytes, rom.len, ip + 3);
    o.chain = QvAscOpChains(rom.bytes, rom.len, op);
    o.trace = trace;
    const int32_t outcome = QvAscOpExec(ctx, &o);
    ran++;
    if (!ctx->ascTrackRunning[t]) return;
    // A held op keeps its ip and executes again the next time the track runs.
    if (outcome == kQvAscHold) return;
    // The ip stays on the moving op and its length is put aside; TrackStep adds that length once
    // QvAscTrackTick has marked the move done.
    if (outcome == kQvAscMoveWait) {
      ctx->ascTrackMoveWait[t] = 1;
      ctx->ascTrackPendLen[t] = length;
      return;
    }
    // After a jump the track's ip is taken as already set, so adding the length would land past
    // the target.
    if (outcome != kQvAscJump) ctx->ascTrackIp[t] = ip + length;
    if (!o.chain) return;
  }
}

// One track's frame.
void TrackStep(QvBattleContext* ctx, const Rom& rom, int32_t t, int32_t rel, int trace) {
  if (!ctx->ascTrackRunning[t] || (t >= 5 && t <= 7)) return;
  if (t == 4 && ctx->ascTrackRole[4] < 0) {
    if (!(ctx->ascTraceOnce & kOnceNoList) && trace)
      fprintf(stderr, "asc f%d rel=%d t4 not run (no $A018 list)\n", ctx->frame, rel);
    ctx->ascTraceOnce |= kOnceNoList;
    return;
  }
  if (t >= 8 && ShowDamage(ctx)) {
    if (!(ctx->ascTraceOnce & kOnceWaits) && trace)
      fprintf(stderr, "asc f%d rel=%d t%d waits (ShowDamage $A3D1=%d)\n", ctx->frame, rel, t, ShowDamage(ctx));
    ctx->ascTraceOnce |= kOnceWaits;
    return;
  }
  // A wait of 2 costs two frames: 2 to 1, 1 to 0, and ops run on the third.
  if (ctx->ascTrackWait[t] > 0) {
    ctx->ascTrackWait[t]--;
    return;
  }
  // A foreground slide blocks the ops, also on the frame of its last step, because ascTrackStepped
  // is still set then. A background slide lets ops run while it moves, and its flag is dropped
  // here once no steps are left.
  if (!ctx->ascBgSlide[t]) {
    if (ctx->ascTrackMoveWait[t] || ctx->ascTrackSlideLeft[t] > 0 || ctx->ascTrackStepped[t]) {
      if (ctx->ascTrackHopKind[t] >= 0) ctx->ascHopKindDefault = ctx->ascTrackHopKind[t];
      if (ctx->ascTrackMoveWait[t] && ctx->ascTrackMoveDone[t]) {
        ctx->ascTrackMoveWait[t] = 0;
        ctx->ascTrackIp[t] += ctx->ascTrackPendLen[t];
        ctx->ascTrackPendLen[t] = 0;
      }
      return;
    }
  } else if (ctx->ascTrackSlideLeft[t] <= 0) {
    ctx->ascBgSlide[t] = 0;
  }
  if (ctx->ascFwdActive[t]) {
    // Op A8 goes on until FwdStep marks the move ended; other forward ops also ask the stop test,
    // which can end them earlier. Clearing the count below keeps QvAscTrackTick from stepping the
    // finished move again.
    const int goOn = ctx->ascFwdOp[t] == 0xA8 ? !ctx->ascFwdEnded[t] : QvAscFwdStopTest(ctx, t, rel, trace) != 0;
    if (goOn) return;
    ctx->ascFwdCount[t] = 0;
    ctx->ascFwdActive[t] = 0;
    if (t >= 8) QvBattleWr8(ctx->wram, 0xA33A + uint32_t(t), 0);
    ctx->ascTrackIp[t] += ctx->ascTrackPendLen[t];
    ctx->ascTrackPendLen[t] = 0;
    return;
  }
  TrackOps(ctx, rom, t, rel, trace);
}

// The objects' positions for the frame's picture: an object attached to a
// latched object follows its latched position, and the screen records take
// each object's latched or live position.
void ObjectsPlace(QvBattleContext* ctx, const uint8_t attach[8]) {
  QvWram* w = ctx->wram;
  if (QvAscObjLatchAny(ctx)) {
    for (int32_t k = 7; k >= 0; k--) {
      const int32_t j = attach[k] - 0x40;
      int32_t x = 0, y = 0;
      if (j < 0 || j > 7 || !QvAscLatchedObj(ctx, j, &x, &y)) continue;
      QvBattleWr16(w, 0xA240 + 2u * uint32_t(k), uint16_t(x));
      QvBattleWr16(w, 0xA250 + 2u * uint32_t(k), uint16_t(y));
      ctx->ascTrackX[8 + k] = x & 0xFF;
      ctx->ascTrackY[8 + k] = y & 0xFF;
      ctx->ascLatchObjMask = uint8_t(ctx->ascLatchObjMask | 1u << k);
      ctx->ascLatchObjX[k] = uint16_t(x);
      ctx->ascLatchObjY[k] = uint16_t(y);
    }
  }
  // While snapHeld is set the screen records keep their earlier positions, though the attached
  // objects above are still moved.
  if (!ctx->snapHeld) {
    for (int32_t k = 0; k < 8; k++) {
      int32_t x = QvBattleRd16(w, 0xA240 + 2u * uint32_t(k)), y = QvBattleRd16(w, 0xA250 + 2u * uint32_t(k));
      QvAscLatchedObj(ctx, k, &x, &y);
      QvBattleFxObjLatch& r = ctx->latch.fxObj[k];
      r.x = int16_t(x + r.offX);
      r.y = int16_t(y + r.offY);
    }
  }
  // Cleared last, since both loops above still look up the latched positions.
  QvAscLatchObjClear(ctx);
}

void IpTrace(QvBattleContext* ctx, int32_t rel, const int32_t before[16]) {
  for (int32_t t = 0; t < 16; t++)
    if (ctx->ascTrackIp[t] != before[t])
      fprintf(stderr, "ascip f%d rel=%d t%d %04X\n", ctx->frame, rel, t, ctx->ascTrackIp[t] & 0xFFFF);
  for (int32_t t = 0; t < 4; t++) {
    const int32_t c = ctx->ascTrackRole[t];
    if (c < 0 || c > 10) continue;
    const int32_t x = QvBattleRd8(ctx->wram, 0x1D0C + uint32_t(c)), y = QvBattleRd8(ctx->wram, 0x1D23 + uint32_t(c));
    if (x * 256 + y == ctx->ascFootSeen[c]) continue;
    fprintf(stderr, "ascfoot f%d rel=%d cmb%d (%d,%d)\n", ctx->frame, rel, c, x, y);
    ctx->ascFootSeen[c] = x * 256 + y;
  }
}

// Skips the same tracks that TrackStep refuses to run. Counting tracks 5-7, or track 4 without a
// list, would keep a script armed that can make no more progress.
int Alive(const QvBattleContext* ctx) {
  for (int32_t t = 0; t < 16; t++) {
    if (!ctx->ascTrackRunning[t] || (t >= 5 && t <= 7)) continue;
    if (t == 4 && ctx->ascTrackRole[4] < 0) continue;
    return 1;
  }
  return 0;
}

}  // namespace

const QvAscFrameStart* QvAscFrameStartGet() { return &g_frameStart; }

void QvAscRunTraceTestReset() {
  QvEnvForget(&g_trace);
  QvEnvForget(&g_ipTrace);
}

void QvAscRun(QvBattleContext* ctx, int32_t rel) {
  if (!ctx || !ctx->wram || !ctx->ascArmed) return;
  Rom rom{};
  rom.bytes = QvRomImageGet(&rom.len);
  if (!rom.bytes) return;
  QvWram* w = ctx->wram;
  const int trace = QvEnvOn(&g_trace), ipTrace = QvEnvOn(&g_ipTrace);
  int32_t ipBefore[16];
  for (int32_t t = 0; t < 16; t++) ipBefore[t] = ctx->ascTrackIp[t];
  uint8_t attach[8];
  // Copied before the services and tracks run, so both placement steps at the end use the
  // attachments the frame began with.
  for (uint32_t k = 0; k < 8; k++) attach[k] = QvBattleRd8(w, 0xA437 + k);

  QvAscObjMoverTick(ctx);
  QvAscTrackTick(ctx, rel, trace);
  QvAscAfterimageTick(ctx);
  ctx->ascHopKindDefault = 6;
  QvAscPoseTick(ctx);
  QvAscObjAnimTick(ctx);
  QvAscPalCycleTick(ctx);

  // The bound points follow their target codes.
  for (uint32_t k = 0; k < 6; k++) {
    const uint8_t code = QvBattleRd8(w, 0xA4E8 + k);
    int32_t x = 0, y = 0;
    // Codes are stored one higher than the target code, leaving 0 for unbound: a byte of 1
    // resolves target 0. The six points land in script variables 32-43, and a target that fails to
    // resolve leaves its old point there.
    if (code && QvAscTargetResolve(ctx, -1, code - 1, &x, &y)) {
      QvBattleWr8(w, 0x5DA0 + 2 * k, uint8_t(x));
      QvBattleWr8(w, 0x5DA1 + 2 * k, uint8_t(y));
    }
  }

  QvBattleMoveBasesSync(ctx);
  g_frameStart.ctx = ctx;
  g_frameStart.frame = ctx->frame;
  for (uint32_t c = 0; c < 11; c++) {
    g_frameStart.x[c] = QvBattleRd8(w, 0x1D0C + c);
    g_frameStart.y[c] = QvBattleRd8(w, 0x1D23 + c);
  }

  for (int32_t t = 0; t < 16; t++) TrackStep(ctx, rom, t, rel, trace);

  QvBattleAttachedPlace(ctx);
  QvAscObjAttach(ctx, attach);
  if (!ctx->snapHeld) QvAscTrailStep(ctx);
  ObjectsPlace(ctx, attach);
  if (ipTrace) IpTrace(ctx, rel, ipBefore);

  if (!Alive(ctx)) {
    // Looked up at each print: the line shows whenever the variable exists.
    if (getenv("QV_BATTLE_ASCTRACE")) fprintf(stderr, "asc off f%d rel=%d (every track ended)\n", ctx->frame, rel);
    // ascStopFlag is not cleared here, so QvAscStalled still reports a script that ended on an
    // unknown op.
    ctx->ascArmed = 0;
    for (int32_t& p : ctx->ascPoseShown) p = -1;
  }
  QvAscOrbitTrace(ctx);
  QvAscM4Trace(ctx);
}

int32_t QvAscStalled(const QvBattleContext* ctx) { return ctx && ctx->ascStopFlag ? 1 : 0; }
