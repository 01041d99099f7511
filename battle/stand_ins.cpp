// The routines of the battle families not ported yet. Each does what its
// callers may rely on without a ROM image (mostly nothing, or the neutral
// answer), registers itself in the stand-in list and says "[battle] NOT PORTED"
// once when first called. A family that is built takes its routines out of
// this file, and the list test sees them go.
#include "battle/stand_in.h"

#include "battle/battle_startup.h"
#include "battle/combatant_records.h"
#include "battle/party_stats.h"
#include "battle/pose_ladders.h"
#include "battle/battle_msgbox.h"
#include "battle/action_runner.h"
#include "battle/atb_gauges.h"
#include "battle/command_scheduler.h"
#include "battle/counterattacks.h"
#include "battle/end_paths.h"
#include "battle/battle_vblank.h"
#include "battle/render_snapshot.h"
#include "battle/placement_write_back.h"
#include "battle/enemy_turn.h"
#include "battle/enemy_deaths.h"
#include "battle/battle_status.h"
#include "battle/battle_results.h"
#include "battle/effect_programs.h"
#include "battle/effect_palettes.h"
#include "battle/bg_swap_queue.h"
#include "battle/scroll_lines.h"
#include "battle/effect_sprites.h"
#include "battle/effect_layers.h"
#include "battle/combatant_movement.h"
#include "battle/idle_poses.h"
#include "battle/death_effects.h"
#include "battle/screen_bits.h"
#include "battle/ai_areas.h"
#include "battle/ai_actions.h"
#include "battle/ai_conditions.h"
#include "battle/tech_effects.h"
#include "battle/hud_windows.h"
#include "battle/hud_messages.h"
#include "battle/self_checks.h"
#include "battle/enemy_ai.h"
#include "battle/ai_targets.h"
#include "battle/turn_end.h"
#include "battle/asc_arm.h"
#include "battle/asc_run.h"
#include "battle/attack_formula.h"
#include "battle/battle_module.h"
#include "battle/battle_trace.h"
#include "battle/context_none.h"
#include "field/wram.h"

// ---- battle startup: what the start-up calls in families not built yet ----
QV_BATTLE_STAND_IN(QvBfxStateReset);
void QvBfxStateReset() {
  QvBattleStandInSay(&qvStandIn_QvBfxStateReset);
}

QV_BATTLE_STAND_IN(QvBattleBgLinesLoad);
void QvBattleBgLinesLoad(QvWram* /*w*/, int32_t /*set*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleBgLinesLoad);
}

QV_BATTLE_STAND_IN(QvBattleBgLinesInit);
void QvBattleBgLinesInit(QvWram* /*w*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleBgLinesInit);
}

QV_BATTLE_STAND_IN(QvBattleSnapOwnerSet);
void QvBattleSnapOwnerSet(QvBattleContext* /*ctx*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleSnapOwnerSet);
}

// ---- combatant records: what the set-up calls in families not built yet ----
QV_BATTLE_STAND_IN(QvBattlePartyStatsLoad);
void QvBattlePartyStatsLoad(QvWram* /*w*/, const uint8_t* /*rom*/, int32_t /*romLen*/, uint32_t /*rec*/,
                            int32_t /*character*/) {
  QvBattleStandInSay(&qvStandIn_QvBattlePartyStatsLoad);
}

QV_BATTLE_STAND_IN(QvBattleHudPartyDraw);
void QvBattleHudPartyDraw(QvWram* /*w*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleHudPartyDraw);
}

QV_BATTLE_STAND_IN(QvBattleHudTwoRowText);
void QvBattleHudTwoRowText(QvWram* /*w*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleHudTwoRowText);
}

// ---- pose ladders ----
QV_BATTLE_STAND_IN(QvBattlePcLadderSet);
void QvBattlePcLadderSet(QvBattleContext* /*ctx*/, int32_t /*window*/, int32_t /*force*/) {
  QvBattleStandInSay(&qvStandIn_QvBattlePcLadderSet);
}

QV_BATTLE_STAND_IN(QvBattlePcLadderStep);
void QvBattlePcLadderStep(QvBattleContext* /*ctx*/) {
  QvBattleStandInSay(&qvStandIn_QvBattlePcLadderStep);
}

QV_BATTLE_STAND_IN(QvBattlePcLadderWipe);
void QvBattlePcLadderWipe(QvBattleContext* /*ctx*/) {
  QvBattleStandInSay(&qvStandIn_QvBattlePcLadderWipe);
}

// ---- read by the message boxes ----
QV_BATTLE_STAND_IN(QvBattleActionFxLead);
int32_t QvBattleActionFxLead(const QvBattleContext* /*ctx*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleActionFxLead);
  return 21;  // the lead of an action without an effect id, as without a ROM
}

QV_BATTLE_STAND_IN(QvBattleHudMsgWidth);
int32_t QvBattleHudMsgWidth(const QvWram* /*w*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleHudMsgWidth);
  return 0;  // not measured
}

QV_BATTLE_STAND_IN(QvBattleHudMsgWaitKind);
int32_t QvBattleHudMsgWaitKind(const QvBattleContext* /*ctx*/, int32_t /*newMessage*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleHudMsgWaitKind);
  return 0;  // no wait
}

// ---- action runner ----
QV_BATTLE_STAND_IN(QvBattleActionRun);
void QvBattleActionRun(QvBattleContext* /*ctx*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleActionRun);
}

// ---- command scheduler ----
QV_BATTLE_STAND_IN(QvBattleCmdSchedule);
void QvBattleCmdSchedule(QvBattleContext* /*ctx*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleCmdSchedule);
}

QV_BATTLE_STAND_IN(QvBattlePcActionStart);
void QvBattlePcActionStart(QvBattleContext* /*ctx*/) {
  QvBattleStandInSay(&qvStandIn_QvBattlePcActionStart);
}

