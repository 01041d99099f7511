// The ROM tables the effect windows read, in a synthetic image: the angle
// magnitude table, the bearing octants, the line bases of the rasterisers,
// the wipe's edge points, the solids' model points, the orbit radii and the
// random table. Every value is made up by the test that places it.
#pragma once

#include <cstdint>

#include "support/synthetic_rom.h"

// Every entry of the 256-byte magnitude table := v; entry a := v.
void QvTestBfxMagFill(QvTestRom& rom, uint8_t v);
void QvTestBfxMag(QvTestRom& rom, uint8_t a, uint8_t v);
// The bearing table's byte for the rounded distances dx8 and dy8 (each a
// multiple of 8).
void QvTestBfxOctant(QvTestRom& rom, int32_t dx8, int32_t dy8, uint8_t m);
// The four line bases: even frame shape 0, shape 1, odd frame shape 0, 1.
// The plain set points shape s at window s of the frame's table.
void QvTestBfxLineBases(QvTestRom& rom, const uint16_t bases[4]);
void QvTestBfxLineBasesPlain(QvTestRom& rom);
// The wipe's table point of position p.
void QvTestBfxWipePoint(QvTestRom& rom, uint8_t p, uint8_t x, uint8_t y);
// The 256 bytes of the random table.
void QvTestBfxRandomTable(QvTestRom& rom, const uint8_t bytes[256]);
// Orbit radii entry k (four bytes).
void QvTestBfxOrbitRadii(QvTestRom& rom, int32_t k, const uint8_t r[4]);
