/*
 * Builds the whole 2-bit planar font in one zeroed buffer, by two routes. Letter glyphs and the
 * two marks are stroked pixel by pixel with a shadow, while the HUD tiles are copied from digit
 * drawings. The two routes write separate codes ($5D-$6F for the drawings; $2D, $2F and $A0 up for
 * the strokes), so neither has to clear what the other left.
 */
#include "support/demo_menu_font.h"

#include <array>

#include "render/text_font.h"
#include "support/demo_font.h"

namespace {

using Tile = std::array<const char*, 8>;

// 8 rows of 8 pixel digits ('.' is 0) into tile t of the font.
void Put(std::vector<uint8_t>& font, int32_t t, const Tile& rows) {
  // A tile takes 16 bytes, so tile $67 starts at byte 1648. Nothing checks t, which must stay
  // under 256.
  uint8_t* tile = font.data() + 16 * t;
  for (int32_t y = 0; y < 8; y++)
    for (int32_t x = 0; x < 8; x++) {
      const char ch = rows[size_t(y)][x];
      const int32_t v = ch == '.' ? 0 : ch - '0';
      // Each row is a low-plane byte and then a high-plane byte, with the leftmost pixel in bit 7:
      // a '2' at x 1, y 1 sets $40 in byte 3. The bits are only ORed in, so the tile must still be
      // blank.
      if (v & 1) tile[2 * y] |= uint8_t(0x80 >> x);
      if (v & 2) tile[2 * y + 1] |= uint8_t(0x80 >> x);
    }
}

constexpr Tile kLabels[3] = {
    {"1...1...", "1...1...", "1...1...", "11111...", "1...1...", "1...1...", "1...1...", "........"},  // H
    {"1...1...", "11.11...", "1.1.1...", "1.1.1...", "1...1...", "1...1...", "1...1...", "........"},  // M
    {"1111....", "1...1...", "1...1...", "1111....", "1.......", "1.......", "1.......", "........"},  // P
};
constexpr Tile kSlash = {"....1...", "....1...", "...1....", "...1....", "..1.....", "..1.....", ".1......",
                         "........"};
constexpr Tile kCapLeft = {"........", "22222222", "2.......", "2.......", "2.......", "2.......", "22222222",
                           "........"};
constexpr Tile kCapRight = {"........", "22222222", ".......2", ".......2", ".......2", ".......2", "22222222",
                            "........"};
// The hand: a finger pointing right over the four quarters.
constexpr Tile kHand[4] = {
    {"........", "........", "........", "........", "..111111", ".1222222", "12222222", "12222222"},
    {"........", "........", "........", "........", "11111...", "2222211.", "22222221", "22222221"},
    {"12222222", "12222222", ".1222222", "..111111", "........", "........", "........", "........"},
    {"22222221", "22222221", "2222211.", "11111...", "........", "........", "........", "........"},
};

}  // namespace

std::vector<uint8_t> QvTestDemoMenuFont() {
  std::vector<uint8_t> font(4096, 0);
  auto pixel = [&](int32_t code, int32_t x, int32_t y, int32_t v) {
    // Shadows and tall glyphs may run past the cell; dropping those pixels keeps them out of the
    // neighbouring tiles.
    if (x < 0 || x > 7 || y < 0 || y > 7) return;
    uint8_t* t = font.data() + 16 * code;
    const uint8_t bit = uint8_t(0x80 >> x);
    // The stroke (3) wins over the shadow (1).
    const int32_t old = ((t[2 * y] & bit) ? 1 : 0) | ((t[2 * y + 1] & bit) ? 2 : 0);
    if (old == 3) return;
    // Both bits are cleared before they are set, so a stroke replaces the shadow that the row
    // above has already cast there.
    t[2 * y] = uint8_t((t[2 * y] & ~bit) | ((v & 1) ? bit : 0));
    t[2 * y + 1] = uint8_t((t[2 * y + 1] & ~bit) | ((v & 2) ? bit : 0));
  };
  auto glyph = [&](int32_t code, int32_t width, int32_t rows, const char* const* lines) {
    // Counting 7 columns, not 8, leaves room for the shadow: width 7 starts at column 0 and its
    // shadow ends in column 7, width 1 starts at column 3.
    const int32_t left = (7 - width) / 2;  // narrow letters sit in the middle of their cell
    for (int32_t y = 0; y < rows && y < 8; y++)
      for (int32_t x = 0; x < width; x++)
        if (lines[y][x] == '#') {
          pixel(code, left + x + 1, y + 1, 1);
          pixel(code, left + x, y, 3);
        }
  };
  // The second bound keeps the code within the font's 256 tiles. A glyph without a drawing leaves
  // its tile blank.
  for (int32_t g = 0; g < kQvTextGlyphs && 0xA0 + g < 256; g++) {
    QvTestDemoGlyph d{};
    if (QvTestDemoFontGlyph(g, &d)) glyph(0xA0 + g, d.width, d.rows, d.lines);
  }
  // The menu clock's separator (0x2D) and the capped figure's mark (0x2F).
  static const char* const kColon[7] = {".", ".", "#", ".", ".", "#", "."};
  static const char* const kDash[7] = {"....", "....", "....", "####", "....", "....", "...."};
  glyph(0x2D, 1, 7, kColon);
  glyph(0x2F, 4, 7, kDash);
  for (int32_t k = 0; k < 3; k++) Put(font, 0x64 + k, kLabels[k]);
  Put(font, 0x5F, kSlash);
  Put(font, 0x5D, kCapLeft);
  Put(font, 0x5E, kCapRight);
  for (int32_t k = 0; k < 4; k++) Put(font, 0x60 + k, kHand[k]);
  // The gauge's cells: the frame's top and bottom rows, and n pixel columns
  // filled in cell $67 + n.
  for (int32_t n = 0; n <= 8; n++) {
    // The ninth char stays zero and ends the string. For n = 3 the row reads 111 and five dots.
    char fill[9] = {};
    for (int32_t x = 0; x < 8; x++) fill[x] = x < n ? '1' : '.';
    Put(font, 0x67 + n, {"........", "22222222", fill, fill, fill, fill, "22222222", "........"});
  }
  return font;
}
