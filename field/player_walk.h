// The lead's walk over the location's tile properties, routine by routine as
// the game runs it each field frame: the pad's direction becomes a velocity,
// the lead's collision box is probed against the tile tables and the other
// objects, the lead slides around corners, and the tile it walks onto gives
// its walk level, sprite priorities, current (conveyor) and trigger tile.
// Beside it the object-ahead test that object movement asks.
//
// Every routine works on the work-RAM image it is handed ($7E addresses as
// the game's, objects as their offsets 2n) and keeps the game's 16-bit
// arithmetic with its carry chains: a probe point such as X + $70 + vx takes
// the carry of the first add into the second, so it is one more than the
// plain sum when X + $70 passes $FFFF.
//
// The lead is the object at $0197; a lead byte with bit 7 set names no
// object, and the direction routines and the accept then stop the lead
// (vx = vy = 0) without probing or writing any object's bytes.
#pragma once

#include <cstdint>

#include "base/le.h"

struct QvWram;

// Property bytes 1-3 of the tile under the probe point (column $1D67 AND
// $1D1E, row $1D69 AND $1D1F): 0 with the bytes, non-zero on failure (a tile
// outside the map). Any out may be null.
typedef int (*QvWalkTileProbeFn)(QvWram* w, uint8_t* b1, uint8_t* b2, uint8_t* b3);

// Set when the walk writes the lead's level ($0155) and priorities
// ($0C00/$0C01 + lead); the host clears it before a walk frame.
extern int32_t qvWalkLevelWritten;

// One frame of the lead's walk: current, pad, collision pass, scroll request.
void QvWalkFrame(QvWram* w);
// Installs the tile probe; null installs QvWalkTileProbe.
void QvWalkProbeSet(QvWalkTileProbeFn fn);
// The default probe: the tables $30C0, $7000 and $7040 of the image at the
// tile index; never fails.
int QvWalkTileProbe(QvWram* w, uint8_t* b1, uint8_t* b2, uint8_t* b3);

// The pad's step for a direction nibble (bit 0 right, 1 left, 2 down, 3 up),
// 32 with the run flag, else 16, added to the velocity's low bytes.
void QvWalkPadVelocity(QvWram* w, uint8_t nibble, uint8_t run);
// The direction routine that the signs of the velocity's low bytes select.
void QvWalkDispatch(QvWram* w);
void QvWalkRight(QvWram* w);
void QvWalkLeft(QvWram* w);
// The horizontal move's tests and slides, with the leading edge in $1D66.
void QvWalkSlideHorizontal(QvWram* w);
void QvWalkVertical(QvWram* w, int up);
void QvWalkUpRight(QvWram* w);
void QvWalkUpLeft(QvWram* w);
void QvWalkDownRight(QvWram* w);
void QvWalkDownLeft(QvWram* w);
// Commits the move: destination tile, level, priorities, trigger tile and
// the current for the next frame. The lead's position itself is the host's
// to move by the velocity.
void QvWalkAccept(QvWram* w);

// The tile under the probe point ($1D66, $1D68): 0 free, 1 blocked, 2 a
// chest tile or a failed probe (no slide around it).
int QvWalkProbe(QvWram* w);
// The chest-map test, the probe and the level test: 1 blocked, with *failed
// set (when not null) for a chest tile or a failed probe.
int QvWalkTileTest(QvWram* w, int* failed);
// Level, bridge flag, priorities and shape values from $1D58/$1D5A/$1D5C.
void QvWalkTileDerive(QvWram* w);
// 0 or 1: the half of a tile of shape type (0-63) that the point with these
// fractions lies in. Slope types 2-23 read the three slope tables.
int QvWalkTileHalf(uint8_t type, uint8_t fx, uint8_t fy);
// 1 when the probed half tile blocks a lead on level $0155.
int QvWalkLevelBlocked(const QvWram* w);
// Object contact at the probe point: the solid bit of the first object in
// range (its offset in $01EB), 0 when none is.
int QvWalkObjectHit(QvWram* w);

// 1 when a solid object stands right ahead of the object at offset j (2n)
// in its facing. 0, with nothing written, for an offset that is odd or
// beyond the 64 objects' arrays.
int QvObjBlockedAhead(QvWram* w, int j);
// The box test of QvObjBlockedAhead for facing 0-3: the other object at
// (xi, yi), the mover at (xo, yo), carry 1 when the other's offset is not
// below the mover's.
int QvObjBoxAhead(int facing, uint16_t xi, uint16_t yi, uint16_t xo, uint16_t yo, int carry);

// The scroll-limit tests of the lead's tile (lead: its offset 2n). A lead
// offset that names no object (odd, or 128 and up) counts as at the limit,
// so the camera is asked for nothing.
int QvWalkAtLeftLimit(const QvWram* w, int lead);
int QvWalkAtRightLimit(const QvWram* w, int lead);
int QvWalkAtTopLimit(const QvWram* w, int lead);
int QvWalkAtBottomLimit(const QvWram* w, int lead);

// The game's ADC and SBC on 16 bits: a + b + carry, and a - b - 1 + carry
// (carry set when no borrow); *carry takes the carry out.
uint16_t QvAdc16(uint16_t a, uint16_t b, int* carry);
uint16_t QvSbc16(uint16_t a, uint16_t b, int* carry);
// Little-endian words at p + off.
inline uint16_t QvRd16(const uint8_t* p, uint32_t off) { return QvLe16(p + off); }
inline void QvWr16(uint8_t* p, uint32_t off, uint16_t v) { QvPutLe16(p + off, v); }

// Test-only: the default probe again, qvWalkLevelWritten clear and the
// QV_9923DBG switch forgotten.
void QvWalkTestReset();