QV_BATTLE_STAND_IN(QvBattleActionPrep);
void QvBattleActionPrep(QvBattleContext* /*ctx*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleActionPrep);
}

QV_BATTLE_STAND_IN(QvBattleAreaHeaderLoad);
int32_t QvBattleAreaHeaderLoad(QvBattleContext* ctx) {
  QvBattleStandInSay(&qvStandIn_QvBattleAreaHeaderLoad);
  return ctx && ctx->wram ? QvWramRead8(ctx->wram, 0x7EAE91) : 0;
}

QV_BATTLE_STAND_IN(QvBattleReadyLeave);
void QvBattleReadyLeave(QvBattleContext* /*ctx*/, int32_t /*seat*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleReadyLeave);
}

QV_BATTLE_STAND_IN(QvBattleReadyPrune);
void QvBattleReadyPrune(QvWram* /*w*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleReadyPrune);
}

// ---- counterattacks ----
QV_BATTLE_STAND_IN(QvBattleCounterStep);
void QvBattleCounterStep(QvBattleContext* /*ctx*/, int32_t /*early*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleCounterStep);
}

QV_BATTLE_STAND_IN(QvBattleCmdMsgDone);
int32_t QvBattleCmdMsgDone(QvBattleContext* /*ctx*/, int32_t /*fast*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleCmdMsgDone);
  return 1;
}

QV_BATTLE_STAND_IN(QvBattleMsgBoxStepActive);
int32_t QvBattleMsgBoxStepActive(const QvBattleContext* /*ctx*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleMsgBoxStepActive);
  return 0;
}

QV_BATTLE_STAND_IN(QvBattleMsgBoxStep);
void QvBattleMsgBoxStep(QvBattleContext* /*ctx*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleMsgBoxStep);
}

// ---- end paths ----
QV_BATTLE_STAND_IN(QvBattleDefeatRun);
int32_t QvBattleDefeatRun(QvBattleContext* ctx) {
  QvBattleStandInSay(&qvStandIn_QvBattleDefeatRun);
  if (ctx) ctx->defeatFrames++;
  return 0;
}

QV_BATTLE_STAND_IN(QvBattleDemoEnd);
void QvBattleDemoEnd(QvBattleContext* /*ctx*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleDemoEnd);
}

QV_BATTLE_STAND_IN(QvBattleHandoffCheck);
int32_t QvBattleHandoffCheck(QvBattleContext* /*ctx*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleHandoffCheck);
  return -1;
}

QV_BATTLE_STAND_IN(QvBattleExitRun);
int32_t QvBattleExitRun(QvBattleContext* ctx) {
  QvBattleStandInSay(&qvStandIn_QvBattleExitRun);
  // The module exit at once: the run-off, the exit sound and the HUD close
  // are not built.
  if (!ctx) return 0;
  ctx->exitState = 0;
  if (ctx->endKind != kQvBattleEndVictory && ctx->endKind != kQvBattleEndDefeat) ctx->endKind = kQvBattleEndFlight;
  QvBattleTrace(ctx, "module-exit");
  return 1;
}

QV_BATTLE_STAND_IN(QvBattleEndReadyClear);
void QvBattleEndReadyClear(QvBattleContext* /*ctx*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleEndReadyClear);
}

QV_BATTLE_STAND_IN(QvBattleDownSweep);
int32_t QvBattleDownSweep(QvBattleContext* /*ctx*/, int32_t /*from*/, int32_t /*kind*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleDownSweep);
  return 0;
}

QV_BATTLE_STAND_IN(QvBattleLoopStep);
void QvBattleLoopStep(QvBattleContext* ctx) {
  QvBattleStandInSay(&qvStandIn_QvBattleLoopStep);
  if (ctx && ctx->wram) QvWramWrite8(ctx->wram, 0x7E0027, QvWramRead8(ctx->wram, 0x7E0027) + 1);
}

// ---- battle vblank ----
QV_BATTLE_STAND_IN(QvBattleVblank);
void QvBattleVblank(QvBattleContext* /*ctx*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleVblank);
}

QV_BATTLE_STAND_IN(QvBattleFxTeardownVblank);
int32_t QvBattleFxTeardownVblank(QvBattleContext* /*ctx*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleFxTeardownVblank);
  return 0;
}

QV_BATTLE_STAND_IN(QvBattleFxTeardownEnd);
void QvBattleFxTeardownEnd(QvWram* /*w*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleFxTeardownEnd);
}

QV_BATTLE_STAND_IN(QvBattleFrameClocks);
void QvBattleFrameClocks(QvBattleContext* /*ctx*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleFrameClocks);
}

QV_BATTLE_STAND_IN(QvBattleScrollDrift);
void QvBattleScrollDrift(QvWram* /*w*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleScrollDrift);
}

QV_BATTLE_STAND_IN(QvBattlePalAnimRun);
void QvBattlePalAnimRun(QvBattleContext* /*ctx*/) {
  QvBattleStandInSay(&qvStandIn_QvBattlePalAnimRun);
}

