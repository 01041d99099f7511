// The plain-attack poses of the first two seats, drawn through the
// animation engine: the lead's (seat 0) from its attack pose index or the
// critical table, the ally's (character 1) from its attack trajectory.
#include <cstdint>

#include "base/env_switch.h"
#include "base/note.h"
#include "battle/battle_context.h"
#include "battle/battle_geometry.h"
#include "battle/battle_rom_tables.h"
#include "battle/battle_wram.h"
#include "battle/pose_ladders.h"
#include "battle_draw/animeng_pose.h"
#include "battle_draw/combatant_sprites.h"
#include "battle_draw/object_blits.h"
#include "data/table_registry.h"

namespace {

QvEnvSwitch g_pcTrace{"QV_ANIMENG_PCTRACE"};

constexpr int32_t kAllyAttackFrames = 79;  // qvYsoltAtkTraj's entries

// Which facing a pose row is taken at.
enum Facing { kOverride, kTarget, kMove, kSeat };
// The facing member indexes the facings array built in QvBattleLeadAttackPoseOf, so the order of
// the Facing values and of that array must stay the same.
struct RowCol {
  int32_t row, col, facing;
};

// The lead's pose rows by attack pose index 0-5.
const RowCol kLeadByIndex[6] = {{24, 0, kOverride},  {24, 1, kOverride}, {196, 0, kTarget},
                                {196, 1, kTarget},   {56, 1, kMove},     {56, 0, kMove}};

// The row of a critical pose code; 0 when the code is a pose itself.
int CritRow(int32_t code, RowCol* rc) {
  // The column comes from the code's distance to the first code of its group: 81 gives row 196,
  // column 81 - 80 = 1.
  if (code == 71 || code == 139) *rc = {56, code == 71 ? 0 : 1, kMove};
  else if (code >= 80 && code <= 82) *rc = {196, code - 80, kTarget};
  else if (code == 83 || code == 84) *rc = {200, code - 83, kTarget};
  else if (code == 198 || code == 199) *rc = {12, code == 198 ? 0 : 2, kSeat};
  else if (code == 213) *rc = {152, 0, kOverride};
  else return 0;
  return 1;
}

// The stance actor's offset of character row r: i16 x at +8, i16 y at +10
// (the row's first 8 bytes are its name).
void ActorOffset(int32_t r, int32_t* x, int32_t* y) {
  const uint8_t* a = qvBattleStanceActor + 16 * r;
  *x = int16_t(a[8] | a[9] << 8);
  *y = int16_t(a[10] | a[11] << 8);
}

// The 16 colours of row r of qvBattleAnimPal.
void AnimPal(int32_t r, uint16_t pal[16]) {
  for (int32_t i = 0; i < 16; i++) pal[i] = uint16_t(qvBattleAnimPal[32 * r + 2 * i] | qvBattleAnimPal[32 * r + 2 * i + 1] << 8);
}

// Seat s's home point from its seat record, tile x 16 + fine.
void SeatHome(const QvWram* src, int32_t s, int32_t* x, int32_t* y) {
  // Seat records are 5 bytes apart, so seat 1 starts at 0x29B5. Both tile bytes come before both
  // fine bytes: tile 10 with fine 8 gives 168.
  const uint32_t rec = uint32_t(0x29B0 + 5 * s);
  *x = QvBattleRd8(src, rec) * 16 + QvBattleRd8(src, rec + 2);
  *y = QvBattleRd8(src, rec + 1) * 16 + QvBattleRd8(src, rec + 3);
}

// Nothing is selected in pass 1; otherwise a negative current selects every combatant.
int32_t Selected(int32_t c) {
  const QvBattleDrawState* st = QvBattleDrawStateGet();
  return st->pass != 1 && (st->current < 0 || st->current == c);
}

}  // namespace

