// The effect staging and its loads.
#pragma once

#include "battle/battle_context.h"

// Loads the acting combatant's effect header when an action is chosen.
void QvBfxActionHeaderLoad(QvBattleContext* ctx);
