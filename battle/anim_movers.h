// The animation movers, poses, orbits and trails the animation scripts run.
#pragma once

#include <cstdint>

#include "battle/battle_context.h"

// Hands a pose change on to the renderer's object-sheet hook one or two
// frames after it was made.
void QvBattleSheetHookKick(QvBattleContext* ctx);
