// The arithmetic the cut-scene stages share: the game's random generator,
// the star field, the sine table of the ROM, the console's multiply and
// divide as the game builds them, and the perspective projection.
#pragma once

#include <cstdint>

struct QvSeqHost;
struct QvWram;

// The generator over $0386, $0008, $0351, $00F0, $00F2 and $00F4 (8-bit
// additions with the carry): returns the new $0386; the carry goes in and
// comes out through carry (0 or 1).
uint8_t QvSeqRandom(QvWram* w, uint8_t a, int* carry, uint16_t x);

// 128 stars: x and y at $0C00 + 4i and $0C01 + 4i, depth at $0E00 + 4i.
void QvSeqStarsInit(QvWram* w, uint8_t a, int carry);
// Moves the stars from the offset in word $0011 on and writes their sprites
// at $0700 + 4i; a star that passes the eye comes back at a new place.
void QvSeqStarsStep(QvWram* w, uint8_t a, int carry);

// The signed sine of the ROM's table at $F900 (angle AND $3FF; positive
// when bit 9 is set); 0 without a host.
int16_t QvSeqSin(const QvSeqHost* host, uint16_t angle);

// The 32-bit product of the words r + $F0 and r + $F2 into r + $F4-$F7.
void QvSeqMultiply(QvWram* w, uint16_t record);
// value x the word $0A00, bits 8-23 of the product, with value's sign.
int16_t QvSeqScale(QvWram* w, int16_t value);
// The rotation matrix of the angle at $0A0A into $0A14-$0A1B.
void QvSeqRotation(QvWram* w, const QvSeqHost* host);

// a / b, $FFFF for b = 0.
uint16_t QvSeqDivide(uint32_t a, uint32_t b);
// centre + the coordinate seen at depth z (c a signed byte), + carry; the
// carry out is the sum above 255.
uint8_t QvSeqProject(uint8_t c, uint8_t z, uint8_t centre, int* carry);
