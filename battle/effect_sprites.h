// Effect sprites and object graphics.
#pragma once

#include <cstdint>

#include "battle/battle_context.h"

// The effect-object trace, once a battle frame.
void QvBfxObjTrace(QvBattleContext* ctx);
