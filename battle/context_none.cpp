/*
 * Resets the battle context to its idle state by plain assignment without reading the old values,
 * so a call during a battle also drops the running action's actor, targets and pending messages.
 */
#include "battle/context_none.h"

void QvBattleNoneValues(QvBattleContext* ctx) {
  if (!ctx) return;
  ctx->actor = ctx->target = -1;
  // The count of 1 goes with a first target of -1 and 0 damage, so a loop over the list still runs
  // once and meets the none value.
  ctx->targetCount = 1;
  for (int32_t& t : ctx->targets) t = -1;
  for (int32_t& d : ctx->targetDamage) d = 0;
  ctx->flashTarget = ctx->flashColour = -1;
  ctx->hurtTarget = -1;
  ctx->hurtPoseTarget = -1;
  ctx->walkArriveFrame = ctx->walkHomeFrame = -1;
  ctx->schedWipeFrame = ctx->schedDueFrame = -1;
  ctx->counterSlot = -1;
  ctx->cmdMsgStep = -1;
  for (int32_t& t : ctx->cmdMsgTargets) t = -1;
  ctx->enemyPendingActor = -1;
  ctx->counterTarget = ctx->counterStepFrame = ctx->counterMsgSlot = ctx->counterMsgTarget = -1;
  ctx->msgBoxStep = -1;
  ctx->cmdMsgActor = -1;
  ctx->enemyPendingTarget = -1;
  for (int32_t& t : ctx->enemyPendingTargets) t = -1;
  ctx->enemyMsgEndFrame = -1;
  ctx->statusOpenFrame = -1;
  ctx->statusActionKind = -1;
  ctx->statusSweepNext = -1;
  ctx->lifelineSeat = -1;
  ctx->msgDwellCount = -1;
  ctx->cantActActor = ctx->cantActTarget = -1;
  ctx->msgCloseAt = -1;
  ctx->lifelineThinkSlot = -1;
  for (int32_t& p : ctx->ascPoseShown) p = -1;
  for (int32_t& r : ctx->ascTrackRole) r = -1;
  for (int32_t& k : ctx->ascTrackHopKind) k = -1;
  for (int32_t& f : ctx->ascFootSeen) f = -1;
  // None is written as 0xFF here and as 255 in dissolvePose, unlike the -1 of the index fields
  // around it.
  ctx->handFirst = 0xFF;
  ctx->itemChosenIndex = -1;
  ctx->dissolveSlot = -1;
  // Only the slot of the pending record is written; its other fields keep what they held.
  ctx->dissolvePending.slot = -1;
  ctx->deathHeldFrame = ctx->deathResumeFrame = -1;
  for (int32_t s = 0; s < 3; s++) ctx->ladderWindow[s] = ctx->ladderEntry[s] = ctx->ladderPose[s] = -1;
  ctx->leadPoseMode = ctx->leadPose = ctx->leadLadderWindow = -1;
  ctx->walkLadderIndex = -1;
  ctx->walkWalker = ctx->walkStepCount = ctx->walkLastDir = ctx->walkFacing = -1;
  for (int32_t& l : ctx->palTintLevel) l = -1;
  for (int32_t& p : ctx->dissolvePose) p = 255;
  ctx->leadFaceOverride = -1;
}