QV_BATTLE_STAND_IN(QvBattleHdmaHold);
void QvBattleHdmaHold(QvBattleContext* /*ctx*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleHdmaHold);
}

QV_BATTLE_STAND_IN(QvBattleSchedWrap);
void QvBattleSchedWrap(QvBattleContext* /*ctx*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleSchedWrap);
}

QV_BATTLE_STAND_IN(QvBattleRevealUpload);
void QvBattleRevealUpload(QvBattleContext* /*ctx*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleRevealUpload);
}

// ---- render snapshot ----
QV_BATTLE_STAND_IN(QvBattleSnapLatchEarly);
void QvBattleSnapLatchEarly(QvBattleContext* /*ctx*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleSnapLatchEarly);
}

QV_BATTLE_STAND_IN(QvBattleSnapLatch);
void QvBattleSnapLatch(QvBattleContext* /*ctx*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleSnapLatch);
}

QV_BATTLE_STAND_IN(QvBattleSnapTake);
void QvBattleSnapTake(QvBattleContext* /*ctx*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleSnapTake);
}

QV_BATTLE_STAND_IN(QvBattleSnapOverlay);
void QvBattleSnapOverlay(QvBattleContext* /*ctx*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleSnapOverlay);
}

QV_BATTLE_STAND_IN(QvBattleSnapPublish);
void QvBattleSnapPublish(QvBattleContext* /*ctx*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleSnapPublish);
}

QV_BATTLE_STAND_IN(QvBattleSnapRendererPair);
int32_t QvBattleSnapRendererPair(const QvBattleContext* /*ctx*/, const QvBattleContext** /*copy*/, const uint8_t** /*wram*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleSnapRendererPair);
  return 0;
}

// ---- placement write back ----
QV_BATTLE_STAND_IN(QvBattlePlacementInit);
void QvBattlePlacementInit(QvBattleContext* /*ctx*/) {
  QvBattleStandInSay(&qvStandIn_QvBattlePlacementInit);
}

QV_BATTLE_STAND_IN(QvBattleExitWriteBack);
void QvBattleExitWriteBack(QvBattleContext* ctx, int32_t /*path*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleExitWriteBack);
  if (ctx) ctx->moduleTailRan = 1;
}

// ---- enemy turn ----
QV_BATTLE_STAND_IN(QvBattleEnemyTurnOpen);
void QvBattleEnemyTurnOpen(QvBattleContext* /*ctx*/, int32_t /*c*/, int32_t /*counter*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleEnemyTurnOpen);
}

QV_BATTLE_STAND_IN(QvBattleIdleCheck);
int32_t QvBattleIdleCheck(QvBattleContext* /*ctx*/, int32_t /*held*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleIdleCheck);
  return 0;
}

// ---- enemy deaths ----
QV_BATTLE_STAND_IN(QvBattleDeathSfxFlush);
void QvBattleDeathSfxFlush(QvBattleContext* /*ctx*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleDeathSfxFlush);
}

QV_BATTLE_STAND_IN(QvBattleDissolveHold);
int32_t QvBattleDissolveHold(const QvBattleContext* /*ctx*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleDissolveHold);
  return 0;
}

QV_BATTLE_STAND_IN(QvBattleFelledApply);
void QvBattleFelledApply(QvBattleContext* /*ctx*/, int32_t /*c*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleFelledApply);
}

// ---- battle status ----
QV_BATTLE_STAND_IN(QvBattleStatusInit);
void QvBattleStatusInit(QvBattleContext* /*ctx*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleStatusInit);
}

QV_BATTLE_STAND_IN(QvBattleStatusStartFlags);
void QvBattleStatusStartFlags(QvBattleContext* /*ctx*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleStatusStartFlags);
}

QV_BATTLE_STAND_IN(QvBattleStatusStartHp);
void QvBattleStatusStartHp(QvBattleContext* /*ctx*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleStatusStartHp);
}

QV_BATTLE_STAND_IN(QvBattleStatusTick);
void QvBattleStatusTick(QvBattleContext* /*ctx*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleStatusTick);
}

QV_BATTLE_STAND_IN(QvBattleStatusPending);
void QvBattleStatusPending(QvBattleContext* /*ctx*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleStatusPending);
}

QV_BATTLE_STAND_IN(QvBattleStatusSweep);
void QvBattleStatusSweep(QvBattleContext* /*ctx*/, int32_t /*from*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleStatusSweep);
}

QV_BATTLE_STAND_IN(QvBattleStatusSweepResume);
void QvBattleStatusSweepResume(QvBattleContext* /*ctx*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleStatusSweepResume);
}

QV_BATTLE_STAND_IN(QvBattleStatusMirrorAll);
void QvBattleStatusMirrorAll(QvBattleContext* /*ctx*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleStatusMirrorAll);
}

QV_BATTLE_STAND_IN(QvBattleLifelineTick);
int32_t QvBattleLifelineTick(QvBattleContext* /*ctx*/, int32_t /*aHeld*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleLifelineTick);
  return 2;
}

QV_BATTLE_STAND_IN(QvBattleCantActOpen);
void QvBattleCantActOpen(QvBattleContext* /*ctx*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleCantActOpen);
}

QV_BATTLE_STAND_IN(QvBattleCommandCancelCheck);
void QvBattleCommandCancelCheck(QvBattleContext* /*ctx*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleCommandCancelCheck);
}

QV_BATTLE_STAND_IN(QvBattleCantActCheck);
int32_t QvBattleCantActCheck(QvBattleContext* /*ctx*/, int32_t /*c*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleCantActCheck);
  return 0;  // acts as chosen
}

// ---- battle results ----
QV_BATTLE_STAND_IN(QvBattleResultsBuild);
void QvBattleResultsBuild(QvBattleContext* /*ctx*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleResultsBuild);
}

QV_BATTLE_STAND_IN(QvBattleResultsStep);
void QvBattleResultsStep(QvBattleContext* /*ctx*/, int32_t /*aHeld*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleResultsStep);
}

QV_BATTLE_STAND_IN(QvBattleHpFloorStep);
int32_t QvBattleHpFloorStep(QvBattleContext* /*ctx*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleHpFloorStep);
  return 0;
}

// ---- effect programs ----
QV_BATTLE_STAND_IN(QvBfxProgTick);
void QvBfxProgTick(QvBattleContext* /*ctx*/) {
  QvBattleStandInSay(&qvStandIn_QvBfxProgTick);
}

