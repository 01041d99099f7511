// Object movement ordered by the event script: the run-phase handler of the
// movement ops ($8F, $92, $94-$9A, $9C-$A1, $B5, $B6), which walks an object
// toward a tile, another object or a party member, along a heading for a
// number of frames, or slides it without turning; the steps it issues (the
// velocity and frame count that the frame tick integrates, and the work-RAM
// bytes the sprite code reads), the collision gates that turn a blocked
// step, and the nudge and alignment steps that settle an object.
//
// Objects are passed as their index n; every routine does nothing for an
// object outside 0 .. objectCount - 1 and answers 0 (the gates hand the
// direction back, the run route stops the object for the frame).
#pragma once

#include <cstdint>

struct QvFieldState;

// The movement op at code offset `at` of object n: 1 while the object stays
// on the op this frame, 0 when the op is finished.
int QvFieldMoveOp(QvFieldState* s, int n, int32_t at, uint8_t op);
// The same in the shape of the interpreter's run routes: stays (ip on the
// op, kQvVmYield) or finishes (ip past the op, kQvVmGoOn); kQvVmUnrouted for
// an op that is not a movement op.
int QvFieldMoveRun(QvFieldState* s, int n, int32_t at, int32_t len);

// A step along a direction (0-255) for a number of frames (at least 1): the
// velocity from the object's speed, `moveCycles` and $1A01+2n; with `turn`
// the facing of the direction.
void QvFieldMoveIssue(QvFieldState* s, int n, int direction, int frames, int turn);
// The issued velocity into the game's bytes $1900/$1980+2n and the sprite
// priority of the step; with `animate` the walk animation follows it.
void QvFieldMoveCommit(QvFieldState* s, int n, int animate);
// Back to the standing animation of a walking object in animation mode 0.
void QvFieldWalkStop(QvFieldState* s, int n);
// Asks the state's tile-blocked callback about the tile the object reaches
// after one frame (xOffset pixels further when it does not move along x);
// nonzero when blocked, 0 when it does not move or there is no callback.
int QvFieldMoveProbe(QvFieldState* s, int n, double xOffset);
// The object-collision gate: the direction, or 48 steps on when another
// object is in the way. The first looks ahead by the direction's facing,
// the second by the object's current facing ($1600+2n).
int QvFieldMoveGate(QvFieldState* s, int n, int direction);
int QvFieldMoveGateFacing(QvFieldState* s, int n, int direction);
// The gates' counts since the start (or the last test reset): checks,
// checks skipped because the object is not gated, checks that turned the
// step. Any out may be null.
void QvFieldMoveGateCounts(int32_t* checks, int32_t* skipped, int32_t* blocked);
// With a null buffer the byte size of the gate counts; else copies them into
// the buffer (save) or back (restore), for the run-ahead.
int32_t QvFieldMoveGateStateBlock(void* buffer, int save);
// The one-pixel step toward object t: 0 when both stand on the same whole
// pixel (or t is not an object of the location).
int QvFieldMoveNudge(QvFieldState* s, int n, int t, int animate);
// The step that settles the object on pixel 8 of its tile's columns and
// pixel 15 of its rows: 0 when it stands there already.
int QvFieldMoveAlign(QvFieldState* s, int n, int animate);
// The QV_MVTRACE line of object n, when it is the traced one; returns 1.
int QvFieldMoveTrace(const QvFieldState* s, int n, uint8_t op, int32_t at, const char* label);

// Test-only: forgets the gate counts and the trace switch.
void QvFieldMoveTestReset();