// Works out the foot first, since the target facing is measured from it, then the facings, then
// the pose they select. On -1 the foot outputs are left unwritten.
int32_t QvBattleLeadAttackPoseOf(const QvWram* w, const QvBattleContext* ctx, int32_t* footX, int32_t* footY) {
  const int32_t valid = QvBattleDrawCtxValid(ctx);
  const QvWram* src = valid ? ctx->wram : w;
  if (!ctx || !src) return -1;
  const int32_t crit = ctx->leadCritFlag != 0;
  const int32_t index = ctx->leadPose;
  // A critical attack takes its pose from elapsed time, so the pose index need not be in range for
  // it.
  if (!crit && (index < 0 || index > 5)) return -1;
  // 1. Foot.
  int32_t fx, fy;
  // These are entry 0 of the x and y position bytes by combatant; the enemies' entries, read below
  // at 0x1D0F and 0x1D26, start three further on.
  if (valid) {
    fx = QvBattleRd8(src, 0x1D0C);
    fy = QvBattleRd8(src, 0x1D23);
  } else {
    int32_t ax, ay;
    SeatHome(src, 0, &fx, &fy);
    ActorOffset(0, &ax, &ay);
    // Without a valid context the foot is rebuilt from the seat's home point, less the stance
    // actor's own offset.
    fx += -25 - ax + QV_ANIMENG_TAVIN_FOOT_X;
    fy += -36 - ay + QV_ANIMENG_TAVIN_FOOT_Y;
  }
  // 2. Facings: toward the target enemy's point (overridable), and along the move.
  int32_t tx = fx, ty = fy;
  const int32_t t = ctx->target;
  // Without an enemy target the aim point stays at the foot itself.
  if (t >= 3 && t <= 10) {
    const int32_t k = t - 3;
    // Enemy records are 12 bytes apart: target 4 reads from 0x29BF + 12 = 0x29CB.
    const uint32_t rec = uint32_t(0x29BF + 12 * k);
    const int32_t hx = QvBattleRd8(src, rec) * 16 + QvBattleRd8(src, rec + 2);
    const int32_t hy = QvBattleRd8(src, rec + 1) * 16 + QvBattleRd8(src, rec + 3);
    tx = hx - 16;
    ty = hy - 28;
    // The training enemy's aim point lies further up and left, 32 and 48 pixels from its home in
    // all.
    if (QvBattleRd8(src, rec + 5) == 146) tx -= 16, ty -= 20;
    // Adding the position less the home moves the aim point along with the enemy: home x 100 and
    // position 120 turn 84 into 104, which is 120 - 16.
    if (!valid || ctx->cmbPlaced) {
      tx += QvBattleRd8(src, uint32_t(0x1D0F + k)) - hx;
      ty += QvBattleRd8(src, uint32_t(0x1D26 + k)) - hy;
    }
  }
  int32_t target = QvBattleFacingFromPoints(fx, fy, tx, ty);
  // The override replaces the facing for both kOverride and kTarget rows, as both entries of
  // facings hold target.
  if (ctx->leadFaceOverride >= 0) target = ctx->leadFaceOverride;
  const int32_t* from = ctx->leadMoveFrom;
  const int32_t* to = ctx->leadMoveTo;
  // Equal end points give no direction, so facing 1 is used.
  const int32_t move = from[0] == to[0] && from[1] == to[1] ? 1 : QvBattleFacingFromPoints(from[0], from[1], to[0], to[1]);
  const int32_t facings[4] = {target, target, move, QvBattlePcFacing(src, ctx, 0)};
  // 3. Pose.
  int32_t pose;
  if (crit) {
    pose = QvBattlePcCritCode(ctx->frame - ctx->actionStart, ctx->leadCritArg[0], ctx->leadCritArg[1]);
    RowCol rc;
    if (CritRow(pose, &rc)) {
      const int32_t p = QvBattleRomPcPoseByte(0, rc.row, rc.col, facings[rc.facing]);
      // When the ROM gives no pose for the row, the code itself stays as the pose number.
      if (p >= 0) pose = p;
    }
  } else {
    const int32_t i = index;
    const RowCol& rc = kLeadByIndex[i];
    pose = -1;
    // A ladder window replaces the row and column of kLeadByIndex but keeps its facing kind. An
    // entry without a pose falls back to entry 0 of the same window.
    if (ctx->leadLadderWindow >= 0) {
      pose = QvBattleRomPcPoseByte(0, ctx->leadLadderWindow, ctx->leadLadderEntry, facings[rc.facing]);
      if (pose < 0) pose = QvBattleRomPcPoseByte(0, ctx->leadLadderWindow, 0, facings[rc.facing]);
    } else {
      pose = QvBattleRomPcPoseByte(0, rc.row, rc.col, facings[rc.facing]);
    }
    // Last resort when the ROM gave nothing; i was checked to be 0-5 at the top.
    if (pose < 0) pose = qvAnimengTavinAtkByPose[i];
  }
  // 4. Trace.
  if (QvEnvOn(&g_pcTrace))
    QvNote("pcatk f%d pose=%d idx=0x%02X foot=(%d,%d) arr=(%d,%d) fac(a%d,s%d,r%d)%s\n", ctx->frame, index, pose & 0xFF,
           fx, fy, tx, ty, target, move, ctx->leadFaceOverride, crit ? " CRIT" : "");
  *footX = fx;
  *footY = fy;
  return pose;
}

