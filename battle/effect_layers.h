// Effect-layer compositing.
#pragma once

#include <cstdint>

#include "battle/battle_context.h"

struct QvWram;

// Swaps the kept line state in (1) or back (0).
void QvBfxLineStateSwap(QvBattleContext* ctx, int32_t swapIn);
// The held base scroll record of that image, or null.
const uint8_t* QvBfxScrollBase(const QvWram* w);
