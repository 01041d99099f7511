/*
 * Builds font and picture records in memory for the text code to read. The font builder collects
 * one value per pixel, and Bytes splits these into two bit planes only at the end, so glyphs can
 * be drawn in any order and the last call to touch a pixel wins. The tile font has no builder: its
 * pixels are set straight in the planar bytes.
 */
#include "support/synthetic_font.h"

#include "base/le.h"

QvTestFontBuilder::QvTestFontBuilder(uint8_t width) { widths.fill(width); }

QvTestFontBuilder& QvTestFontBuilder::Width(int32_t glyph, uint8_t width) {
  // An unknown glyph is ignored and the call chain goes on.
  if (glyph >= 0 && glyph < 84) widths[size_t(glyph)] = width;
  return *this;
}

QvTestFontBuilder& QvTestFontBuilder::Pixel(int32_t glyph, int32_t column, int32_t row, int32_t value) {
  if (glyph >= 0 && glyph < 84 && column >= 0 && column < 12 && row >= 0 && row < 12)
    pixels[size_t(glyph)][size_t(12 * row + column)] = uint8_t(value & 3);
  return *this;
}

QvTestFontBuilder& QvTestFontBuilder::Row(int32_t glyph, int32_t row, const char* pattern) {
  // A short pattern leaves the columns after it as they were; other characters within it write 0.
  for (int32_t c = 0; c < 12 && pattern && pattern[c]; c++) {
    char ch = pattern[c];
    Pixel(glyph, c, row, ch >= '1' && ch <= '3' ? ch - '0' : 0);
  }
  return *this;
}

QvTestFontBuilder& QvTestFontBuilder::Fill(int32_t glyph, int32_t value) {
  for (int32_t r = 0; r < 12; r++)
    for (int32_t c = 0; c < 12; c++) Pixel(glyph, c, r, value);
  return *this;
}

QvTestFontBuilder& QvTestFontBuilder::Extra(int32_t count) {
  extra = count;
  return *this;
}

std::vector<uint8_t> QvTestFontBuilder::Bytes() const {
  std::vector<uint8_t> out(size_t(kQvTextFontMinSize), 0);
  for (size_t g = 0; g < 84; g++) {
    out[g] = widths[g];
    for (int32_t r = 0; r < 12; r++) {
      uint16_t plane0 = 0, plane1 = 0;
      for (int32_t c = 0; c < 12; c++) {
        uint8_t v = pixels[g][size_t(12 * r + c)];
        // Value 3 in column 0 sets bit 11 of both planes (0x0800); bits 12-15 stay 0.
        if (v & 1) plane0 = uint16_t(plane0 | (1u << (11 - c)));
        if (v & 2) plane1 = uint16_t(plane1 | (1u << (11 - c)));
      }
      // 48 bytes per glyph, 4 per row: glyph 1, row 2 starts at 84 + 48 + 8 = 140.
      uint8_t* row = &out[84 + 48 * g + 4 * size_t(r)];
      QvPutLe16(row, plane0);
      QvPutLe16(row + 2, plane1);
    }
  }
  if (extra > 0) out.resize(out.size() + size_t(extra), 0);
  // A cut longer than the record leaves it empty.
  if (extra < 0) out.resize(size_t(-extra) < out.size() ? out.size() - size_t(-extra) : 0);
  return out;
}

QvTextFont QvTestFontOf(const std::vector<uint8_t>& record) {
  QvTextFont f{};
  QvTextFontFrom(&f, record.data(), record.size());
  return f;
}

std::vector<uint8_t> QvTestTileFont() { return std::vector<uint8_t>(size_t(kQvTileFontSize), 0); }

void QvTestTilePixel(std::vector<uint8_t>& font, int32_t tile, int32_t column, int32_t row, int32_t value) {
  if (tile < 0 || tile > 255 || column < 0 || column > 7 || row < 0 || row > 7) return;
  size_t at = 16 * size_t(tile) + 2 * size_t(row);
  // Pixels past the end of a shortened font are dropped.
  if (at + 1 >= font.size()) return;
  uint8_t bit = uint8_t(0x80 >> column);
  // Each plane bit is set or cleared, so a pixel can be drawn over: 2 on top of 1 clears plane 0
  // and sets plane 1.
  font[at] = uint8_t(value & 1 ? font[at] | bit : font[at] & ~bit);
  font[at + 1] = uint8_t(value & 2 ? font[at + 1] | bit : font[at + 1] & ~bit);
}

void QvTestTileRow(std::vector<uint8_t>& font, int32_t tile, int32_t row, const char* pattern) {
  for (int32_t c = 0; c < 8 && pattern && pattern[c]; c++) {
    char ch = pattern[c];
    QvTestTilePixel(font, tile, c, row, ch >= '1' && ch <= '3' ? ch - '0' : 0);
  }
}

std::array<uint8_t, 3> QvTestWindowPixel(int32_t row, int32_t column) {
  return {uint8_t(row), uint8_t(column), 0xA5};
}

std::vector<uint8_t> QvTestWindowPicture(int32_t rows, int32_t extra) {
  std::vector<uint8_t> out(1 + 768 * size_t(rows), 0);
  // One byte holds the row count, so 255 is the largest that reads back as given.
  out[0] = uint8_t(rows);
  for (int32_t i = 0; i < rows; i++)
    for (int32_t j = 0; j < 256; j++) {
      std::array<uint8_t, 3> p = QvTestWindowPixel(i, j);
      // Row 2, column 5 starts at 1 + 1536 + 15 = 1552.
      uint8_t* px = &out[1 + 768 * size_t(i) + 3 * size_t(j)];
      px[0] = p[0];
      px[1] = p[1];
      px[2] = p[2];
    }
  if (extra > 0) out.resize(out.size() + size_t(extra), 0);
  if (extra < 0) out.resize(size_t(-extra) < out.size() ? out.size() - size_t(-extra) : 0);
  return out;
}

void QvTestTextAssetsAdd(QvTestContainer& c, const std::vector<uint8_t>* font, const std::vector<uint8_t>* tile_font,
                         const std::vector<uint8_t>* window) {
  if (font) QvTestContainerAdd(c, kQvTestKindTextFont, 0, *font);
  if (tile_font) QvTestContainerAdd(c, kQvTestKindTileFont, 0, *tile_font);
  if (window) QvTestContainerAdd(c, kQvTestKindWindowPicture, 0, *window);
}
