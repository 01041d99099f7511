// The animation-script coverage check: what the script of a chosen action
// holds, read without running it.
#pragma once

#include <cstdint>

#include "battle/battle_context.h"

// Fills the coverage fields for the selector's enemy-table script.
void QvAscCoverage(QvBattleContext* ctx, int32_t selector, int32_t techFlag);