// ---- effect palettes ----
QV_BATTLE_STAND_IN(QvBfxPalCommit);
void QvBfxPalCommit(QvBattleContext* /*ctx*/) {
  QvBattleStandInSay(&qvStandIn_QvBfxPalCommit);
}

QV_BATTLE_STAND_IN(QvBfxHpPalStep);
void QvBfxHpPalStep(QvWram* /*w*/) {
  QvBattleStandInSay(&qvStandIn_QvBfxHpPalStep);
}

// ---- bg swap queue ----
QV_BATTLE_STAND_IN(QvBfxBgSwapQueue);
void QvBfxBgSwapQueue(QvBattleContext* /*ctx*/) {
  QvBattleStandInSay(&qvStandIn_QvBfxBgSwapQueue);
}

// ---- scroll lines ----
QV_BATTLE_STAND_IN(QvBfxScrollBuild);
void QvBfxScrollBuild(QvBattleContext* /*ctx*/) {
  QvBattleStandInSay(&qvStandIn_QvBfxScrollBuild);
}

QV_BATTLE_STAND_IN(QvBfxShakeClamp);
void QvBfxShakeClamp(QvBattleContext* /*ctx*/) {
  QvBattleStandInSay(&qvStandIn_QvBfxShakeClamp);
}

QV_BATTLE_STAND_IN(QvBfxLineCutReset);
void QvBfxLineCutReset() {
  QvBattleStandInSay(&qvStandIn_QvBfxLineCutReset);
}

QV_BATTLE_STAND_IN(QvBfxLineCutEnableSet);
void QvBfxLineCutEnableSet(int32_t /*enable*/) {
  QvBattleStandInSay(&qvStandIn_QvBfxLineCutEnableSet);
}

QV_BATTLE_STAND_IN(QvBfxLineCut);
void QvBfxLineCut(QvBattleContext* /*ctx*/, int32_t /*line*/) {
  QvBattleStandInSay(&qvStandIn_QvBfxLineCut);
}

QV_BATTLE_STAND_IN(QvBfxParityToggle);
void QvBfxParityToggle(QvBattleContext* /*ctx*/) {
  QvBattleStandInSay(&qvStandIn_QvBfxParityToggle);
}

QV_BATTLE_STAND_IN(QvBfxShakeTrace);
void QvBfxShakeTrace(QvBattleContext* /*ctx*/) {
  QvBattleStandInSay(&qvStandIn_QvBfxShakeTrace);
}

QV_BATTLE_STAND_IN(QvBfxScrollBaseKeep);
void QvBfxScrollBaseKeep(const QvWram* /*w*/) {
  QvBattleStandInSay(&qvStandIn_QvBfxScrollBaseKeep);
}

// ---- effect sprites ----
QV_BATTLE_STAND_IN(QvBfxObjTrace);
void QvBfxObjTrace(QvBattleContext* /*ctx*/) {
  QvBattleStandInSay(&qvStandIn_QvBfxObjTrace);
}

// ---- effect layers ----
QV_BATTLE_STAND_IN(QvBfxLineStateSwap);
void QvBfxLineStateSwap(QvBattleContext* /*ctx*/, int32_t /*swapIn*/) {
  QvBattleStandInSay(&qvStandIn_QvBfxLineStateSwap);
}

QV_BATTLE_STAND_IN(QvBfxScrollBase);
const uint8_t* QvBfxScrollBase(const QvWram* /*w*/) {
  QvBattleStandInSay(&qvStandIn_QvBfxScrollBase);
  return nullptr;
}

