// The animation-script ops that move: poses, speeds, slides and hops, homing,
// route walks, placing, forward moves, orbits, hop-slides, move waits,
// shakes and afterimages. The table is here with the poses, speeds, places,
// hop offsets, shakes and afterimages; the slides and the orbits have their
// own files.
#include "battle/asc_ops_motion.h"

#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "battle/asc_flash.h"
#include "battle/asc_latches.h"
#include "battle/asc_movers.h"
#include "battle/asc_targets.h"
#include "battle/battle_geometry.h"
#include "battle/battle_rom_tables.h"
#include "battle/battle_wram.h"
#include "data/table_registry.h"

// The speed presets of ops 08-0F, indexed by the op byte.
static constexpr int32_t kSpeedPresets = 0x0CF4B4;
static constexpr int32_t kRatePresets = 0x0CF5B4;

uint8_t QvAscRomByteOr0(int32_t off) {
  QvBattleRomView v;
  if (!QvBattleRomViewGet(&v) || !QvBattleRomHolds(v, off, 1)) return 0;
  return QvBattleRomAt8(v, off);
}

void QvAscObjLow(const QvBattleContext* ctx, int32_t k, int32_t* x, int32_t* y) {
  *x = QvBattleRd8(ctx->wram, 0xA240 + 2u * uint32_t(k));
  *y = QvBattleRd8(ctx->wram, 0xA250 + 2u * uint32_t(k));
}

uint8_t QvAscFaceOf(int32_t bearing) { return qvBattleFaceTab[bearing & 0xFF]; }

