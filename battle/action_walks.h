// The action walks and their grid routes: the route grid, the route
// follower and seat 0's own walk.
#pragma once

#include <cstdint>

#include "battle/battle_context.h"

struct QvWram;

// Sets up the walk of the action that starts.
void QvBattleActionWalkSetup(QvBattleContext* ctx);

// The 8.8 steps a frame of the straight line from (x0, y0) to (x1, y1) at
// speed into *stepX, *stepY (16-bit); the number of frames.
int32_t QvBattleWalkLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t speed, int32_t* stepX,
                         int32_t* stepY);

// Seat 0's walk at action frame rel.
int32_t QvBattleActionWalk(QvBattleContext* ctx, int32_t rel);

// One frame of seat 0's walk pose ladder (walkLadderIndex, walkLadderDwell).
void QvBattleWalkPoseStep(QvBattleContext* ctx);

// Copies the 16 x 16 battle grid with the cells of present combatants
// marked 0x40 (free cells 0).
void QvBattleWalkGridCopy(QvWram* w, uint8_t out[256]);

// Searches and marks a route for combatant walker to (gx, gy) and arms the
// route follower.
void QvBattleWalkRouteArm(QvBattleContext* ctx, int32_t walker, int32_t gx, int32_t gy);
// One frame of the route follower: 1 while the walker moves along the route,
// 0 when it ended (or nothing is armed, or there is no ROM image).
int32_t QvBattleWalkFace(QvBattleContext* ctx);

// The 8.8 steps a frame of a straight line from (x0, y0) to (x1, y1) at
// speed (bytes), the major axis moving speed pixels a frame; the frame count
// (0 for speed 0 or no distance).
int32_t QvBattleWalkLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t speed, int32_t* stepX,
                         int32_t* stepY);

// The grid cell of a point: (Y AND 0xF0) OR (X >> 4) of the bytes.
inline uint8_t QvBattleWalkCell(int32_t x, int32_t y) { return uint8_t((y & 0xF0) | ((x & 0xFF) >> 4)); }

// Tests only: the route and face traces are read again.
void QvBattleWalkTraceTestReset();