// ---- combatant movement ----
QV_BATTLE_STAND_IN(QvBattleMoveBasesSync);
void QvBattleMoveBasesSync(QvBattleContext* /*ctx*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleMoveBasesSync);
}

QV_BATTLE_STAND_IN(QvBattleMoveThink);
void QvBattleMoveThink(QvBattleContext* /*ctx*/, int32_t /*run*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleMoveThink);
}

QV_BATTLE_STAND_IN(QvBattleMoveTick);
void QvBattleMoveTick(QvBattleContext* /*ctx*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleMoveTick);
}

QV_BATTLE_STAND_IN(QvBattleAttachedPlace);
void QvBattleAttachedPlace(QvBattleContext* /*ctx*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleAttachedPlace);
}

QV_BATTLE_STAND_IN(QvBattleEnemyArrive);
void QvBattleEnemyArrive(QvBattleContext* /*ctx*/, int32_t /*c*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleEnemyArrive);
}

QV_BATTLE_STAND_IN(QvBattleEnemyActionBegin);
void QvBattleEnemyActionBegin(QvBattleContext* /*ctx*/, int32_t /*c*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleEnemyActionBegin);
}

QV_BATTLE_STAND_IN(QvBattleAiThinkRelease);
void QvBattleAiThinkRelease(QvBattleContext* /*ctx*/, int32_t /*slot*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleAiThinkRelease);
}

QV_BATTLE_STAND_IN(QvBattleAiThinkIdle);
void QvBattleAiThinkIdle(QvBattleContext* /*ctx*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleAiThinkIdle);
}

QV_BATTLE_STAND_IN(QvBattleAiThinkHeld);
int32_t QvBattleAiThinkHeld(const QvBattleContext* /*ctx*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleAiThinkHeld);
  return 0;  // no think held
}

// ---- idle poses ----
QV_BATTLE_STAND_IN(QvBattlePoseUpload);
void QvBattlePoseUpload(QvWram* /*w*/, int32_t /*c*/) {
  QvBattleStandInSay(&qvStandIn_QvBattlePoseUpload);
}

QV_BATTLE_STAND_IN(QvBattleIdleSchedule);
void QvBattleIdleSchedule(QvBattleContext* /*ctx*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleIdleSchedule);
}

// ---- tech effects ----
QV_BATTLE_STAND_IN(QvBattleDemoCommitTech);
void QvBattleDemoCommitTech(QvBattleContext* /*ctx*/, int32_t /*seat*/, int32_t /*tech*/, int32_t /*target*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleDemoCommitTech);
}

// ---- death effects ----
uint8_t qvBattleFelled[11];

QV_BATTLE_STAND_IN(QvBattleDeathFxStep);
void QvBattleDeathFxStep(QvBattleContext* /*ctx*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleDeathFxStep);
}

QV_BATTLE_STAND_IN(QvBattleReactBusy);
int32_t QvBattleReactBusy(const QvBattleContext* /*ctx*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleReactBusy);
  return 0;
}

// ---- screen bits ----
QV_BATTLE_STAND_IN(QvBattleBgLinesTick);
void QvBattleBgLinesTick(QvBattleContext* /*ctx*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleBgLinesTick);
}

QV_BATTLE_STAND_IN(QvBattleBgReload);
void QvBattleBgReload(QvBattleContext* /*ctx*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleBgReload);
}

QV_BATTLE_STAND_IN(QvBattleHoldCountdown);
void QvBattleHoldCountdown(QvBattleContext* /*ctx*/, int32_t /*counting*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleHoldCountdown);
}

QV_BATTLE_STAND_IN(QvBattleHoldBtnInject);
int32_t QvBattleHoldBtnInject(QvBattleContext* /*ctx*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleHoldBtnInject);
  return 0;
}

QV_BATTLE_STAND_IN(QvBattleFleeHold);
void QvBattleFleeHold(QvBattleContext* /*ctx*/, uint32_t /*input*/, int32_t /*counting*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleFleeHold);
}

QV_BATTLE_STAND_IN(QvBattleHudPalRotate);
void QvBattleHudPalRotate(QvBattleContext* /*ctx*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleHudPalRotate);
}

QV_BATTLE_STAND_IN(QvBattleHudIconTick);
void QvBattleHudIconTick(QvBattleContext* /*ctx*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleHudIconTick);
}

QV_BATTLE_STAND_IN(QvBattleHudIconClear);
void QvBattleHudIconClear(QvBattleContext* /*ctx*/, int32_t /*c*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleHudIconClear);
}

QV_BATTLE_STAND_IN(QvBattleActionMarkReset);
void QvBattleActionMarkReset(QvBattleContext* /*ctx*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleActionMarkReset);
}

// ---- hud windows ----
QV_BATTLE_STAND_IN(QvBattleHudFrameCount);
void QvBattleHudFrameCount(QvBattleContext* /*ctx*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleHudFrameCount);
}

QV_BATTLE_STAND_IN(QvBattleHudCursorCycle);
void QvBattleHudCursorCycle(QvBattleContext* /*ctx*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleHudCursorCycle);
}

QV_BATTLE_STAND_IN(QvBattleHudTick);
void QvBattleHudTick(QvBattleContext* /*ctx*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleHudTick);
}

// ---- hud messages ----
QV_BATTLE_STAND_IN(QvBattleHudMsgRender);
void QvBattleHudMsgRender(QvBattleContext* /*ctx*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleHudMsgRender);
}

QV_BATTLE_STAND_IN(QvBattleHudMsgPost);
void QvBattleHudMsgPost(QvBattleContext* /*ctx*/, int32_t /*value*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleHudMsgPost);
}

// ---- enemy ai ----
QV_BATTLE_STAND_IN(QvBattleAiDecidePass);
void QvBattleAiDecidePass(QvBattleContext* /*ctx*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleAiDecidePass);
}

QV_BATTLE_STAND_IN(QvBattleAiNearest);
int32_t QvBattleAiNearest(QvBattleContext* ctx, int32_t /*actor*/, int32_t /*mode*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleAiNearest);
  return ctx && ctx->wram ? QvWramRead8(ctx->wram, 0x7E9873) : 0xFF;  // no candidate: the pick stands
}

// ---- enemy ai: the interpreter and the target codes ----
QV_BATTLE_STAND_IN(QvBattleAiStateMake);
QvBattleAiState QvBattleAiStateMake(QvBattleContext* ctx) {
  QvBattleStandInSay(&qvStandIn_QvBattleAiStateMake);
  return QvBattleAiState{ctx, ctx ? ctx->wram : nullptr, nullptr, 0, 0, 0};
}

QV_BATTLE_STAND_IN(QvBattleAiTurn);
int32_t QvBattleAiTurn(QvBattleContext* /*ctx*/, int32_t /*slot*/, int32_t* target) {
  QvBattleStandInSay(&qvStandIn_QvBattleAiTurn);
  if (target) *target = -1;
  return 0;
}

