// The background swap queue.
#pragma once

#include <cstdint>

#include "battle/battle_context.h"

// Once a frame.
void QvBfxBgSwapQueue(QvBattleContext* ctx);

// The effect system's state: idle, the queue empty, no exit sequence.
void QvBfxStateReset();
