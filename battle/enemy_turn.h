// The enemy turn.
#pragma once

#include <cstdint>

#include "battle/battle_context.h"

// 1 when the battle is idle enough for the next enemy turn.
int32_t QvBattleIdleCheck(QvBattleContext* ctx, int32_t held);
// Opens combatant c's turn (counter 1: the prepared counterattack).
void QvBattleEnemyTurnOpen(QvBattleContext* ctx, int32_t c, int32_t counter);