QV_BATTLE_STAND_IN(QvBattleAiUnknownOp);
void QvBattleAiUnknownOp(QvBattleContext* /*ctx*/, const char* /*kind*/, int32_t /*op*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleAiUnknownOp);
}

QV_BATTLE_STAND_IN(QvBattleAiArm);
void QvBattleAiArm(QvBattleAiState* /*st*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleAiArm);
}

QV_BATTLE_STAND_IN(QvBattleAiOverride);
void QvBattleAiOverride(QvBattleAiState* /*st*/, int32_t /*slot*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleAiOverride);
}

QV_BATTLE_STAND_IN(QvBattleAiByte);
uint8_t QvBattleAiByte(const QvBattleAiState* /*st*/, uint16_t /*ptr*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleAiByte);
  return 0xFF;  // every list and section ends at once
}

QV_BATTLE_STAND_IN(QvBattleAiScriptPtr);
uint16_t QvBattleAiScriptPtr(const QvBattleAiState* /*st*/, int32_t /*type*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleAiScriptPtr);
  return 0;
}

QV_BATTLE_STAND_IN(QvBattleAiSeek);
uint16_t QvBattleAiSeek(const QvBattleAiState* /*st*/, uint16_t from, uint8_t /*value*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleAiSeek);
  return from;
}

QV_BATTLE_STAND_IN(QvBattleAiStep);
void QvBattleAiStep(QvBattleAiState* /*st*/, int32_t /*slot*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleAiStep);
}

QV_BATTLE_STAND_IN(QvBattleAiTargetRead);
void QvBattleAiTargetRead(QvBattleAiState* /*st*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleAiTargetRead);
}

QV_BATTLE_STAND_IN(QvBattleAiTargetResolve);
void QvBattleAiTargetResolve(QvBattleAiState* /*st*/, int32_t /*code*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleAiTargetResolve);
}

QV_BATTLE_STAND_IN(QvBattleAiResolver);
void QvBattleAiResolver(QvBattleAiState* /*st*/, int32_t /*code*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleAiResolver);
}

QV_BATTLE_STAND_IN(QvBattleAiTargetCode);
int32_t QvBattleAiTargetCode(QvWram* /*w*/, const uint8_t* /*rom*/, int32_t /*romLen*/, int32_t /*code*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleAiTargetCode);
  return -1;
}

QV_BATTLE_STAND_IN(QvBattleAiTargetOrder);
int32_t QvBattleAiTargetOrder(QvWram* /*w*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleAiTargetOrder);
  return 0;
}

QV_BATTLE_STAND_IN(QvBattleAiTargetProbe);
int32_t QvBattleAiTargetProbe(QvWram* /*w*/, const uint8_t* /*rom*/, int32_t /*romLen*/, int32_t /*c*/,
                              int32_t /*offset*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleAiTargetProbe);
  return 0xFF;
}

QV_BATTLE_STAND_IN(QvBattleAiTargetParty);
void QvBattleAiTargetParty(QvWram* /*w*/, const uint8_t* /*rom*/, int32_t /*romLen*/, int32_t /*code*/,
                           int32_t /*offset*/, int32_t /*mask*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleAiTargetParty);
}

QV_BATTLE_STAND_IN(QvBattleAiTargetEnemies);
void QvBattleAiTargetEnemies(QvWram* /*w*/, const uint8_t* /*rom*/, int32_t /*romLen*/, int32_t /*code*/,
                             int32_t /*offset*/, int32_t /*mask*/, int32_t /*skipActor*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleAiTargetEnemies);
}

QV_BATTLE_STAND_IN(QvBattleAiTargetWeakest);
void QvBattleAiTargetWeakest(QvWram* /*w*/, int32_t /*skipActor*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleAiTargetWeakest);
}

QV_BATTLE_STAND_IN(QvBattleAiTargetRandomPc);
int32_t QvBattleAiTargetRandomPc(QvWram* /*w*/, const uint8_t* /*rom*/, int32_t /*romLen*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleAiTargetRandomPc);
  return -1;
}

QV_BATTLE_STAND_IN(QvBattleAiTargetByPlace);
int32_t QvBattleAiTargetByPlace(QvBattleContext* /*ctx*/, int32_t /*code*/, int32_t /*actor*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleAiTargetByPlace);
  return -1;
}

QV_BATTLE_STAND_IN(QvBattleAiDefaultSeat);
int32_t QvBattleAiDefaultSeat(QvWram* /*w*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleAiDefaultSeat);
  return 0xFF;
}

QV_BATTLE_STAND_IN(QvBattleAiTargetTrace);
void QvBattleAiTargetTrace(const QvBattleAiState* /*st*/, int32_t /*slot*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleAiTargetTrace);
}

// ---- self checks ----
QV_BATTLE_STAND_IN(QvBattleAnimengCheck);
int32_t QvBattleAnimengCheck() {
  QvBattleStandInSay(&qvStandIn_QvBattleAnimengCheck);
  return 1;
}

QV_BATTLE_STAND_IN(QvBattleEnemyStageCheck);
int32_t QvBattleEnemyStageCheck() {
  QvBattleStandInSay(&qvStandIn_QvBattleEnemyStageCheck);
  return 1;
}

// ---- what the action families call of one another ----
QV_BATTLE_STAND_IN(QvBattleTurnEnd);
int32_t QvBattleTurnEnd(QvBattleContext* /*ctx*/, int32_t /*actor*/, int32_t /*party*/, int32_t /*counter*/, int32_t /*status*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleTurnEnd);
  return 0;
}

QV_BATTLE_STAND_IN(QvBattleSeatCommandClear);
void QvBattleSeatCommandClear(QvWram* /*w*/, int32_t /*seat*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleSeatCommandClear);
}

QV_BATTLE_STAND_IN(QvBattleDamageShow);
void QvBattleDamageShow(QvBattleContext* /*ctx*/, int32_t /*group*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleDamageShow);
}

QV_BATTLE_STAND_IN(QvBattleDamageSlotStart);
void QvBattleDamageSlotStart(QvBattleContext* /*ctx*/, int32_t /*c*/, int32_t /*amount*/, int32_t /*miss*/, int32_t /*kind*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleDamageSlotStart);
}

QV_BATTLE_STAND_IN(QvBattleTargetCycle);
int32_t QvBattleTargetCycle(QvWram* /*w*/, int32_t /*step*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleTargetCycle);
  return 0;
}

QV_BATTLE_STAND_IN(QvAscActionArm);
int32_t QvAscActionArm(QvBattleContext* /*ctx*/, int32_t /*actor*/, int32_t /*techFlag*/) {
  QvBattleStandInSay(&qvStandIn_QvAscActionArm);
  return 0;
}

