// Effect staging: the loads before an action's effect, one step a frame.
#pragma once

#include <cstdint>

#include "battle/battle_context.h"

// The staging step of action frame a.
void QvBfxStageStep(QvBattleContext* ctx, int32_t a);