void QvBattleDrawLeadAttackPose(uint8_t* frame, const QvWram* w, const QvBattleContext* ctx) {
  if (!frame || !Selected(0)) return;
  int32_t x = 0, y = 0;
  const int32_t pose = QvBattleLeadAttackPoseOf(w, ctx, &x, &y);
  if (pose < 0) return;
  uint16_t pal[16];
  AnimPal(5, pal);
  QvBattleAnimengPoseDraw(frame, 0, pose, x, y, pal);
}

int32_t QvBattleAllyAttackPoseOf(const QvWram* w, const QvBattleContext* ctx, int32_t* footX, int32_t* footY) {
  const int32_t valid = QvBattleDrawCtxValid(ctx);
  const QvWram* src = valid ? ctx->wram : w;
  if (!ctx || !src) return -1;
  const int32_t seat = ctx->actor;
  // Only a live plain attack passes: techs, items, status actions and counters are refused, as is
  // an actor outside the three seats.
  if (!ctx->actionLive || ctx->ascArmed || ctx->actionIsTech || ctx->actionTechId > 0 || ctx->actionItemId > 0 ||
      ctx->statusAction || ctx->counterAction || seat < 0 || seat > 2)
    return -1;
  // Character 1 may sit in any of the three seats, so the seat's member byte decides: its low
  // three bits are the character, and bit 7 rules the seat out.
  const uint8_t member = QvBattleRd8(src, uint32_t(0x2980 + seat));
  if ((member & 0x80) || (member & 7) != 1) return -1;
  int32_t af = ctx->frame - ctx->actionStart;
  // Frames before the start use the first entry, and frames past the end hold the last, 78.
  af = af < 0 ? 0 : af > kAllyAttackFrames - 1 ? kAllyAttackFrames - 1 : af;
  const uint8_t* e = qvYsoltAtkTraj + 4 * af;
  // The entry's last byte counts poses from 1, so 0 becomes -1 and means no pose. Bytes 0 and 2
  // are the signed x and y steps away from home.
  const int32_t n = e[3] - 1;
  if (n < 0 || n > 3) return -1;
  int32_t fx, fy, ax, ay;
  SeatHome(src, seat, &fx, &fy);
  ActorOffset(1, &ax, &ay);
  fx += -12 - ax + QV_ANIMENG_YSOLT_FOOT_X + QvBattleSignByte(e[0]);
  fy += -48 - ay + QV_ANIMENG_YSOLT_FOOT_Y + QvBattleSignByte(e[2]);
  const int32_t facing = QvBattlePcFacing(src, ctx, seat);
  int32_t pose;
  // Value 3 takes the rows QvBattleAnimengCheck tests as melee, chosen by frame; other values take
  // its bow rows, chosen by n.
  if (QvBattleRd8(src, 0x9877) == 3) {
    if (af > 76 || af < 24) {
      pose = QvBattlePcPoseCell(1, facing);
    } else {
      // The latest start is tested first, so each row holds until the next begins: frame 45 is
      // past 42 but not 52 and gives row 201.
      const int32_t row = af >= 72 ? 56 : af >= 52 ? 202 : af >= 42 ? 201 : af >= 27 ? 42 : 24;
      pose = QvBattleRomPcPoseByte(1, row, 0, facing);
    }
  } else {
    // n 0-2 gives rows 196-198 and n 3 gives row 12; the pack's table stands in when the ROM has
    // no pose.
    pose = QvBattleRomPcPoseByte(1, n < 3 ? 196 + n : 12, 0, facing);
    if (pose < 0) pose = qvAnimengYsoltAtkByPose[n];
  }
  *footX = fx;
  *footY = fy;
  return pose;
}

void QvBattleDrawAllyAttackPose(uint8_t* frame, const QvWram* w, const QvBattleContext* ctx) {
  if (!frame || !Selected(1)) return;
  int32_t x = 0, y = 0;
  const int32_t pose = QvBattleAllyAttackPoseOf(w, ctx, &x, &y);
  if (pose < 0) return;
  uint16_t pal[16];
  AnimPal(6, pal);
  // The foot already contains the trajectory's step, so the pose is drawn there without further
  // movement.
  QvBattleAnimengPoseDraw(frame, 1, pose, x, y, pal);
}

void QvBattleAttackPosesTestReset() { QvEnvForget(&g_pcTrace); }
