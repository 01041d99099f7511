// Animation-script arming.
#pragma once

#include <cstdint>

#include "battle/battle_context.h"

struct QvWram;

// Picks the live action's selector ($9877), runs the coverage check and
// returns the action's length in frames.
int32_t QvAscActionArm(QvBattleContext* ctx, int32_t actor, int32_t techFlag);
// Resets the script state and arms the script of the selector: party 1 the
// party tables (type 0 physical, 1 tech, 2 item), party 0 the enemy tables.
void QvAscArm(QvBattleContext* ctx, int32_t selector, int32_t type, int32_t party);
// Builds $A017 and the target list.
void QvBattleTargetListBuild(QvWram* w);
