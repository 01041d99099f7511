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
#include "battle/idle_poses.h"
#include "battle/effect_windows.h"

// ---- animation-script ops: what they call ----
// ---- death effects: what they call in families not built yet ----
QV_BATTLE_STAND_IN(QvBfxEffectRunOrStart);
int32_t QvBfxEffectRunOrStart(QvBattleContext* /*ctx*/) {
  QvBattleStandInSay(&qvStandIn_QvBfxEffectRunOrStart);
  return 0;  // no effect runs
}

// ---- effect programs: what they call ----
QV_BATTLE_STAND_IN(QvBfxSinMul);
int32_t QvBfxSinMul(const uint8_t* /*rom*/, int32_t /*len*/, int32_t /*a*/, int32_t /*r*/) {
  QvBattleStandInSay(&qvStandIn_QvBfxSinMul);
  return 0;  // as over a zeroed magnitude table
}

QV_BATTLE_STAND_IN(QvBfxTargetBearing);
void QvBfxTargetBearing(QvBattleContext* /*ctx*/) {
  QvBattleStandInSay(&qvStandIn_QvBfxTargetBearing);
}

QV_BATTLE_STAND_IN(QvBfxWinClear);
void QvBfxWinClear(QvWram* /*w*/) {
  QvBattleStandInSay(&qvStandIn_QvBfxWinClear);
}

QV_BATTLE_STAND_IN(QvBfxWinOpen);
void QvBfxWinOpen(QvWram* /*w*/) {
  QvBattleStandInSay(&qvStandIn_QvBfxWinOpen);
}

QV_BATTLE_STAND_IN(QvBfxWinClose);
void QvBfxWinClose(QvWram* /*w*/, int32_t /*win*/) {
  QvBattleStandInSay(&qvStandIn_QvBfxWinClose);
}

QV_BATTLE_STAND_IN(QvBfxWinCopy);
void QvBfxWinCopy(QvWram* /*w*/, int32_t /*k*/) {
  QvBattleStandInSay(&qvStandIn_QvBfxWinCopy);
}

QV_BATTLE_STAND_IN(QvBfxTriRaster);
void QvBfxTriRaster(QvBattleContext* /*ctx*/, const uint8_t* /*v*/, int32_t /*mode*/) {
  QvBattleStandInSay(&qvStandIn_QvBfxTriRaster);
}

QV_BATTLE_STAND_IN(QvBfxQuadRaster);
void QvBfxQuadRaster(QvBattleContext* /*ctx*/, int32_t /*s*/) {
  QvBattleStandInSay(&qvStandIn_QvBfxQuadRaster);
}

QV_BATTLE_STAND_IN(QvBfxWedgeRaster);
int32_t QvBfxWedgeRaster(QvBattleContext* ctx, int32_t i) {
  QvBattleStandInSay(&qvStandIn_QvBfxWedgeRaster);
  // Nothing is drawn; a wedge type above 5 still stops the program.
  if (!ctx || !ctx->wram) return 0;
  return (QvWramRead8(ctx->wram, kQvWramBase + ((0xCAD1u + uint32_t(i)) & 0xFFFF)) & 0x7F) > 5;
}

QV_BATTLE_STAND_IN(QvBfxTriRecalc);
void QvBfxTriRecalc(const uint8_t* /*rom*/, int32_t /*len*/, QvWram* /*w*/, int32_t /*i*/) {
  QvBattleStandInSay(&qvStandIn_QvBfxTriRecalc);
}

QV_BATTLE_STAND_IN(QvBfxTriSpin);
void QvBfxTriSpin(QvBattleContext* /*ctx*/, const uint8_t* /*b*/) {
  QvBattleStandInSay(&qvStandIn_QvBfxTriSpin);
}

QV_BATTLE_STAND_IN(QvBfxSolidDraw);
void QvBfxSolidDraw(QvBattleContext* /*ctx*/, int32_t /*i*/, int32_t /*mode*/) {
  QvBattleStandInSay(&qvStandIn_QvBfxSolidDraw);
}

QV_BATTLE_STAND_IN(QvBfxQuadPlace);
void QvBfxQuadPlace(QvBattleContext* /*ctx*/, int32_t /*s*/, int32_t /*box*/) {
  QvBattleStandInSay(&qvStandIn_QvBfxQuadPlace);
}

QV_BATTLE_STAND_IN(QvBfxWaveToLines);
void QvBfxWaveToLines(QvWram* /*w*/) {
  QvBattleStandInSay(&qvStandIn_QvBfxWaveToLines);
}

QV_BATTLE_STAND_IN(QvBfxSineLines);
void QvBfxSineLines(QvBattleContext* /*ctx*/) {
  QvBattleStandInSay(&qvStandIn_QvBfxSineLines);
}

QV_BATTLE_STAND_IN(QvBfxSpiralLines);
void QvBfxSpiralLines(QvBattleContext* /*ctx*/, int32_t /*op*/, int32_t /*d*/) {
  QvBattleStandInSay(&qvStandIn_QvBfxSpiralLines);
}

QV_BATTLE_STAND_IN(QvBfxWipeStep);
void QvBfxWipeStep(QvBattleContext* /*ctx*/, const uint8_t* /*rom*/, int32_t /*len*/, int32_t /*off*/,
                   uint16_t /*ptr*/) {
  QvBattleStandInSay(&qvStandIn_QvBfxWipeStep);
}

QV_BATTLE_STAND_IN(QvBfxOrbitStep);
void QvBfxOrbitStep(QvBattleContext* /*ctx*/, int32_t /*off*/, int32_t /*a*/) {
  QvBattleStandInSay(&qvStandIn_QvBfxOrbitStep);
}

QV_BATTLE_STAND_IN(QvBfxOrbitTarget);
void QvBfxOrbitTarget(QvBattleContext* /*ctx*/, int32_t /*off*/, int32_t /*a*/) {
  QvBattleStandInSay(&qvStandIn_QvBfxOrbitTarget);
}

QV_BATTLE_STAND_IN(QvBfxJitter);
void QvBfxJitter(QvBattleContext* /*ctx*/, int32_t /*off*/, int32_t /*a*/) {
  QvBattleStandInSay(&qvStandIn_QvBfxJitter);
}
