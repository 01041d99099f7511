// Small routines of the object steps that the op handlers and the movement
// code share.
#pragma once

#include <cstdint>

struct QvWram;

// The one-pixel step of the object at offset o (2 x its index, 0-127)
// toward the object whose offset $01E9/$01EA holds: the velocity bytes
// $1900/$1980+o take $F0 or $10 on each axis whose whole-pixel positions
// differ, 0 on the others. 1 and a one-frame step ($7F:0B00+o, $1A01+o)
// when they differ anywhere, else 0. Nothing for offsets outside 0-127.
int QvFieldObjStepToward(QvWram* w, int o);
// The little-endian word of the field's ROM at a file offset; bytes past the
// image read 0.
uint16_t QvFieldRomWord(int32_t offset);
