// The effect programs.
#pragma once

#include <cstdint>

#include "battle/battle_context.h"

// The per-frame service of both program slots.
void QvBfxProgTick(QvBattleContext* ctx);
// Counts an effect program stopped by an unknown op (QvBfxProgStops reads it).
void QvBfxProgStopCount();
// The number of effect programs stopped by an unknown op since the start.
int32_t QvBfxProgStops();
// Arms both program slots from the effect's header.
void QvBfxProgArm(QvBattleContext* ctx, int32_t id);
