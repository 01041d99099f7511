// The lead's own pose rule for its plain attack, driven by the action's
// frame counter: a trajectory pose for an attack made where it stands (and
// for a critical dash), else the walk, arrival, strike, recoil and return
// poses of its walk up to the target and back.
#include <cstdint>

#include "battle/action_walks.h"
#include "battle/battle_rom_party.h"
#include "battle/battle_wram.h"
#include "battle/pose_ladders.h"
#include "data/table_registry.h"

namespace {

// The lead's ladder windows: walking, striking, recoiling and returning.
constexpr int32_t kWalkWindow = 0x18, kStrikeWindow = 0xC4, kRecoilWindow = 0x38;
// The window of the pose the lead stands in once home.
constexpr int32_t kHomeWindow = 12;
// The lead's attack poses.
constexpr int32_t kPoseWalk = 0, kPoseArrive = 2, kPoseStrike = 3, kPoseRecoil = 4, kPoseReturn = 5;
constexpr int32_t kModeDriven = 5;
constexpr int32_t kTrajLast = 90;

void WalkPose(QvBattleContext* ctx, int32_t kind) {
  QvBattleWalkPoseStep(ctx);
  ctx->leadLadderEntry = ctx->walkLadderIndex;
  ctx->leadLadderWindow = kWalkWindow;
  ctx->leadPose = kind;
}

// A strike entry's frames, the fallback when the ladder byte is none.
int32_t StrikeFrames(int32_t entry, int32_t fallback) {
  const int32_t d = QvBattleRomLadderByte(0, kStrikeWindow, entry);
  return d > 0 ? d : fallback;
}

}  // namespace

void QvBattleLeadAttackPoseClear(QvBattleContext* ctx) {
  if (!ctx) return;
  ctx->leadPoseMode = ctx->leadPose = ctx->leadLadderWindow = -1;
  ctx->leadLadderEntry = 0;
  ctx->leadOffset[0] = ctx->leadOffset[1] = 0;
  ctx->leadCritFlag = 0;
}

void QvBattleLeadAttackPose(QvBattleContext* ctx, int32_t rel) {
  if (!ctx) return;
  QvBattleLeadAttackPoseClear(ctx);
  // Only seat 0's plain attack, and only when the scripts do not walk it.
  if (ctx->actor != 0 || ctx->actionTechId > 0 || ctx->actionItemId > 0 || ctx->walkPlainAttack) return;

  if (!ctx->walkSet || ctx->criticalHit) {
    ctx->leadPoseMode = kModeDriven;
    const int32_t i = rel + 7 < 0 ? 0 : rel + 7 > kTrajLast ? kTrajLast : rel + 7;
    ctx->leadPose = qvTavinAttackTraj[4 * i + 3];
    if (ctx->criticalHit && ctx->wram && QvBattleRd8(ctx->wram, 0x9877) == 1) ctx->leadCritFlag = 1;
    return;
  }

  ctx->leadPoseMode = kModeDriven;
  if (ctx->walkArriveFrame < 0) {
    if (rel >= 23) WalkPose(ctx, kPoseWalk);
    return;
  }
  const int32_t a = rel - ctx->walkArriveFrame;
  if (a <= 2) {
    WalkPose(ctx, kPoseArrive);
  } else if (a <= 44) {
    const int32_t d = StrikeFrames(0, 15), e = StrikeFrames(1, 10);
    ctx->leadLadderWindow = kStrikeWindow;
    ctx->leadLadderEntry = a - 3 < d ? 0 : a - 3 < d + e ? 1 : 2;
    ctx->leadPose = kPoseStrike;
  } else if (ctx->walkHomeFrame < 0 || rel < ctx->walkHomeFrame + 2) {
    ctx->leadLadderWindow = kRecoilWindow;
    ctx->leadLadderEntry = 1;
    ctx->leadPose = kPoseRecoil;
  } else if (rel < ctx->walkHomeFrame + 19) {
    ctx->leadLadderWindow = kRecoilWindow;
    ctx->leadPose = kPoseReturn;
  } else {
    // Home: the lead stands in its own pose again.
    ctx->leadPoseMode = -1;
    if (!ctx->wram) return;
    const int32_t p = QvBattleRomPcPoseByte(0, kHomeWindow, 0, QvBattleRd8(ctx->wram, 0x96DB) & 3);
    if (p >= 0) QvBattleWr8(ctx->wram, 0x9907, uint32_t(p));
  }
}
