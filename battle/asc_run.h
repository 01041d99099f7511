// The animation-script interpreter.
#pragma once

#include <cstdint>

#include "battle/battle_context.h"

// Runs one frame of the armed script at action frame rel.
void QvAscRun(QvBattleContext* ctx, int32_t rel);
// 1 when a track of the armed script stopped on an op it cannot run (the
// script will not reach its own end).
int32_t QvAscStalled(const QvBattleContext* ctx);