namespace {

// 02: play an animation in a loop.
int32_t OpPoseLoop(QvBattleContext* ctx, QvAscOp* op) {
  if (op->t >= 8) {
    QvAscObjAnimArm(ctx, op->t - 8, op->a1, 2);
    op->chain = 1;
    return kQvAscAdvance;
  }
  // Track 4 plays on the combatants of tracks 4-15, not only on its list.
  int32_t cmbs[12];
  const int32_t n = op->t == 4 ? QvAscFlashCmbs(ctx, 4, cmbs) : QvAscTrackCmbList(ctx, op->t, cmbs);
  for (int32_t i = 0; i < n; i++) QvAscPoseArm(ctx, cmbs[i], op->a1, 2);
  return kQvAscAdvance;
}

// 03-06, 26: play an animation once and hold until it has run. 04-06 show
// its first frame and stop, 26 its frame n - 1.
int32_t OpPosePlay(QvBattleContext* ctx, QvAscOp* op) {
  QvWram* w = ctx->wram;
  const int32_t t = op->t, anim = op->a1;
  const int32_t start = op->op == 0x26 ? op->a2 : 1;
  if (t >= 8) {
    const uint32_t flag = op->op == 0x03 ? 0xA1B8 + uint32_t(t) : 0xA1C0 + uint32_t(t);
    if (!QvBattleRd8(w, flag)) {
      QvBattleWr8(w, flag, uint8_t(start));
      QvAscObjAnimArm(ctx, t - 8, anim, op->op == 0x26 ? 2 : 1);
      if (op->op == 0x03) QvBattleWr8(w, 0xA1D0 + uint32_t(t), uint8_t(QvBattleRd8(w, 0xA1D0 + uint32_t(t)) + 1));
      return kQvAscHold;
    }
    if (QvBattleRd8(w, 0xA1A0 + uint32_t(t))) return kQvAscHold;
    QvBattleWr8(w, flag, 0);
    return kQvAscAdvance;
  }
  const int32_t c = ctx->ascTrackRole[t];
  if (!QvAscIsCmb(c)) return kQvAscAdvance;
  int32_t& flag = op->op == 0x03 ? ctx->ascPosePlay3[c] : ctx->ascPoseHold[c];
  int32_t cmbs[12];
  const int32_t n = QvAscTrackCmbList(ctx, t, cmbs);
  if (!flag) {
    flag = start;
    for (int32_t i = 0; i < n; i++) QvAscPoseArm(ctx, cmbs[i], anim, 1);
    return kQvAscHold;
  }
  int busy = ctx->ascPoseMode[c] != 0;
  if (t == 4 && (op->op == 0x03 || op->op == 0x26))
    for (int32_t i = 0; i < n; i++) busy |= ctx->ascPoseMode[cmbs[i]] != 0;
  if (busy) return kQvAscHold;
  flag = 0;
  return kQvAscAdvance;
}

// A combatant's own speed and rate: 2 and 1 for a party seat, else its
// movement phase step and cadence.
void CmbSpeed(const QvWram* w, int32_t c, int32_t* speed, int32_t* rate) {
  *speed = c <= 2 ? 2 : QvBattleRd8(w, 0x98BF + uint32_t(c));
  *rate = c <= 2 ? 1 : QvBattleRd8(w, 0x973F + uint32_t(c));
}

// 07: the track moves at its combatant's speed.
int32_t OpSpeedFromCmb(QvBattleContext* ctx, QvAscOp* op) {
  QvWram* w = ctx->wram;
  const int32_t t = op->t;
  if (t >= 8) return kQvAscAdvance;
  int32_t speed = 0, rate = 0;
  if (QvAscIsCmb(ctx->ascTrackRole[t])) {
    CmbSpeed(w, ctx->ascTrackRole[t], &speed, &rate);
    ctx->ascTrackSpeed[t] = speed;
    ctx->ascTrackRate[t] = rate;
  }
  int32_t cmbs[12];
  const int32_t n = QvAscTrackCmbList(ctx, t, cmbs);
  for (int32_t i = 0; i < n; i++) {
    CmbSpeed(w, cmbs[i], &speed, &rate);
    QvBattleWr8(w, 0xA324 + uint32_t(cmbs[i]), uint8_t(speed));
    QvBattleWr8(w, 0xA2FE + uint32_t(cmbs[i]), uint8_t(rate));
  }
  return kQvAscAdvance;
}

// 08-0F: a preset speed and rate from the ROM.
int32_t OpSpeedPreset(QvBattleContext* ctx, QvAscOp* op) {
  QvWram* w = ctx->wram;
  const int32_t t = op->t;
  QvBattleRomView v;
  const int rom = QvBattleRomViewGet(&v);
  const int32_t at = op->op & 0xFF;
  // As read: 1 only past the image; a 0 stays for the movers.
  const int32_t speed = rom && QvBattleRomHolds(v, kSpeedPresets + at, 1) ? QvBattleRomAt8(v, kSpeedPresets + at) : 1;
  const int32_t rate = rom && QvBattleRomHolds(v, kRatePresets + at, 1) ? QvBattleRomAt8(v, kRatePresets + at) : 1;
  ctx->ascTrackSpeed[t] = speed ? speed : 1;
  ctx->ascTrackRate[t] = rate ? rate : 1;
  if (t >= 8) {
    QvBattleWr8(w, 0xA32F + uint32_t(t - 8), uint8_t(speed));
    QvBattleWr8(w, 0xA309 + uint32_t(t - 8), uint8_t(rate));
    return kQvAscAdvance;
  }
  int32_t cmbs[12];
  const int32_t n = QvAscTrackCmbList(ctx, t, cmbs);
  for (int32_t i = 0; i < n; i++) {
    QvBattleWr8(w, 0xA324 + uint32_t(cmbs[i]), uint8_t(speed));
    QvBattleWr8(w, 0xA2FE + uint32_t(cmbs[i]), uint8_t(rate));
  }
  return kQvAscAdvance;
}

// 19-1B: place the track at a point.
int32_t OpPlace(QvBattleContext* ctx, QvAscOp* op) {
  QvWram* w = ctx->wram;
  const int32_t t = op->t;
  int32_t x = op->a1, y = op->a2;
  if (op->op != 0x1A) op->chain = 0;
  if (op->op == 0x1A) {
    x = QvBattleRd8(w, 0x5D9E);
    y = QvBattleRd8(w, 0x5D9F);
  } else if (op->op == 0x1B && !QvAscTargetResolve(ctx, t, op->a1, &x, &y)) {
    return kQvAscAdvance;
  }
  if (t == 4) {
    QvAscListPlace(ctx, x, y);
    return kQvAscAdvance;
  }
  if (t >= 8)
    QvAscLatchObjPos(ctx, t);
  else
    QvAscLatchCmbPos(ctx, ctx->ascTrackRole[t]);
  QvAscTrackPosSet(ctx, t, x, y);
  if (t >= 8) {
    QvBattleWr8(w, 0xA241 + 2u * uint32_t(t - 8), 0);
    QvBattleWr8(w, 0xA251 + 2u * uint32_t(t - 8), 0);
  }
  return kQvAscAdvance;
}

// 2B: the track's combatants lose their display offsets.
int32_t OpHopClear(QvBattleContext* ctx, QvAscOp* op) {
  int32_t cmbs[12];
  const int32_t n = QvAscTrackCmbList(ctx, op->t, cmbs);
  for (int32_t i = 0; i < n; i++) {
    const int32_t c = cmbs[i];
    QvAscLatchHop(ctx, c);
    QvBattleWr8(ctx->wram, 0xA4A4 + uint32_t(c), 0);
    QvBattleWr8(ctx->wram, 0xA4AF + uint32_t(c), 0);
    ctx->ascCmbHop[c] = 0;
  }
  return kQvAscAdvance;
}

// C4, C5: walk the hop offset by d toward x (C5: toward 0), a step a frame.
int32_t OpHopWalk(QvBattleContext* ctx, QvAscOp* op) {
  QvWram* w = ctx->wram;
  const int32_t goal = op->op == 0xC4 ? op->a1 : 0;
  const int32_t d = op->op == 0xC4 ? op->a2 : op->a1;
  op->chain = 0;
  int32_t cmbs[12];
  const int32_t n = QvAscTrackCmbList(ctx, op->t, cmbs);
  if (!n) return kQvAscAdvance;
  for (int32_t i = 0; i < n; i++) {
    const uint32_t c = uint32_t(cmbs[i]);
    const uint8_t v = QvBattleRd8(w, 0xA4AF + c);
    if (v == goal) return kQvAscAdvance;
    QvAscLatchHop(ctx, cmbs[i]);
    const uint8_t next = uint8_t(v + d);
    QvBattleWr8(w, 0xA4AF + c, next);
    ctx->ascCmbHop[c] = QvBattleSignByte(next);
  }
  return kQvAscHold;
}

// D8: shake the track's combatants (mover mode 6).
int32_t OpShake(QvBattleContext* ctx, QvAscOp* op) {
  QvWram* w = ctx->wram;
  op->chain = 0;
  int32_t cmbs[12];
  const int32_t n = QvAscTrackCmbList(ctx, op->t, cmbs);
  for (int32_t i = 0; i < n; i++) {
    const uint32_t c = uint32_t(cmbs[i]);
    QvBattleWr8(w, 0xAB1E + c, uint8_t(op->a1));
    QvBattleWr8(w, 0xAB34 + c, uint8_t(op->a2));
    QvBattleWr8(w, 0xAB13 + c, uint8_t(op->a3 + 1));
    QvBattleWr8(w, 0xAB29 + c, 1);
    QvBattleWr8(w, 0xAB3F + c, 1);
    QvBattleWr8(w, 0xA2FE + c, 1);
    QvBattleWr8(w, 0xA2EB + c, 1);
    QvBattleWr8(w, 0xA86D + c, 6);
    QvBattleWr8(w, 0xA337 + c, 1);
  }
  return kQvAscAdvance;
}

// A4, A5: afterimages on (A4, with its record and draw periods) or off.
int32_t OpAfterimage(QvBattleContext* ctx, QvAscOp* op) {
  QvWram* w = ctx->wram;
  const int32_t t = op->t;
  if (op->op == 0xA4) {
    QvBattleWr8(w, 0x0080, uint8_t(op->a1));
    QvBattleWr8(w, 0x0081, uint8_t(op->a2));
  }
  // Tracks 4-7 take the combatants of tracks 4-15 whatever the track.
  int32_t cmbs[12];
  const int32_t n = t < 4 ? QvAscFlashCmbs(ctx, t, cmbs) : t < 8 ? QvAscFlashCmbs(ctx, 4, cmbs) : 0;
  const uint8_t rec = QvBattleRd8(w, 0x0080), draw = QvBattleRd8(w, 0x0081);
  for (int32_t i = 0; i < n; i++) {
    const uint32_t c = uint32_t(cmbs[i]);
    const uint8_t x = QvBattleRd8(w, 0x1D0C + c), y = QvBattleRd8(w, 0x1D23 + c);
    QvBattleWr8(w, 0xAB67 + c, rec);
    QvBattleWr8(w, 0xAB7D + c, draw);
    for (uint32_t ring : {0xAB93u, 0xABA9u, 0xABBFu, 0xABD5u}) QvBattleWr8(w, ring + c, x);
    for (uint32_t ring : {0xAB9Eu, 0xABB4u, 0xABCAu, 0xABE0u}) QvBattleWr8(w, ring + c, y);
    QvBattleWr8(w, 0xAB72 + c, 1);
    QvBattleWr8(w, 0xAB88 + c, 1);
    QvBattleWr8(w, 0xA192 + c, op->op == 0xA4 ? 3 : 0);
  }
  // Looked up at each print: the line shows whenever the variable exists.
  if (getenv("QV_BATTLE_TRACE"))
    fprintf(stderr, "asc f%d rel=%d t%d %s afterimage rec=%d draw=%d n=%d\n", ctx->frame, op->rel, t,
            op->op == 0xA4 ? "A4" : "A5", rec, draw, n);
  return kQvAscAdvance;
}

}  // namespace

