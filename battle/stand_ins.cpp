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
#include "battle/ai_actions.h"
#include "battle/ai_conditions.h"
#include "battle/ai_targets.h"

// ---- battle startup: what the start-up calls in families not built yet ----
QV_BATTLE_STAND_IN(QvBfxStateReset);
void QvBfxStateReset() {
  QvBattleStandInSay(&qvStandIn_QvBfxStateReset);
}

// ---- pose ladders: what they call ----
QV_BATTLE_STAND_IN(QvBattleWalkPoseStep);
void QvBattleWalkPoseStep(QvBattleContext* /*ctx*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleWalkPoseStep);
}

// ---- placement and exit write-back: what they call ----
QV_BATTLE_STAND_IN(QvBattleExitSave);
void QvBattleExitSave(QvBattleContext* /*ctx*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleExitSave);  // the layout record stays as the field left it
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

// ---- idle poses ----
QV_BATTLE_STAND_IN(QvBattlePoseUpload);
void QvBattlePoseUpload(QvWram* /*w*/, int32_t /*c*/) {
  QvBattleStandInSay(&qvStandIn_QvBattlePoseUpload);
}

QV_BATTLE_STAND_IN(QvBattleIdleSchedule);
void QvBattleIdleSchedule(QvBattleContext* /*ctx*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleIdleSchedule);
}

// ---- screen bits: what it calls ----
QV_BATTLE_STAND_IN(QvBfxLineStateKeep);
void QvBfxLineStateKeep(QvBattleContext* /*ctx*/) {
  QvBattleStandInSay(&qvStandIn_QvBfxLineStateKeep);
}

// ---- turn end and the command scheduler: what they call in families not built yet ----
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

// ---- animation-script ops: what they call ----
QV_BATTLE_STAND_IN(QvBfxPalShakeOp);
void QvBfxPalShakeOp(QvBattleContext* /*ctx*/) {
  QvBattleStandInSay(&qvStandIn_QvBfxPalShakeOp);  // no colour lines, no shake
}

// ---- death effects: what they call in families not built yet ----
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
QV_BATTLE_STAND_IN(QvBattleSheetHookKick);
void QvBattleSheetHookKick(QvBattleContext* /*ctx*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleSheetHookKick);
}

// ---- end paths: what they call in families not built yet ----
QV_BATTLE_STAND_IN(QvBfxStageAll);
void QvBfxStageAll(QvBattleContext* /*ctx*/) {
  QvBattleStandInSay(&qvStandIn_QvBfxStageAll);
}

// ---- the battle's drawing: what it reads of families not built yet ----
QV_BATTLE_STAND_IN(QvBfxObjGfxImage);
const uint8_t* QvBfxObjGfxImage(const QvBattleContext* /*ctx*/) {
  QvBattleStandInSay(&qvStandIn_QvBfxObjGfxImage);
  return nullptr;  // no object graphics loaded
}

// ---- animation-script ops that move: what they call ----
QV_BATTLE_STAND_IN(QvAscSlideArm);
void QvAscSlideArm(QvBattleContext* ctx, int32_t t, int32_t /*x*/, int32_t /*y*/) {
  QvBattleStandInSay(&qvStandIn_QvAscSlideArm);
  if (!ctx || t < 0 || t > 15) return;
  // A slide of no steps, over at once, so that a track waiting for it goes on.
  ctx->ascBgSlide[t] = 0;
  ctx->ascTrackSlideLeft[t] = 0;
  ctx->ascTrackMoveDone[t] = 1;
}

QV_BATTLE_STAND_IN(QvBattleWalkRouteArm);
void QvBattleWalkRouteArm(QvBattleContext* /*ctx*/, int32_t /*walker*/, int32_t /*gx*/, int32_t /*gy*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleWalkRouteArm);
}

QV_BATTLE_STAND_IN(QvBattleWalkFace);
int32_t QvBattleWalkFace(QvBattleContext* /*ctx*/) {
  QvBattleStandInSay(&qvStandIn_QvBattleWalkFace);
  return 0;  // no route armed: the walk is over
}
