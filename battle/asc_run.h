// The animation-script interpreter.
#pragma once

#include <cstdint>

#include "battle/battle_context.h"

// Runs one frame of the armed script at action frame rel.
void QvAscRun(QvBattleContext* ctx, int32_t rel);
