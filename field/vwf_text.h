// The variable-width text renderer of the menus, the overworld and the battle
// messages: 12 x 12 two-bit glyphs set at any pixel position into a tile
// buffer in the work RAM. All its state is the text direct page
// $7E:0200-$02A1; strings, dictionary, names and fonts are read at their
// console addresses through the renderer's 24-bit bus below.
//
// Calling order: fill $020C-$0214 (and $02A1, the arguments at $0200 on),
// Start, then for each step set $0213 to the characters the step may draw,
// Step, and read the mode byte $0215:
//   0     the string ended (idle)
//   3     a code $03 pause, its parameter in $0216
//   4     started, not yet stepped
//   5-12  a line or page code (the caller moves the destination $0210 or
//         waits; the next step sets the line's start x)
//   16    the step's character budget ran out
// A code $10 ends the step and leaves the mode as it was. A dictionary entry,
// a name or a number may span steps.
//
// Inputs: $020C string number; $020D-$020F the string pointer table (its
// bank is the bank of every string); $0210-$0212 the tile buffer's line;
// $0213 characters left in this step; $0214 layout flags (low nibble 0:
// tile rows of 256 bytes, else 512; low nibble 2: lines start 8 pixels
// further left; the byte 2, or bit 7: the first line starts at pen x 0);
// $02A1 nonzero: numbers in hexadecimal.
#pragma once

#include <cstdint>

struct QvWram;

// The renderer's context, made by each call; everything that lasts is in the
// work RAM.
struct QvTextVwf {
  QvWram* wram;
  const uint8_t* rom;
  int32_t romLen;
  int32_t stop;       // set by an unsupported code: the step fails
  uint8_t* bank7F;    // battle variants: stands in for bank $7F (null: none)
  int32_t bank7FLen;  // bytes of bank7F
};

// The bus (addresses bank x $10000 + offset, taken AND $FFFFFF):
//   $7F with a buffer    buffer[offset] below its size, else 0 / dropped
//   $7E, $7F otherwise   the work RAM
//   bit 6 clear banks    offset below $2000: work RAM $7E:offset;
//                        $2000-$7FFF: 0 / dropped; $8000 up: the ROM
//   other banks          the ROM at (bank AND $3F) x $10000 + offset
// The ROM is read through QvRomByte (0 outside it) and never written.
uint8_t QvTextVwfRead8(const QvTextVwf* v, uint32_t addr);
// Two byte reads, the second at the 24-bit address + 1.
uint16_t QvTextVwfRead16(const QvTextVwf* v, uint32_t addr);
void QvTextVwfWrite8(QvTextVwf* v, uint32_t addr, uint32_t value);

// Draws glyph c at pen x $0234 into the line at $0210, then advances the pen
// by the glyph's width and counts it in $0217.
void QvTextVwfGlyphDraw(QvTextVwf* v, uint16_t c);

// Begins string $020C of the table at $020D.
void QvTextVwfStart(QvWram* w, const uint8_t* rom, int32_t romLen);
// One step: 0, or -1 for a mode byte past the step's table, an unsupported
// code, a whole bank of main-string bytes read without an end, or a missing
// work RAM.
int QvTextVwfStep(QvWram* w, const uint8_t* rom, int32_t romLen);
// The battle variants: the same with bank $7F taken from bank7F.
void QvTextVwfStartTo(QvWram* w, uint8_t* bank7F, int32_t bank7FLen, const uint8_t* rom, int32_t romLen);
int QvTextVwfStepTo(QvWram* w, uint8_t* bank7F, int32_t bank7FLen, const uint8_t* rom, int32_t romLen);

// Test-only: the once-a-run message of the unsupported code may be said again.
void QvTextVwfTestReset();
