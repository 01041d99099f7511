// The game's proximity tests between objects, on the 16-bit x and y words
// (1/16 pixel): the box a mover faces, the talk search's wider box and the
// bump test of the movement gate.
#pragma once

#include <cstdint>

struct QvWram;

// Positions of object n as the game's words, for QvFieldBumpTest.
typedef void (*QvFieldObjPosFn)(void* user, int n, uint16_t* x, uint16_t* y);

// Mover at (ax, ay), candidate at (bx, by), direction 0-3 (0 up, 1 down, 2
// left, 3 right); ahead is 1 when the candidate's index is not below the
// mover's.
int QvFieldBoxHit(uint16_t ax, uint16_t ay, uint16_t bx, uint16_t by, int ahead, int direction);
// The same with 448 on the facing axis and 192 across it.
int QvFieldTalkBoxHit(uint16_t ax, uint16_t ay, uint16_t bx, uint16_t by, int ahead, int direction);
// 1 when the mover may collide and a shown, solid object that is not off lies
// in its box; positions from the callback, else from $1800/$1880.
int QvFieldBumpTest(const QvWram* w, int objectCount, int mover, int direction, QvFieldObjPosFn pos, void* user);
