// The enemy AI's action ops (0-22) as an armed action runs on the enemy's
// turn, its counter blocks, and the target list of an enemy tech.
#pragma once

#include <cstdint>

#include "battle/battle_context.h"

struct QvBattleAiState;

// One action op for slot $AEC8: result in $B3B8 (0 attack or tech started, 1
// effect header started, 2 done), the wait in the state.
void QvBattleAiAction(QvBattleAiState* st, int32_t op);
// The counter blocks of the enemy in slot k (victim combatant 3-10) hit by
// attacker: the turn result of the counter (0, 1, 2, 0x40); *outTarget -1
// unless an action was started.
int32_t QvBattleAiCounter(QvBattleContext* ctx, int32_t slot, int32_t victim, int32_t attacker, int32_t* outTarget);
// The target list of the enemy tech $B18C for the caster into $AD8E.. and
// the context's AI target list: the count ($AD8D); $AF23 set when the tech
// cannot be done.
int32_t QvBattleAiTechTargets(QvBattleContext* ctx, int32_t caster);
