// The combatant records: the game's 128-byte record a combatant at
// $5E2D + 128 c, and the seats.
#pragma once

#include <cstdint>

#include "battle/battle_context.h"

// The combatant set-up, ending with the enemy name rows.
void QvBattleCmb(QvBattleContext* ctx);
// The seat set-up, called last but one by the start-up.
void QvBattleSeatSetup(QvBattleContext* ctx);
