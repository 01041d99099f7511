// The chrome's tables of a test pack, written in place: chrome tiles of one
// index, palette colours, tile-map entries, gradient run lists and the load
// screen's bands. A QvTestChromeTables clears them, the chrome's kept state
// and the chrome's tile base (768) when it is made and when it goes.
#pragma once

#include <cstdint>
#include <initializer_list>

struct QvTestChromeTables {
  QvTestChromeTables();
  ~QvTestChromeTables();
  QvTestChromeTables(const QvTestChromeTables&) = delete;
  QvTestChromeTables& operator=(const QvTestChromeTables&) = delete;
};

// Every pixel of chrome tile `tile` (768-1007) is palette index `index`.
void QvTestChromeTileSolid(int32_t tile, uint8_t index);
// Pixel (x, y) of a chrome tile.
void QvTestChromeTilePixel(int32_t tile, int32_t x, int32_t y, uint8_t index);
// Colour `index` of row `row` of a chrome palette (qvMenuChromePal, ...).
void QvTestChromePalColour(uint8_t* palette, int32_t row, int32_t index, uint8_t r, uint8_t g, uint8_t b);
// Entry (column, row) of map `which` of a table of 32 x 28 maps.
void QvTestChromeMapPut(uint8_t* table, int32_t which, int32_t col, int32_t row, uint16_t entry);
// Every entry of rows first..last, columns first..last of map `which`.
void QvTestChromeMapFill(uint8_t* table, int32_t which, int32_t firstRow, int32_t lastRow, int32_t firstCol,
                         int32_t lastCol, uint16_t entry);
// A style's 16-byte run list in qvMenuWinList (the rest of it 0).
void QvTestChromeRuns(int32_t style, std::initializer_list<uint8_t> runs);
// Band b of the load screen: lines first..last scroll by `scroll`.
void QvTestChromeBand(int32_t band, int16_t first, int16_t last, int16_t scroll);
// A chrome map entry: tile, palette row, flips.
constexpr uint16_t QvTestChromeEntry(int32_t tile, int32_t row, bool flipX = false, bool flipY = false) {
  return uint16_t((tile & 0x3FF) | (row & 7) << 10 | (flipX ? 0x4000 : 0) | (flipY ? 0x8000 : 0));
}
