// The action runner: one live action (attack, tech, item, status action,
// run-off) from its opening to its close.
#pragma once

#include <cstdint>

#include "battle/battle_context.h"

// The per-frame step.
void QvBattleActionRun(QvBattleContext* ctx);
// Frames from the opening of the live action to its effects.
int32_t QvBattleActionFxLead(const QvBattleContext* ctx);