// One row a family: the first and last op byte it serves.
// clang-format off
const QvAscOpRow kQvAscMotionOps[] = {
    {0x02, 0x02, OpPoseLoop},
    {0x03, 0x06, OpPosePlay},
    {0x07, 0x07, OpSpeedFromCmb},
    {0x08, 0x0F, OpSpeedPreset},
    {0x10, 0x12, QvAscOpSlide},
    {0x15, 0x15, QvAscOpHoming},
    {0x16, 0x18, QvAscOpWalk},
    {0x19, 0x1B, OpPlace},
    {0x26, 0x26, OpPosePlay},
    {0x2B, 0x2B, OpHopClear},
    {0x98, 0x9D, QvAscOpSlide},
    {0xA2, 0xA2, QvAscOpForward},
    {0xA4, 0xA5, OpAfterimage},
    {0xA8, 0xA9, QvAscOpForward},
    {0xC0, 0xC3, QvAscOpOrbit},
    {0xC4, 0xC5, OpHopWalk},
    {0xD2, 0xD2, QvAscOpHopSlide},
    {0xD3, 0xD3, QvAscOpSlideMid},
    {0xD4, 0xD6, QvAscOpMoveWait},
    {0xD7, 0xD7, QvAscOpStoreAlong},
    {0xD8, 0xD8, OpShake},
    {0, 0, nullptr},
};
// clang-format on
