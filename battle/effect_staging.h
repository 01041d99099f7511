// The effect staging and its loads, one step a frame before an action's
// effect.
#pragma once

#include <cstdint>

#include "battle/battle_context.h"

// Loads the acting combatant's effect header when an action is chosen.
void QvBfxActionHeaderLoad(QvBattleContext* ctx);

// The staging step of action frame a.
void QvBfxStageStep(QvBattleContext* ctx, int32_t a);
