// What the sprite drawing reads and writes of a field state's objects. Each
// reader checks the object against the state's object count and answers its
// neutral value outside it (and for a null state).
#pragma once

#include <cstdint>

struct QvFieldState;
struct QvFieldScene;

// 1 when the object can be drawn: active, not removed, placed and $0F00+2n
// nonzero. The outs get the sprite id, the position truncated to whole pixels
// and the facing (all 0 and not visible outside); each out may be null.
int QvFieldObjDrawInfo(const QvFieldState* s, int n, int* visible, int32_t* sprite, int32_t* x, int32_t* y,
                       int32_t* facing);
// Active, placed, not removed and drawn (`drawState` nonzero).
int QvFieldObjShown(const QvFieldState* s, int n);
// The animation words: mode, number, counted animation, loops, and the frame
// (max(frameIndex, 0) in mode 2, else animFrame); returns the change count.
// All 0 outside.
int32_t QvFieldObjAnimState(const QvFieldState* s, int n, int32_t* mode, int32_t* number, int32_t* param,
                            int32_t* loops, int32_t* frame);
// A finished counted animation ends: the loop counter $7F:0B01+2n drops to 1
// when a counted animation ($1780+2n = 2) still has more, the looping flag
// and frame index are cleared. Left to the game's own routines while
// frame-legs runs with a ROM.
void QvFieldObjAnimStop(QvFieldState* s, int n);
// The colours op $88 set for the object (a stencil object without its own
// borrows those of the first stencil object that has some): the count (0
// none), the first index and up to 16 colours (15-bit words).
int32_t QvFieldObjPalColours(const QvFieldState* s, int n, int32_t* first, uint16_t colours[16]);
// The op-$88 colour cycle, with the same stencil fallback: 1 when active and
// its first colour, frames minus one and current frame.
int QvFieldObjPalCycle(const QvFieldState* s, int n, int32_t* first, int32_t* framesMinusOne, int32_t* frame);
// Bits 7 and 6 of the collision cell under pixel (x, y); both 0 without a
// map or outside it. Outs may be null.
void QvFieldCollFlagsAt(const QvFieldScene* fs, int32_t x, int32_t y, int* bit7, int* bit6);
