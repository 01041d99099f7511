// The window shape tables of the field's transitions: one entry a scan line
// (left edge, right edge; 01 00 is an empty line) in the two buffers at
// $7F:17C8 and $7F:1AC8, built by the game's circle and polygon routines. The
// builders keep their scratch in the direct page at $0300 (DP $50-$58 the
// parameters, DP $F0-$FC the work words), byte for byte as the game does.
#pragma once

#include <cstdint>

struct QvWram;

// Direct-page access at $0300 + offset, offset the 8-bit direct-page operand
// (its low 8 bits are used). Words are little-endian; the word at DP $FF takes
// its high byte from $0400, as the game's direct page does. Null images read 0
// and take no writes.
uint16_t QvDpRead16(const QvWram* w, uint32_t offset);
void QvDpWrite16(QvWram* w, uint32_t offset, uint16_t value);
uint8_t QvDpRead8(const QvWram* w, uint32_t offset);
void QvDpWrite8(QvWram* w, uint32_t offset, uint8_t value);
// The byte at the offset as a word (high byte 0), and the word store of a
// byte value: the low byte of value at the offset and 0 in the byte after.
uint16_t QvDpRead16B(const QvWram* w, uint32_t offset);
void QvDpWrite16B(QvWram* w, uint32_t offset, uint16_t value);
// (byte DP $52) x $10000 + word DP $50 + offset, as a 24-bit address (a sum
// past $FFFF carries into the bank, as the game's indirect long store does).
uint32_t QvDpLongAddr(const QvWram* w, uint32_t offset);

// Writes 01 00 at bank:start and copies it forward over count + 1 more bytes
// (count + 3 bytes in all).
void QvFieldTableFill(QvWram* w, uint8_t bank, uint16_t start, uint16_t count);
// Copies count + 1 bytes forward one at a time (an overlapping copy repeats a
// pattern); addresses wrap at 16 bits.
void QvFieldBytesReplicate(QvWram* w, uint8_t bank, uint16_t source, uint16_t destination, uint16_t count);

// The circle of centre DP $50/$52 and radius DP $54 into the table at DP $56
// in bank $7E + (DP $58 AND 1); mode bits 0-6: 0 full circle, 1 lower half at
// half height; bit 7: no fills above and below.
void QvFieldCircleTableBuild(QvWram* w, uint8_t mode);
// The four-cornered polygon of $0360-$0367 into the 256-line table at DP $50
// in bank $7E + (DP $52 AND 1): falling edges into the left-edge column,
// rising ones into the right-edge column, lines above the top and from the
// bottom line on made empty. A bottom at line 255 makes only that line empty
// (the game's copy count would wrap and fill the whole bank).
void QvFieldPolyTableBuild(QvWram* w);
// One edge, from DP $53/$55 to DP $57/$59, into the column DP $50 addresses
// (bank DP $52); the end points are exchanged in the direct page when the
// edge rises.
void QvFieldPolyEdge(QvWram* w);
// Entries for the overworld and the cut-scenes: nothing for a null image.
void QvFieldIrisBuild(QvWram* w, uint8_t mode);
void QvFieldPolyWindowBuild(QvWram* w);
