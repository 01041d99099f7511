// Animation-script arming.
#pragma once

#include <cstdint>

#include "battle/battle_context.h"

struct QvWram;

// The game's animation selector of the live action.
inline constexpr uint32_t kQvAscSelector = 0x9877;

// Picks the live action's selector ($9877), runs the coverage check and
// returns the action's length in frames.
int32_t QvAscActionArm(QvBattleContext* ctx, int32_t actor, int32_t techFlag);
// Resets the script state and arms the script of the selector: party 1 the
// party tables (type 0 physical, 1 tech, 2 item), party 0 the enemy tables.
void QvAscArm(QvBattleContext* ctx, int32_t selector, int32_t type, int32_t party);
// Builds $A017 and the target list.
void QvBattleTargetListBuild(QvWram* w);
// 1 when the actor can walk to its target over the battle-field grid.
int32_t QvAscReachable(QvBattleContext* ctx, int32_t actor, int32_t target);
// The wave search of the reach test over a grid copy (free cells 0): 1 when
// goal is met within 30 waves from start. The grid is marked as it goes.
int32_t QvAscGridReach(uint8_t grid[256], uint8_t start, uint8_t goal);
// The fixed action lengths in frames.
int32_t QvAscPcAttackFrames(int32_t selector);
int32_t QvAscItemFrames(int32_t item);
int32_t QvAscTechFrames(int32_t tech);
// Tests only: QV_BATTLE_ASCTRACE is read again.
void QvAscArmTraceTestReset();
