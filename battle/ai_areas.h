// The AI's area shapes over the area variables ($9604-$9608 in, the list at
// $99C0.. out), also used by the menus' target selection.
#pragma once

#include <cstdint>

#include "battle/battle_context.h"

// The band from the centre ($9605) towards the second combatant ($9606).
void QvBattleAreaBand(QvBattleContext* ctx);
// The circle of radius measure $9607 around the centre ($9605).
void QvBattleAreaCircle(QvBattleContext* ctx);
