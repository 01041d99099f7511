// Directions, facings and sines of object movement: the movement table block
// (a 32 x 32 direction table, a facing table and a sine table), the
// direction of a vector on the circle of 256 steps (0 east, 64 south, 128
// west, 192 north), the sine scale that turns a speed and a direction into a
// velocity, and the game's own bank-C0 forms of them over the ROM's tables
// and the work RAM's scratch bytes.
#pragma once

#include <cstdint>

struct QvWram;

inline constexpr int32_t kQvMoveTablesSize = 1600;
inline constexpr int32_t kQvMoveDirTableAt = 0;       // 32 x 32 bytes, [y * 32 + x]
inline constexpr int32_t kQvMoveFacingTableAt = 1024; // 256 bytes, direction -> facing 0-3
inline constexpr int32_t kQvMoveSineTableAt = 1280;   // 320 signed bytes

// The registered block (QvFieldMoveTableSet, at least 1,600 bytes), else the
// built-in one, made on the first call and kept for the run.
const uint8_t* QvFieldMoveTables();

// Direction 0-255 of (dx, dy), y growing down the screen; (0, 0) gives 64.
int QvFieldDirection(int dx, int dy);
// Facing 0 up, 1 down, 2 left, 3 right of a direction (taken modulo 256).
int QvFieldFacingOf(int direction);
// magnitude x sine(direction) / 256, truncated toward zero.
int QvFieldSinScale(int magnitude, int direction);

// C0/F300-table direction from the tile in $01F0/$01F1 to the tile in
// $01F2/$01F3: $01EE the direction, $01EF and $01F5 cleared, $01F6 the
// second leg and $01F4 its reduced value. Returns the direction.
int QvFieldC0Direction(QvWram* w);
// magnitude x the ROM sine at $C0:F800 + direction / 256, negative for
// directions 128-255.
int QvFieldC0SinScale(int magnitude, int direction);
// The speed words of object n (0-63) from its speed $1A00+2n and the
// direction $01EE: $1980/$1981+2n the y part, $1900/$1901+2n the x part.
void QvFieldC0VelocityPlain(QvWram* w, int n);
// The ROM's random table: $01F8 += 1, then the byte at $C0:FE00 + $01F8.
uint8_t QvFieldRandomDir(QvWram* w);

// The set-up of op $7A's arc move: the direction from $01F0-$01F3, then the
// plain speed words.
void QvFieldArcMoveSetup(QvWram* w, int n);
