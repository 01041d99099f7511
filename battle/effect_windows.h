// Effect windows and shapes: the per-line window tables ($C161 and $C4E1, by
// bit 0 of $007C), the shape records from $CAD4, the small trigonometry they
// use and the rasterisers the effect programs drive.
#pragma once

#include <cstdint>

#include "battle/battle_context.h"

struct QvWram;

// (table[a] x |r|) >> 8 over the magnitude table at 0x0EF48E, negated when
// bit 7 of r differs from bit 7 of a.
int32_t QvBfxSinMul(const uint8_t* rom, int32_t len, int32_t a, int32_t r);
// ((table[a] >> 1) x r) >> 8 for the byte r, negated for bit 7 of a.
uint8_t QvBfxSinHalf(const uint8_t* rom, int32_t len, int32_t a, int32_t r);
// (table[t] x (((table[a] >> 1) x r) >> 8)) >> 8, negated for bit 7 of a.
uint8_t QvBfxEllipseMul(const uint8_t* rom, int32_t len, int32_t a, int32_t t, int32_t r);
// The 8.8 step (a - b) / n of an edge over n lines, two's complement when
// negative; n = 0 gives 1 for a < b and 0xFFFF otherwise. *below, when
// given, says whether a < b.
uint16_t QvBfxSlope(int32_t a, int32_t b, int32_t n, int32_t* below = nullptr);
// The bearing from (x1, y1) to (x2, y2) through the octant table at
// 0x00F300 (0 without a ROM image).
uint8_t QvBfxBearing(const uint8_t* rom, int32_t len, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// [0xCD08] := the bearing between the target points, after their clamp.
void QvBfxTargetBearing(QvBattleContext* ctx);

// This frame's window table: both windows empty; window 1 full; window w
// (0 or 1) empty; window k's lines 0-215 copied from the other buffer.
void QvBfxWinClear(QvWram* w);
void QvBfxWinOpen(QvWram* w);
void QvBfxWinClose(QvWram* w, int32_t win);
void QvBfxWinCopy(QvWram* w, int32_t k);

// The triangle of the six bytes x0 y0 x1 y1 x2 y2 (mode 0 or 1) with the
// shape index [0xCC64]; the four points of quad s.
void QvBfxTriRaster(QvBattleContext* ctx, const uint8_t v[6], int32_t mode);
void QvBfxTriRasterPlain(QvBattleContext* ctx, const uint8_t v[6]);
void QvBfxQuadRaster(QvBattleContext* ctx, int32_t s);
// 0, or 1 for a wedge type above 5 (nothing is written then).
int32_t QvBfxWedgeRaster(QvBattleContext* ctx, int32_t i);

// Triangle i's vertices from its centre, radii, tilts and angles.
void QvBfxTriRecalc(const uint8_t* rom, int32_t len, QvWram* w, int32_t i);
// The spin of op 0xA8: its nine bytes (i and eight deltas).
void QvBfxTriSpin(QvBattleContext* ctx, const uint8_t b[9]);
// Rotated solid i drawn in mode a.
void QvBfxSolidDraw(QvBattleContext* ctx, int32_t i, int32_t mode);
// The point ($CB06, $CB08, $CB0A) rotated by the angles [$0049], [$004B],
// [$004D] into [$CAFE] (X), [$CB00] (Y), [$CB02] (Z).
void QvBfxRotate3(const uint8_t* rom, int32_t len, QvWram* w);
// v pulled towards the centre [$0047] by scale s (255 = hardly at all).
uint8_t QvBfxPerspective(QvWram* w, int32_t v, int32_t s);
// Quad s around the target box at byte offset box from $5DA0, rasterised.
void QvBfxQuadPlace(QvBattleContext* ctx, int32_t s, int32_t box);

// Line effects: the wave table added to the window table; the sine lines of
// op 0xB3; the spiral lines of ops 0xED and 0xF3 (operand d); the wipe of op
// 0x97 for the slot at offset off, ptr addressing its first operand.
void QvBfxWaveToLines(QvWram* w);
void QvBfxSineLines(QvBattleContext* ctx);
void QvBfxSpiralLines(QvBattleContext* ctx, int32_t op, int32_t d);
void QvBfxWipeStep(QvBattleContext* ctx, const uint8_t* rom, int32_t len, int32_t off, uint16_t ptr);
// The wipe's edges from the walk set up at $CA9F-$CAA3, in window m / 2.
void QvBfxWipeLines(QvWram* w, int32_t m, int32_t startX, int32_t startY);

// Slot placement: the orbit of op 0xC4, the orbit around target point 0 of
// op 0xC5, the jitter of op 0xD7 (slot offset off, operand a).
// The orbit of the slot at offset off: radii r[4], bases e and f.
void QvBfxOrbitPlace(QvBattleContext* ctx, int32_t off, const uint8_t r[4], int32_t e, int32_t f);
void QvBfxOrbitStep(QvBattleContext* ctx, int32_t off, int32_t a);
void QvBfxOrbitTarget(QvBattleContext* ctx, int32_t off, int32_t a);
void QvBfxJitter(QvBattleContext* ctx, int32_t off, int32_t a);
