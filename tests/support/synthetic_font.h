// Made-up fonts and window pictures for the text tests: a text font record
// (84 widths, 84 glyphs of 12 rows of two little-endian 16-bit planes, column
// c in bit 11 - c), an 8 x 8 tile font of 256 planar 2-bit tiles and a window
// picture of n rows. Nothing in them comes from the game.
//
//   QvTestFontBuilder b(6);                 // every glyph 6 pixels wide
//   b.Width(0, 12).Row(0, 3, "1..2...3");   // glyph 0 ('A'): row 3 pixels
//   std::vector<uint8_t> rec = b.Bytes();   // 4,116 bytes (+ Extra)
//   QvTextFont f = QvTestFontOf(rec);       // over rec's bytes
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "render/text_font.h"
#include "support/container_writer.h"

// Container kinds of the fonts and the window picture.
inline constexpr uint32_t kQvTestKindTextFont = 14;
inline constexpr uint32_t kQvTestKindWindowPicture = 19;
inline constexpr uint32_t kQvTestKindTileFont = 24;

struct QvTestFontBuilder {
  // Every glyph starts with the given width and no pixels.
  explicit QvTestFontBuilder(uint8_t width = 8);
  QvTestFontBuilder& Width(int32_t glyph, uint8_t width);
  // Pixel value 0-3 at column 0-11, row 0-11 of glyph 0-83 (others ignored).
  QvTestFontBuilder& Pixel(int32_t glyph, int32_t column, int32_t row, int32_t value);
  // Row of a glyph from up to 12 characters, left to right: '1'-'3' a pixel
  // value, anything else 0.
  QvTestFontBuilder& Row(int32_t glyph, int32_t row, const char* pattern);
  // Every pixel of the glyph's 12 x 12 cell set to value.
  QvTestFontBuilder& Fill(int32_t glyph, int32_t value);
  // Bytes appended after the 4,116 (a longer record); a negative count cuts
  // the record short instead (-1 gives 4,115 bytes).
  QvTestFontBuilder& Extra(int32_t count);
  std::vector<uint8_t> Bytes() const;

  std::array<uint8_t, 84> widths{};
  std::array<std::array<uint8_t, 144>, 84> pixels{};  // row-major values
  int32_t extra = 0;
};

// The font over the record's bytes (empty when the record is too short).
QvTextFont QvTestFontOf(const std::vector<uint8_t>& record);

// 4,096 zero bytes: 256 empty tiles.
std::vector<uint8_t> QvTestTileFont();
// Pixel value 0-3 at column 0-7, row 0-7 of tile 0-255 (bit 7 leftmost,
// plane 0 in byte 2 row, plane 1 in byte 2 row + 1).
void QvTestTilePixel(std::vector<uint8_t>& font, int32_t tile, int32_t column, int32_t row, int32_t value);
// Row of a tile from up to 8 characters ('1'-'3' a value, anything else 0).
void QvTestTileRow(std::vector<uint8_t>& font, int32_t tile, int32_t row, const char* pattern);

// A window picture record of n rows: byte 0 = n, then row i, pixel j =
// QvTestWindowPixel(i, j); extra bytes appended (negative cuts it short).
std::vector<uint8_t> QvTestWindowPicture(int32_t rows, int32_t extra = 0);
// R = row, G = column, B = 0xA5.
std::array<uint8_t, 3> QvTestWindowPixel(int32_t row, int32_t column);

// The records in a container for QvTextAssetsLoad (null pointers leave a kind
// out).
void QvTestTextAssetsAdd(QvTestContainer& c, const std::vector<uint8_t>* font, const std::vector<uint8_t>* tile_font,
                         const std::vector<uint8_t>* window);
