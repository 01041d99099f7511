// Fixtures of the tilemap strip tests: a video-memory sink that keeps each
// write with the map-stream kind in force, synthetic cell maps whose tile
// words name their cell, and the tilemap ring as the game lays it out.
#pragma once

#include <cstdint>
#include <vector>

struct QvWram;

struct QvTestStripWrite {
  uint32_t word;
  std::vector<uint8_t> bytes;
  int32_t kind;
};

// Installed while it lives.
struct QvTestStripSink {
  std::vector<QvTestStripWrite> writes;
  QvTestStripSink();
  ~QvTestStripSink();
  QvTestStripSink(const QvTestStripSink&) = delete;
  QvTestStripSink& operator=(const QvTestStripSink&) = delete;
  // The tilemap word at a word address after all writes so far (-1 when
  // nothing was written there).
  int32_t WordAt(uint32_t word) const;
};

// The tile words of the synthetic cells: BG1/BG2 cell c of set b quadrant q
// (0 top-left .. 3 bottom-right) is $1000 | b << 10 | c << 2 | q, BG3 cell c
// is $2000 | c << 2 | q.
uint16_t QvTestCellWord(int layer, uint8_t cell, int set, int quadrant);
// Fills the cell tables at $B000 and $C000 with those words and the four map
// tables of rows 0-63, columns 0-63 with a pattern that differs from cell to
// cell along a row and down a column.
void QvTestTilemapFill(QvWram* w);
// The tile word the strips must hold for 8-pixel column x and row y of a
// layer, with the given column and row masks (read from the maps, the word
// from the formula above).
uint16_t QvTestTileWord(const QvWram* w, int layer, uint16_t x, uint16_t y, uint8_t columnMask, uint8_t rowMask);
// The word address of ring column x (0-63), row y (0-31) of a tilemap at m.
uint32_t QvTestRingWord(uint16_t m, uint32_t x, uint32_t y);
