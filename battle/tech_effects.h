// The tech, item and enemy effect routines.
#pragma once

#include <cstdint>

#include "battle/battle_context.h"

// Commits the demo battle's tech of the seat against the target.
void QvBattleDemoCommitTech(QvBattleContext* ctx, int32_t seat, int32_t tech, int32_t target);
