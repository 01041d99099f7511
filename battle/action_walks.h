// The action walks and their grid routes: the route grid, the route
// follower and seat 0's own walk.
#pragma once

#include <cstdint>

#include "battle/battle_context.h"

struct QvWram;

// Sets up the walk of the action that starts.
void QvBattleActionWalkSetup(QvBattleContext* ctx);

// Seat 0's walk at action frame rel.
int32_t QvBattleActionWalk(QvBattleContext* ctx, int32_t rel);

// One frame of seat 0's walk pose ladder (walkLadderIndex, walkLadderDwell).
void QvBattleWalkPoseStep(QvBattleContext* ctx);

// Copies the 16 x 16 battle grid with the cells of present combatants
// marked 0x40 (free cells 0).
void QvBattleWalkGridCopy(QvWram* w, uint8_t out[256]);
