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

// ---- animation-script ops: what they call ----
// ---- death effects: what they call in families not built yet ----
QV_BATTLE_STAND_IN(QvBfxEffectRunOrStart);
int32_t QvBfxEffectRunOrStart(QvBattleContext* /*ctx*/) {
  QvBattleStandInSay(&qvStandIn_QvBfxEffectRunOrStart);
  return 0;  // no effect runs
}
