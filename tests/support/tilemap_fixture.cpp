/*
 * Records tilemap writes and computes what they should hold. QvTestTilemapFill lays down maps and
 * cell tables from two formulas, and QvTestTileWord reads the maps back to derive the expected
 * word for a tile. A test can compare that with WordAt at the address QvTestRingWord gives.
 */
#include "support/tilemap_fixture.h"

#include "data/vram_sink.h"
#include "field/tilemap_strips.h"
#include "field/wram.h"

static void Record(void* user, uint32_t word, const uint8_t* bytes, int32_t count) {
  static_cast<QvTestStripSink*>(user)->writes.push_back(
      {word, std::vector<uint8_t>(bytes, bytes + count), QvFieldStripKind()});
}

QvTestStripSink::QvTestStripSink() {
  const QvVramSink sink{Record, this};
  QvVramSinkInstall(&sink);
}

QvTestStripSink::~QvTestStripSink() { QvVramSinkInstall(nullptr); }

int32_t QvTestStripSink::WordAt(uint32_t word) const {
  int32_t v = -1;
  word &= 0x7FFF;
  for (const QvTestStripWrite& wr : writes) {
    const uint32_t n = uint32_t(wr.bytes.size()) / 2;
    // The masked distance lets a write run past the top of memory: two words written at 0x7FFF
    // also cover word 0, where rel is 1. Later writes win because the loop doesn't stop at the
    // first match.
    const uint32_t rel = (word - wr.word) & 0x7FFF;
    if (rel < n) v = wr.bytes[2 * rel] | (wr.bytes[2 * rel + 1] << 8);
  }
  return v;
}

// The fields don't overlap, so a word names its cell: layer 0, cell 5, set 1, quadrant 2 gives
// 0x1416. Layer 2 ignores set.
uint16_t QvTestCellWord(int layer, uint8_t cell, int set, int quadrant) {
  if (layer == 2) return uint16_t(0x2000 | cell << 2 | quadrant);
  return uint16_t(0x1000 | (set & 1) << 10 | cell << 2 | quadrant);
}

// Steps of 4 along a row and 0x3B down a column don't repeat within 64 cells, even after the cut
// to 8 bits.
static uint8_t MapCell(int layer, uint32_t row, uint32_t column) {
  return uint8_t(column * 4 + row * 0x3B + uint32_t(layer) * 0x55 + 1);
}

void QvTestTilemapFill(QvWram* w) {
  for (int set = 0; set < 2; set++)
    for (int cell = 0; cell < 256; cell++)
      for (int q = 0; q < 4; q++)
        QvWramWrite16(w, 0x7EB000 + 8 * uint32_t(cell + 256 * set) + 2 * uint32_t(q),
                      QvTestCellWord(0, uint8_t(cell), set, q));
  for (int cell = 0; cell < 256; cell++)
    for (int q = 0; q < 4; q++)
      QvWramWrite16(w, 0x7EC000 + 8 * uint32_t(cell) + 2 * uint32_t(q), QvTestCellWord(2, uint8_t(cell), 0, q));
  for (uint32_t r = 0; r < 64; r++) {
    for (uint32_t c = 0; c < 64; c++) {
      const uint32_t p = 0x7E3000 + 256 * r + c;
      for (int k = 0; k < 3; k++) QvWramWrite8(w, p + 0x40 * uint32_t(k), MapCell(k, r, c));
      // Bit 0 picks the cell set for layer 0 and bit 1 for layer 1; row 1, column 1 gives 3, set 1
      // for both.
      QvWramWrite8(w, p + 0xC0, (r + 2 * c) & 3);
    }
  }
}

uint16_t QvTestTileWord(const QvWram* w, int layer, uint16_t x, uint16_t y, uint8_t columnMask, uint8_t rowMask) {
  const uint32_t column = (x >> 1) & columnMask, row = (y >> 1) & rowMask;
  const uint32_t p = 0x7E3000 + 256 * row + column;
  const uint8_t cell = QvWramRead8(w, p + 0x40 * uint32_t(layer));
  const int set = (QvWramRead8(w, p + 0xC0) >> layer) & 1;
  return QvTestCellWord(layer, cell, set, (y & 1) * 2 + (x & 1));
}

// Two 32-column screens lie 1024 words apart: x 33, y 2 is m + 1024 + 64 + 1.
uint32_t QvTestRingWord(uint16_t m, uint32_t x, uint32_t y) {
  x &= 63;
  y &= 31;
  return (uint32_t(m) + (x & 31) + 32 * y + (x & 32 ? 1024 : 0)) & 0x7FFF;
}
