// The handlers of the animation-script ops that move, for the rows of
// kQvAscMotionOps (asc_ops_motion.cpp); the op bytes each serves in the
// comment. Only the op table calls them.
#pragma once

#include <cstdint>

#include "battle/asc_ops.h"

// Slides, hops over slides, homing, route walks, hop-slides and move waits.
int32_t QvAscOpSlide(QvBattleContext* ctx, QvAscOp* op);       // 10-12, 98-9D
int32_t QvAscOpHoming(QvBattleContext* ctx, QvAscOp* op);      // 15
int32_t QvAscOpWalk(QvBattleContext* ctx, QvAscOp* op);        // 16-18
int32_t QvAscOpHopSlide(QvBattleContext* ctx, QvAscOp* op);    // D2
int32_t QvAscOpSlideMid(QvBattleContext* ctx, QvAscOp* op);    // D3
int32_t QvAscOpMoveWait(QvBattleContext* ctx, QvAscOp* op);    // D4-D6
int32_t QvAscOpStoreAlong(QvBattleContext* ctx, QvAscOp* op);  // D7
// Orbits and forward moves.
int32_t QvAscOpOrbit(QvBattleContext* ctx, QvAscOp* op);    // C0-C3
int32_t QvAscOpForward(QvBattleContext* ctx, QvAscOp* op);  // A2, A8, A9

// The motion ops' shared view of the game state.
// 1 for a combatant index 0-10.
inline int QvAscIsCmb(int32_t c) { return c >= 0 && c <= 10; }
// The ROM byte at off, 0 past the image or without one.
uint8_t QvAscRomByteOr0(int32_t off);
// The low bytes of effect object k's position.
void QvAscObjLow(const QvBattleContext* ctx, int32_t k, int32_t* x, int32_t* y);
// The facing code of a bearing.
uint8_t QvAscFaceOf(int32_t bearing);
