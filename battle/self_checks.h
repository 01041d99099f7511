// The animation-engine and enemy-staging self-checks of the run driver's
// process modes; each answers the process's exit code.
#pragma once

#include <cstdint>

#include "battle/battle_context.h"

// The animation-engine self-check.
int32_t QvBattleAnimengCheck();
// The enemy-staging self-check.
int32_t QvBattleEnemyStageCheck();