QV_BATTLE_STAND_IN(QvAscArm);
void QvAscArm(QvBattleContext* /*ctx*/, int32_t /*selector*/, int32_t /*type*/, int32_t /*party*/) {
  QvBattleStandInSay(&qvStandIn_QvAscArm);
}

QV_BATTLE_STAND_IN(QvBattleTargetListBuild);
void QvBattleTargetListBuild(QvWram* /*w*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleTargetListBuild);
}

QV_BATTLE_STAND_IN(QvAscRun);
void QvAscRun(QvBattleContext* /*ctx*/, int32_t /*rel*/) {
  QvBattleStandInSay(&qvStandIn_QvAscRun);
}

QV_BATTLE_STAND_IN(QvBattleAttackRun);
int32_t QvBattleAttackRun(QvBattleContext* /*ctx*/, int32_t /*attacker*/, int32_t* /*target*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleAttackRun);
  return 0;
}

QV_BATTLE_STAND_IN(QvBattleAttackFormula);
int32_t QvBattleAttackFormula(QvBattleContext* /*ctx*/, int32_t /*attacker*/, int32_t /*target*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleAttackFormula);
  return 0;
}

QV_BATTLE_STAND_IN(QvBattleDmgApply);
int32_t QvBattleDmgApply(QvBattleContext* /*ctx*/, int32_t /*attacker*/, int32_t /*target*/, int32_t /*amount*/, int32_t* booked) {
  QvBattleStandInSay(&qvStandIn_QvBattleDmgApply);
  if (booked) {
    *booked = 0;
  }
  return 0;
}

