// The exit tiles: when the lead has walked onto a tile whose exit byte names
// an exit of the location's ROM exit table that lies on the lead's row or
// column, the exit is staged; the field frame's exit commit then requests
// the load.
#pragma once

#include <cstdint>

struct QvRun;
struct QvFrameLoop;

// The exit byte of a tile: $7080 + (the map masks $1D1E/$1D1F AND (tile y x
// 256 + tile x)); 0 for a null image.
struct QvWram;
uint8_t QvRunExitByte(const QvWram* w, int32_t tileX, int32_t tileY);

// One field frame's check, run after the lead's step (no battle, the lead
// not held, no stage playing, $0117 not negative, lead input allowed, a
// direction walked and the position changed). 1 when an exit was staged.
int QvRunExitTiles(QvRun* run, QvFrameLoop* loop);
