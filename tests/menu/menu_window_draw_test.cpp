/*
 * Checks the tile entries that make up a menu window. A six-byte descriptor gives the style, the
 * high byte of every entry, the column and row, then the width and height. The drawing function
 * reports entries through a callback, which Emit gathers into a list, and returns 1, or 0 when it
 * draws nothing. A second function places the same entries in a 32 x 28 tilemap at the
 * descriptor's position.
 */
#include "menu/menu_window_draw.h"

#include <gtest/gtest.h>

#include <vector>

#include "menu/menu_context.h"
#include "support/synthetic_rom.h"

namespace {
// Column and row count from the window's own corner: a window placed at 4, 5 still starts at 0, 0.
struct Tile {
  int32_t col, row;
  uint16_t entry;
  // Lets EXPECT_EQ compare whole lists, order included.
  bool operator==(const Tile&) const = default;
};
std::vector<Tile> Emit(const QvTestRom& rom, std::initializer_list<uint8_t> d, int32_t style, int* result = nullptr) {
  std::vector<Tile> tiles;
  std::vector<uint8_t> desc(d);
  const int r = QvMenuWindowDraw(
      rom.data(), int32_t(rom.size()), desc.data(), style,
      [](void* user, int32_t col, int32_t row, uint16_t entry) {
        // The lambda captures nothing so that it can pass as a plain function pointer; the list
        // travels through the user argument.
        static_cast<std::vector<Tile>*>(user)->push_back({col, row, entry});
      },
      &tiles);
  if (result) *result = r;
  return tiles;
}
QvTestRom FillRom() {
  QvTestRom rom = QvTestRomMake();
  // Sixteen different bytes, so an inside entry tells which pattern byte it came from.
  for (int32_t i = 0; i < 16; i++) QvTestRomPut8(rom, kQvMenuWindowFillRom + i, uint8_t(0x40 + i));
  return rom;
}
}  // namespace

TEST(MenuWindowDraw, AThreeByThreeWindowEmitsItsNineEntriesInRows) {
  const QvTestRom rom = FillRom();
  int r = 0;
  // Style 1 from the caller: base $2014.
  const std::vector<Tile> tiles = Emit(rom, {0x00, 0x20, 4, 5, 3, 3}, 1, &r);
  EXPECT_EQ(r, 1);
  // The low byte is 20 x style, 0x14 here, and the high byte is the descriptor's second. The one
  // inside tile adds pattern byte 0, giving 0x2054.
  const uint16_t base = 0x2014, fill = 0x2014 + 0x40;
  const std::vector<Tile> want = {
      {0, 0, base},     {1, 0, uint16_t(base + 1)}, {2, 0, uint16_t(base | 3)},
      {0, 1, uint16_t(base + 4)}, {1, 1, fill},             {2, 1, uint16_t(base + 5)},
      {0, 2, uint16_t(base + 8)}, {1, 2, uint16_t(base + 9)}, {2, 2, uint16_t(base + 11)},
  };
  EXPECT_EQ(tiles, want);
}

TEST(MenuWindowDraw, EdgesAlternateDownTheSidesAndTheInsideRepeatsTheRomPattern) {
  const QvTestRom rom = FillRom();
  const std::vector<Tile> tiles = Emit(rom, {0x00, 0x00, 0, 0, 7, 6}, 0);
  ASSERT_EQ(tiles.size(), 42u);
  // Indexing by row x 7 + column relies on the entries arriving row by row.
  auto at = [&](int32_t col, int32_t row) { return tiles[size_t(row * 7 + col)].entry; };
  // The top row: +1 at odd and +2 at even columns between the corners.
  EXPECT_EQ(at(0, 0), 0);
  for (int32_t col = 1; col <= 5; col++) EXPECT_EQ(at(col, 0), (col & 1) ? 1 : 2) << col;
  EXPECT_EQ(at(6, 0), 3);
  // The sides: +4/+5, +6/+7, +4/+5, +6/+7.
  for (int32_t row = 1; row <= 4; row++) {
    EXPECT_EQ(at(0, row), (row & 1) ? 4 : 6) << row;
    EXPECT_EQ(at(6, row), (row & 1) ? 5 : 7) << row;
  }
  EXPECT_EQ(at(0, 5), 8);
  EXPECT_EQ(at(3, 5), 9);
  EXPECT_EQ(at(6, 5), 11);
  // The inside: ROM byte 4 ((row - 1) & 3) + ((column - 1) & 3), wrapping after four.
  EXPECT_EQ(at(1, 1), 0x40);
  // Row 2 picks the pattern's second line and column 4 its last byte: 0x47.
  EXPECT_EQ(at(4, 2), 0x40 + 4 + 3);
  // Column 5 has wrapped to the start of the fourth line: 0x4C.
  EXPECT_EQ(at(5, 4), 0x40 + 12 + 0);
}

