// Synthetic data for the variable-width text renderer: fonts, widths, the
// tile column tables and dictionary entries placed at their console
// addresses in a synthetic ROM, and a reader of the tile buffer's pixels.
// Nothing in it comes from the game.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "support/synthetic_rom.h"

struct QvWram;

// A zeroed 4 MB image whose narrow ($C2:5FE6) and wide ($C2:6066) column
// tables put tile column k at byte 16 k (64 columns each).
QvTestRom QvTestVwfRom();

// Glyph code's 12 rows of 12 two-bit pixels, each row 12 characters '0'-'3'
// (column 0 first), and its advance width. Only the glyph's own nibble of a
// shared right-part byte changes. Codes below $300.
void QvTestVwfGlyphPut(QvTestRom& rom, uint16_t code, const char* const rows[12], uint8_t width);
void QvTestVwfWidthPut(QvTestRom& rom, uint16_t code, uint8_t width);
// Dictionary entry n at $DE:at: the length byte (glyphs, not bytes), then
// the bytes.
void QvTestVwfDictionaryPut(QvTestRom& rom, int32_t entry, uint16_t at, uint8_t length,
                            std::initializer_list<uint8_t> bytes);

// Pixel (x, y) of a tile buffer at the console address base: tile rows of
// row_bytes, tile column k at 16 k, two planes a pixel row.
int QvTestVwfPixel(const QvWram* w, uint32_t base, int32_t row_bytes, int32_t x, int32_t y);
