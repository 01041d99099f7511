// The enemy turn.
#pragma once

#include <cstdint>

#include "battle/battle_context.h"

// 1 when the battle is idle enough for the next enemy turn.
int32_t QvBattleIdleCheck(QvBattleContext* ctx, int32_t held);