// With bit 7 clear the caller's style counts, cut to three bits, so 11 acts as 3. With it set the
// low bits of the byte are the style: 0xA7 is 39, and 4 x 39 = 156 enters the sum shown beside
// that case.
TEST(MenuWindowDraw, TheDescriptorsOwnStyleWinsWhenBitSevenIsSet) {
  const QvTestRom rom = FillRom();
  struct Case {
    uint8_t byte0;
    int32_t callerStyle;
    uint16_t base;
  } cases[] = {
      {0x00, 3, 60},      // the caller's style, 20 s
      {0x00, 11, 60},     // the caller's style & 7
      {0x82, 5, 40},      // the descriptor's style 2
      {0x90, 0, 0x41},    // style 16: 64 + (64 >> 6 & 1) + 4 (64 & $3F)
      {0xA7, 0, 0x0C},    // style 39: (156 + 0 + 4 x 28) & $FF
  };
  for (const Case& c : cases) {
    const std::vector<Tile> tiles = Emit(rom, {c.byte0, 0x31, 0, 0, 3, 3}, c.callerStyle);
    ASSERT_FALSE(tiles.empty());
    EXPECT_EQ(tiles[0].entry, uint16_t(0x3100 | c.base)) << int(c.byte0);
  }
}

TEST(MenuWindowDraw, TooSmallAWindowOrTooShortARomEmitsNothing) {
  const QvTestRom rom = FillRom();
  // Starts at 1 so that the 0 checked below must have been written by the call.
  int r = 1;
  EXPECT_TRUE(Emit(rom, {0, 0, 0, 0, 2, 3}, 0, &r).empty());
  EXPECT_EQ(r, 0);
  EXPECT_TRUE(Emit(rom, {0, 0, 0, 0, 3, 2}, 0, &r).empty());
  EXPECT_EQ(r, 0);
  EXPECT_EQ(Emit(rom, {0, 0, 0, 0, 0x23, 3}, 0, &r).size(), 9u);  // the width is bits 0-4: 3
  EXPECT_EQ(r, 1);
  // One byte under the minimum size, the largest ROM that must be refused.
  QvTestRom shortRom(rom.begin(), rom.begin() + kQvMenuWindowRomMin - 1);
  EXPECT_TRUE(Emit(shortRom, {0, 0, 0, 0, 3, 3}, 0, &r).empty());
  EXPECT_EQ(r, 0);
  const uint8_t desc[6] = {0, 0, 0, 0, 3, 3};
  EXPECT_EQ(QvMenuWindowDraw(nullptr, 0, desc, 0, [](void*, int32_t, int32_t, uint16_t) {}, nullptr), 0);
  EXPECT_EQ(QvMenuWindowDraw(rom.data(), int32_t(rom.size()), desc, 0, nullptr, nullptr), 0);
}

TEST(MenuWindowDraw, TheTilemapTakesTheEntriesAtTheWindowsPlaceAndDropsThoseOutside) {
  QvTestRom rom = FillRom();
  QvMenuContext c{};
  c.rom = rom.data();
  c.romSize = int32_t(rom.size());
  std::vector<uint16_t> map(32 * 28, 0xEEEE);
  // A 4 x 4 window at column 30, row 26 has only its top-left 2 x 2 tiles inside the map.
  const uint8_t desc[6] = {0x00, 0x24, 30, 26, 4, 4};
  EXPECT_EQ(QvMenuWindowToTilemap(&c, map.data(), desc, 2), 1);
  EXPECT_EQ(map[26 * 32 + 30], 0x2428);  // the top-left corner, style 2
  EXPECT_EQ(map[26 * 32 + 31], 0x2429);
  EXPECT_EQ(map[27 * 32 + 30], 0x242C);
  EXPECT_EQ(map[27 * 32 + 31], 0x2428 + 0x40);
  int32_t changed = 0;
  // Counting changes catches entries that should have been dropped: column 32 would otherwise land
  // at the start of the next map row.
  for (uint16_t e : map) changed += e != 0xEEEE;
  EXPECT_EQ(changed, 4);
  EXPECT_EQ(QvMenuWindowToTilemap(nullptr, map.data(), desc, 2), 0);
}
