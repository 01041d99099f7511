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
#include "battle/tech_effects.h"
#include "battle/hud_windows.h"
#include "battle/hud_messages.h"
#include "battle/self_checks.h"
#include "battle/enemy_ai.h"
#include "battle/turn_end.h"
#include "battle/asc_arm.h"
#include "battle/asc_run.h"
#include "battle/attack_formula.h"
#include "battle/battle_module.h"
#include "battle/battle_trace.h"
#include "battle/context_none.h"
#include "field/wram.h"
#include "battle/effect_staging.h"
#include "battle/action_walks.h"
#include "battle/asc_movers.h"
#include "battle/asc_ops.h"
#include "battle/asc_coverage.h"
#include "battle/anim_movers.h"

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

// ---- combatant records: what the set-up calls in families not built yet ----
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

// ---- ai areas ----
QV_BATTLE_STAND_IN(QvBattleAreaBand);
void QvBattleAreaBand(QvBattleContext* /*ctx*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleAreaBand);
}

QV_BATTLE_STAND_IN(QvBattleAreaCircle);
void QvBattleAreaCircle(QvBattleContext* /*ctx*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleAreaCircle);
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

QV_BATTLE_STAND_IN(QvBattleAliasReset);
void QvBattleAliasReset(QvWram* w) {
  QvBattleStandInSay(&qvStandIn_QvBattleAliasReset);
  if (w)  // the aliases callers rely on: each combatant its own
    for (uint32_t c = 0; c < 11; c++) QvWramWrite8(w, 0x7EAE6D + c, uint8_t(c));
}

QV_BATTLE_STAND_IN(QvBattleAiNearest);
int32_t QvBattleAiNearest(QvBattleContext* ctx, int32_t /*actor*/, int32_t /*mode*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleAiNearest);
  return ctx && ctx->wram ? QvWramRead8(ctx->wram, 0x7E9873) : 0xFF;  // no candidate: the pick stands
}

QV_BATTLE_STAND_IN(QvBattleAiTurn);
int32_t QvBattleAiTurn(QvBattleContext* /*ctx*/, int32_t /*slot*/, int32_t* target) {
  QvBattleStandInSay(&qvStandIn_QvBattleAiTurn);
  if (target) *target = -1;
  return 0;  // nothing done
}