QV_BATTLE_STAND_IN(QvBattleDmgCombine);
int32_t QvBattleDmgCombine(QvBattleContext* /*ctx*/, int32_t /*target*/, int32_t /*base*/, int32_t /*defence*/, int32_t /*bonus*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleDmgCombine);
  return 0;
}

QV_BATTLE_STAND_IN(QvBattleDmgStore);
int32_t QvBattleDmgStore(QvWram* /*w*/, int32_t /*value*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleDmgStore);
  return 0;
}

QV_BATTLE_STAND_IN(QvBattleDmgTableClear);
void QvBattleDmgTableClear(QvWram* /*w*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleDmgTableClear);
}

QV_BATTLE_STAND_IN(QvBattleDmgTableFill);
void QvBattleDmgTableFill(QvBattleContext* /*ctx*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleDmgTableFill);
}

QV_BATTLE_STAND_IN(QvBattleTechFx);
void QvBattleTechFx(QvBattleContext* /*ctx*/, int32_t /*tech*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleTechFx);
}

QV_BATTLE_STAND_IN(QvBattleItemFx);
int32_t QvBattleItemFx(QvBattleContext* /*ctx*/, int32_t /*target*/, int32_t /*item*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleItemFx);
  return 0;
}

QV_BATTLE_STAND_IN(QvBattleItemTrace);
void QvBattleItemTrace(QvBattleContext* /*ctx*/, int32_t /*target*/, int32_t /*item*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleItemTrace);
}

QV_BATTLE_STAND_IN(QvBattleTargetSeed);
void QvBattleTargetSeed(QvWram* /*w*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleTargetSeed);
}

QV_BATTLE_STAND_IN(QvBattleTargetNext);
int32_t QvBattleTargetNext(QvWram* /*w*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleTargetNext);
  return -1;
}

QV_BATTLE_STAND_IN(QvBattleTechUsable);
int32_t QvBattleTechUsable(QvBattleContext* /*ctx*/, int32_t /*tech*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleTechUsable);
  return 1;
}

QV_BATTLE_STAND_IN(QvBattleTechMpPay);
void QvBattleTechMpPay(QvBattleContext* /*ctx*/, int32_t /*tech*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleTechMpPay);
}

QV_BATTLE_STAND_IN(QvBattlePartnerSeats);
void QvBattlePartnerSeats(QvBattleContext* /*ctx*/, int32_t /*tech*/) {
  QvBattleStandInSay(&qvStandIn_QvBattlePartnerSeats);
}

QV_BATTLE_STAND_IN(QvBattleTechAtbDelay);
void QvBattleTechAtbDelay(QvBattleContext* /*ctx*/, int32_t /*tech*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleTechAtbDelay);
}

QV_BATTLE_STAND_IN(QvBattleEarlyDeath);
void QvBattleEarlyDeath(QvBattleContext* /*ctx*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleEarlyDeath);
}

QV_BATTLE_STAND_IN(QvBattleHitReactArm);
void QvBattleHitReactArm(QvBattleContext* /*ctx*/, int32_t /*count*/, const int32_t* /*targets*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleHitReactArm);
}

QV_BATTLE_STAND_IN(QvBattleHpLoss);
int32_t QvBattleHpLoss(QvBattleContext* /*ctx*/, int32_t /*c*/, int32_t /*amount*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleHpLoss);
  return 0;
}

QV_BATTLE_STAND_IN(QvBattleStatusRoll);
void QvBattleStatusRoll(QvBattleContext* /*ctx*/, int32_t /*target*/, int32_t /*accuracy*/, int32_t /*mask*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleStatusRoll);
}

QV_BATTLE_STAND_IN(QvBattleStatusSet);
int32_t QvBattleStatusSet(QvBattleContext* /*ctx*/, int32_t /*c*/, int32_t /*category*/, int32_t /*mask*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleStatusSet);
  return 0;
}

QV_BATTLE_STAND_IN(QvBattleCharmTech);
int32_t QvBattleCharmTech(QvBattleContext* /*ctx*/, int32_t /*caster*/, int32_t /*target*/, int32_t /*chance*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleCharmTech);
  return 0xFF;
}

QV_BATTLE_STAND_IN(QvBattleDeathCountdown);
void QvBattleDeathCountdown(QvBattleContext* /*ctx*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleDeathCountdown);
}

QV_BATTLE_STAND_IN(QvBattleDeathPalette);
void QvBattleDeathPalette(QvBattleContext* /*ctx*/, int32_t /*slot*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleDeathPalette);
}

QV_BATTLE_STAND_IN(QvBattleFellFlagsApply);
void QvBattleFellFlagsApply(QvWram* /*w*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleFellFlagsApply);
}

QV_BATTLE_STAND_IN(QvBattleSnapCommit);
void QvBattleSnapCommit(QvBattleContext* /*ctx*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleSnapCommit);
}

QV_BATTLE_STAND_IN(QvBattleDmgRiseStep);
void QvBattleDmgRiseStep(QvBattleContext* /*ctx*/, int32_t /*slot*/, int32_t /*index*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleDmgRiseStep);
}

QV_BATTLE_STAND_IN(QvBattlePalRowRestore);
void QvBattlePalRowRestore(QvWram* /*w*/) {
  QvBattleStandInSay(&qvStandIn_QvBattlePalRowRestore);
}

QV_BATTLE_STAND_IN(QvBattleTintLoad);
void QvBattleTintLoad(QvWram* /*w*/, uint32_t /*romOffset*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleTintLoad);
}

// ---- enemy ai: what it calls in families not built yet ----
QV_BATTLE_STAND_IN(QvBattleDownCheck);
int32_t QvBattleDownCheck(QvWram* w, int32_t c, int32_t /*full*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleDownCheck);
  if (!w || c < 0 || c > 10) return 0;
  return QvWramRead8(w, 0x7EAF0A + uint32_t(c)) == 0xFF ? 0 : 1;  // in the formation: standing
}
