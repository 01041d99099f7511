// The action runner: one live action (attack, tech, item, status action,
// run-off) from its opening to its close.
#pragma once

#include <cstdint>

#include "battle/battle_context.h"

// The per-frame step.
void QvBattleActionRun(QvBattleContext* ctx);