QV_BATTLE_STAND_IN(QvBattleAiCounter);
int32_t QvBattleAiCounter(QvBattleContext* /*ctx*/, int32_t /*slot*/, int32_t /*victim*/, int32_t /*attacker*/,
                          int32_t* outTarget) {
  QvBattleStandInSay(&qvStandIn_QvBattleAiCounter);
  if (outTarget) *outTarget = -1;
  return 0;  // no counter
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

// ---- attack formula: what it calls in families not built yet ----
QV_BATTLE_STAND_IN(QvBattleRetargetEnemy);
int32_t QvBattleRetargetEnemy(QvWram* /*w*/, const uint8_t* /*rom*/, int32_t /*romLen*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleRetargetEnemy);
  return 0;  // the target stands
}

// ---- turn end and the command scheduler: what they call in families not built yet ----
QV_BATTLE_STAND_IN(QvBattleCommandClear);
void QvBattleCommandClear(QvBattleContext* /*ctx*/, int32_t /*seat*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleCommandClear);
}

QV_BATTLE_STAND_IN(QvBattleStatusCancel);
void QvBattleStatusCancel(QvBattleContext* /*ctx*/, int32_t /*seat*/, int32_t /*reset*/, int32_t /*item*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleStatusCancel);
}

QV_BATTLE_STAND_IN(QvBattleCantAct);
int32_t QvBattleCantAct(const QvWram* /*w*/, int32_t /*c*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleCantAct);
  return 0;  // able
}

QV_BATTLE_STAND_IN(QvBattleCmbScreenPos);
void QvBattleCmbScreenPos(const QvBattleContext* /*ctx*/, int32_t /*i*/, int32_t* x, int32_t* y) {
  QvBattleStandInSay(&qvStandIn_QvBattleCmbScreenPos);
  // The place of a combatant the layout does not know.
  if (x) *x = 136;
  if (y) *y = 96;
}

QV_BATTLE_STAND_IN(QvBattleAreaList);
int32_t QvBattleAreaList(QvBattleContext* /*ctx*/, int32_t /*area*/, int32_t /*mode*/, int32_t /*centre*/,
                         int32_t /*target*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleAreaList);
  return 2;  // the shape not handled: the list kept
}

QV_BATTLE_STAND_IN(QvBattleTargetMaskFirst);
void QvBattleTargetMaskFirst(QvWram* /*w*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleTargetMaskFirst);
}

QV_BATTLE_STAND_IN(QvBattleTargetMaskRest);
void QvBattleTargetMaskRest(QvWram* /*w*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleTargetMaskRest);
}

QV_BATTLE_STAND_IN(QvBattleHudFrameTiles);
void QvBattleHudFrameTiles(QvWram* /*w*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleHudFrameTiles);
}

QV_BATTLE_STAND_IN(QvBfxActionHeaderLoad);
void QvBfxActionHeaderLoad(QvBattleContext* /*ctx*/) {
  QvBattleStandInSay(&qvStandIn_QvBfxActionHeaderLoad);
}

QV_BATTLE_STAND_IN(QvBattleActionWalkSetup);
void QvBattleActionWalkSetup(QvBattleContext* /*ctx*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleActionWalkSetup);
}

// ---- action runner: what it calls in families not built yet ----
QV_BATTLE_STAND_IN(QvBfxStageStep);
void QvBfxStageStep(QvBattleContext* /*ctx*/, int32_t /*a*/) {
  QvBattleStandInSay(&qvStandIn_QvBfxStageStep);
}

QV_BATTLE_STAND_IN(QvBattleActionWalk);
int32_t QvBattleActionWalk(QvBattleContext* /*ctx*/, int32_t /*rel*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleActionWalk);
  return 0;  // no walk
}

QV_BATTLE_STAND_IN(QvBattlePcFallenPose);
void QvBattlePcFallenPose(QvBattleContext* /*ctx*/, int32_t /*seat*/) {
  QvBattleStandInSay(&qvStandIn_QvBattlePcFallenPose);
}

QV_BATTLE_STAND_IN(QvBattleLeadAttackPose);
void QvBattleLeadAttackPose(QvBattleContext* /*ctx*/, int32_t /*rel*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleLeadAttackPose);
}

QV_BATTLE_STAND_IN(QvBattleTargetPosSave);
void QvBattleTargetPosSave(QvBattleContext* /*ctx*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleTargetPosSave);
}

QV_BATTLE_STAND_IN(QvBattleStatusLookSweep);
void QvBattleStatusLookSweep(QvBattleContext* /*ctx*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleStatusLookSweep);
}

QV_BATTLE_STAND_IN(QvBattleStatusApply);
void QvBattleStatusApply(QvBattleContext* /*ctx*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleStatusApply);
}

QV_BATTLE_STAND_IN(QvBattleStatusActEnd);
void QvBattleStatusActEnd(QvBattleContext* /*ctx*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleStatusActEnd);
}

// ---- animation scripts: what they call in families not built yet ----
QV_BATTLE_STAND_IN(QvAscObjMoverTick);
void QvAscObjMoverTick(QvBattleContext* /*ctx*/) {
  QvBattleStandInSay(&qvStandIn_QvAscObjMoverTick);
}

QV_BATTLE_STAND_IN(QvAscTrackTick);
void QvAscTrackTick(QvBattleContext* /*ctx*/, int32_t /*rel*/, int32_t /*trace*/) {
  QvBattleStandInSay(&qvStandIn_QvAscTrackTick);
}

QV_BATTLE_STAND_IN(QvAscAfterimageTick);
void QvAscAfterimageTick(QvBattleContext* /*ctx*/) {
  QvBattleStandInSay(&qvStandIn_QvAscAfterimageTick);
}

QV_BATTLE_STAND_IN(QvAscPoseTick);
void QvAscPoseTick(QvBattleContext* /*ctx*/) {
  QvBattleStandInSay(&qvStandIn_QvAscPoseTick);
}

QV_BATTLE_STAND_IN(QvAscObjAnimTick);
void QvAscObjAnimTick(QvBattleContext* /*ctx*/) {
  QvBattleStandInSay(&qvStandIn_QvAscObjAnimTick);
}

QV_BATTLE_STAND_IN(QvAscPalCycleTick);
void QvAscPalCycleTick(QvBattleContext* /*ctx*/) {
  QvBattleStandInSay(&qvStandIn_QvAscPalCycleTick);
}

QV_BATTLE_STAND_IN(QvAscObjAttach);
void QvAscObjAttach(QvBattleContext* /*ctx*/, const uint8_t* /*attach*/) {
  QvBattleStandInSay(&qvStandIn_QvAscObjAttach);
}

QV_BATTLE_STAND_IN(QvAscTrailStep);
void QvAscTrailStep(QvBattleContext* /*ctx*/) {
  QvBattleStandInSay(&qvStandIn_QvAscTrailStep);
}

QV_BATTLE_STAND_IN(QvAscOrbitTrace);
void QvAscOrbitTrace(QvBattleContext* /*ctx*/) {
  QvBattleStandInSay(&qvStandIn_QvAscOrbitTrace);
}

QV_BATTLE_STAND_IN(QvAscM4Trace);
void QvAscM4Trace(QvBattleContext* /*ctx*/) {
  QvBattleStandInSay(&qvStandIn_QvAscM4Trace);
}

QV_BATTLE_STAND_IN(QvAscFwdStopTest);
int32_t QvAscFwdStopTest(QvBattleContext* /*ctx*/, int32_t /*t*/, int32_t /*rel*/, int32_t /*trace*/) {
  QvBattleStandInSay(&qvStandIn_QvAscFwdStopTest);
  return 0;  // no forward move runs
}

QV_BATTLE_STAND_IN(QvAscOpExec);
int32_t QvAscOpExec(QvBattleContext* /*ctx*/, QvAscOp* /*op*/) {
  QvBattleStandInSay(&qvStandIn_QvAscOpExec);
  return kQvAscAdvance;  // the op steps over its length
}

QV_BATTLE_STAND_IN(QvAscCoverage);
void QvAscCoverage(QvBattleContext* ctx, int32_t /*selector*/, int32_t /*techFlag*/) {
  QvBattleStandInSay(&qvStandIn_QvAscCoverage);
  if (!ctx) return;
  // As without a ROM image: nothing parsed, so no enemy script is armed.
  ctx->actionScripted = ctx->scriptStrikeFlash = ctx->scriptLeavesDamage = 0;
  ctx->scriptPauseTotal = ctx->scriptPlayCount = ctx->scriptFwdArg = ctx->scriptOffset = 0;
}

QV_BATTLE_STAND_IN(QvBattleWalkGridCopy);
void QvBattleWalkGridCopy(QvWram* /*w*/, uint8_t out[256]) {
  QvBattleStandInSay(&qvStandIn_QvBattleWalkGridCopy);
  for (int32_t i = 0; i < 256; i++) out[i] = 0;  // every cell free
}

QV_BATTLE_STAND_IN(QvBattleDistSq);
int32_t QvBattleDistSq(QvWram* /*w*/, int32_t /*i*/, int32_t /*j*/, int32_t /*threshold*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleDistSq);
  return 0;  // $9872 left as it is
}

// ---- death effects: what they call in families not built yet ----
QV_BATTLE_STAND_IN(QvBattleDropRoll);
void QvBattleDropRoll(QvBattleContext* /*ctx*/, int32_t /*item*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleDropRoll);
}

QV_BATTLE_STAND_IN(QvBattleAiThinkBusy);
int32_t QvBattleAiThinkBusy(const QvBattleContext* /*ctx*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleAiThinkBusy);
  return 0;  // the idle think never waits
}

QV_BATTLE_STAND_IN(QvBfxProgArm);
void QvBfxProgArm(QvBattleContext* /*ctx*/, int32_t /*id*/) {
  QvBattleStandInSay(&qvStandIn_QvBfxProgArm);
}

QV_BATTLE_STAND_IN(QvBfxLoadBegin);
void QvBfxLoadBegin(QvBattleContext* /*ctx*/, int32_t /*id*/) {
  QvBattleStandInSay(&qvStandIn_QvBfxLoadBegin);
}

QV_BATTLE_STAND_IN(QvBfxLoadLayers);
void QvBfxLoadLayers(QvBattleContext* /*ctx*/) {
  QvBattleStandInSay(&qvStandIn_QvBfxLoadLayers);
}

QV_BATTLE_STAND_IN(QvBfxLoadMathClear);
void QvBfxLoadMathClear(QvBattleContext* /*ctx*/) {
  QvBattleStandInSay(&qvStandIn_QvBfxLoadMathClear);
}

QV_BATTLE_STAND_IN(QvBfxLoadHeader);
void QvBfxLoadHeader(QvBattleContext* /*ctx*/, int32_t /*id*/) {
  QvBattleStandInSay(&qvStandIn_QvBfxLoadHeader);
}

QV_BATTLE_STAND_IN(QvBfxLoadPart);
void QvBfxLoadPart(QvBattleContext* /*ctx*/, int32_t /*part*/) {
  QvBattleStandInSay(&qvStandIn_QvBfxLoadPart);
}

QV_BATTLE_STAND_IN(QvBfxLoadTilemap);
void QvBfxLoadTilemap(QvBattleContext* /*ctx*/) {
  QvBattleStandInSay(&qvStandIn_QvBfxLoadTilemap);
}

QV_BATTLE_STAND_IN(QvBfxLoadMapCopy);
void QvBfxLoadMapCopy(QvBattleContext* /*ctx*/) {
  QvBattleStandInSay(&qvStandIn_QvBfxLoadMapCopy);
}

QV_BATTLE_STAND_IN(QvBfxLoadGraphics);
void QvBfxLoadGraphics(QvBattleContext* /*ctx*/) {
  QvBattleStandInSay(&qvStandIn_QvBfxLoadGraphics);
}

QV_BATTLE_STAND_IN(QvBfxHasLayer);
int32_t QvBfxHasLayer(int32_t /*id*/) {
  QvBattleStandInSay(&qvStandIn_QvBfxHasLayer);
  return 0;  // no layer without the effect headers
}

QV_BATTLE_STAND_IN(QvBfxEffectRunOrStart);
int32_t QvBfxEffectRunOrStart(QvBattleContext* /*ctx*/) {
  QvBattleStandInSay(&qvStandIn_QvBfxEffectRunOrStart);
  return 0;  // no effect runs
}

// ---- battle vblank: what it calls in families not built yet ----
QV_BATTLE_STAND_IN(QvBattleResultsWaiting);
int32_t QvBattleResultsWaiting(const QvBattleContext* /*ctx*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleResultsWaiting);
  return 0;  // no results shown
}

QV_BATTLE_STAND_IN(QvBattleLastFormRunning);
int32_t QvBattleLastFormRunning() {
  QvBattleStandInSay(&qvStandIn_QvBattleLastFormRunning);
  return 0;
}

QV_BATTLE_STAND_IN(QvBattleDemoEnded);
int32_t QvBattleDemoEnded(const QvBattleContext* /*ctx*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleDemoEnded);
  return 0;
}

QV_BATTLE_STAND_IN(QvBattlePcLadderPosesForget);
void QvBattlePcLadderPosesForget() {
  QvBattleStandInSay(&qvStandIn_QvBattlePcLadderPosesForget);
}

QV_BATTLE_STAND_IN(QvBattleSheetHookKick);
void QvBattleSheetHookKick(QvBattleContext* /*ctx*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleSheetHookKick);
}

// ---- battle status: the revive, messages and amount records ----
QV_BATTLE_STAND_IN(QvBattleLifelineStage);
void QvBattleLifelineStage(QvBattleContext* /*ctx*/, int32_t /*seat*/, int32_t /*cont*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleLifelineStage);
}

QV_BATTLE_STAND_IN(QvBattleMsgShow);
void QvBattleMsgShow(QvBattleContext* /*ctx*/, int32_t /*n*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleMsgShow);
}

QV_BATTLE_STAND_IN(QvBattleMsgDwell);
int32_t QvBattleMsgDwell(QvBattleContext* /*ctx*/, int32_t* /*count*/, int32_t* /*closeAt*/, int32_t /*skip*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleMsgDwell);
  return 1;  // the message is over
}

QV_BATTLE_STAND_IN(QvBattleMaxHpRestore);
void QvBattleMaxHpRestore(QvWram* /*w*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleMaxHpRestore);
}

QV_BATTLE_STAND_IN(QvBattleStatusAmountStore);
void QvBattleStatusAmountStore(QvWram* /*w*/, int32_t /*c*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleStatusAmountStore);
}

QV_BATTLE_STAND_IN(QvBattleDmgIndex);
uint16_t QvBattleDmgIndex(QvWram* /*w*/, int32_t c) {
  QvBattleStandInSay(&qvStandIn_QvBattleDmgIndex);
  return uint16_t(4 * c);
}

QV_BATTLE_STAND_IN(QvBattleWord16Get);
uint16_t QvBattleWord16Get(const QvWram* /*w*/, uint32_t /*addr*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleWord16Get);
  return 0;
}

QV_BATTLE_STAND_IN(QvBattleWord16Set);
void QvBattleWord16Set(QvWram* /*w*/, uint32_t /*addr*/, uint16_t /*v*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleWord16Set);
}

// ---- end paths and results ----
QV_BATTLE_STAND_IN(QvBattleDownCheck);
int32_t QvBattleDownCheck(QvWram* /*w*/, int32_t /*c*/, int32_t /*full*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleDownCheck);
  return 1;  // standing
}

QV_BATTLE_STAND_IN(QvBattleCantFleePost);
void QvBattleCantFleePost(QvBattleContext* /*ctx*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleCantFleePost);
}

QV_BATTLE_STAND_IN(QvBattleRunOffOpen);
void QvBattleRunOffOpen(QvBattleContext* /*ctx*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleRunOffOpen);
}

QV_BATTLE_STAND_IN(QvBattleExitLastForm);
int32_t QvBattleExitLastForm(QvBattleContext* /*ctx*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleExitLastForm);
  return 0;  // no last form
}

QV_BATTLE_STAND_IN(QvBattleRewardApply);
void QvBattleRewardApply(QvBattleContext* /*ctx*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleRewardApply);
}

QV_BATTLE_STAND_IN(QvBattleLevelUp);
int32_t QvBattleLevelUp(QvWram* /*w*/, const uint8_t* /*rom*/, int32_t /*romLen*/, uint32_t /*rec*/, int32_t /*ch*/,
                        uint32_t /*xp*/, int32_t /*apply*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleLevelUp);
  return 0;  // no level-ups
}

QV_BATTLE_STAND_IN(QvBattleXpAdd);
void QvBattleXpAdd(QvWram* /*w*/, uint32_t /*rec*/, uint16_t /*xp*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleXpAdd);
}

QV_BATTLE_STAND_IN(QvBattleResultsDone);
void QvBattleResultsDone(QvBattleContext* ctx) {
  QvBattleStandInSay(&qvStandIn_QvBattleResultsDone);
  if (ctx) ctx->resultsDone = 1;
}

QV_BATTLE_STAND_IN(QvBattleRewardLineRender);
void QvBattleRewardLineRender(QvBattleContext* /*ctx*/, int32_t /*i*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleRewardLineRender);
}
