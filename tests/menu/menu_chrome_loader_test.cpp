#include <gtest/gtest.h>

#include <vector>

#include "data/table_registry.h"
#include "menu/menu_chrome.h"
#include "menu/menu_context.h"
#include "menu/menu_draw.h"
#include "menu/menu_skin.h"
#include "support/menu_chrome_tables.h"
#include "support/synthetic_rom.h"
#include "support/window_style_rom.h"

namespace {
uint8_t Widen(int32_t v) { return uint8_t((v << 3) | (v >> 2)); }
const uint8_t* Px(const std::vector<uint8_t>& f, int32_t x, int32_t y) { return f.data() + 3 * (y * 256 + x); }
}  // namespace

TEST(MenuLoaderLines, RowsShadesAndTopsFollowTheBands) {
  struct Case {
    int32_t line, row, shade;
  } cases[] = {
      {0, -1, 0},   {8, -1, 0},    {9, 3, 8},    {10, 3, 8},   {11, 3, 7},  {40, 3, 8 - 15},
      {41, 0, 8},   {72, 0, -7},   {73, 1, 8},   {105, 2, 8},  {136, 2, -7}, {137, -1, 8},
      {141, -1, 8}, {142, -1, 7},  {223, -1, 8 - 15},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(QvMenuLoaderLineRow(c.line), c.row) << c.line;
    EXPECT_EQ(QvMenuLoaderLineShade(c.line), c.shade) << c.line;
  }
  EXPECT_EQ(QvMenuLoaderRowTop(3), 9);
  EXPECT_EQ(QvMenuLoaderRowTop(0), 41);
  EXPECT_EQ(QvMenuLoaderRowTop(2), 105);
  for (int32_t row = 0; row < 4; row++) EXPECT_EQ(QvMenuLoaderLineRow(QvMenuLoaderRowTop(row)), row) << row;
}

TEST(MenuLoaderChrome, EachLineScrollsByItsBandFlipsAndDimsTheRowsBesideTheCursor) {
  QvTestChromeTables tables;
  QvTestChromeBand(0, 0, 99, 8);     // lines 0-99 show map rows one lower
  QvTestChromeBand(1, 100, 150, 0);
  QvTestChromeBand(2, 300, 301, 16);  // the rest: the third band's scroll
  QvTestChromeTileSolid(800, 3);
  QvTestChromeTilePixel(800, 0, 0, 4);  // the tile's top-left pixel
  QvTestChromeTileSolid(988, 9);
  QvTestChromePalColour(qvMenuChromeLoaderPal, 0, 3, 100, 0, 0);
  QvTestChromePalColour(qvMenuChromeLoaderPal, 0, 4, 0, 100, 0);
  QvTestChromePalColour(qvMenuChromeLoaderPal, 0, 9, 160, 160, 160);
  std::vector<uint16_t> map(64 * 32, 0x3FF);
  map[1 * 32 + 0] = QvTestChromeEntry(800, 0, true, false);  // row 1: flipped across
  map[1 * 32 + 1] = QvTestChromeEntry(800, 0, false, true);  // flipped down
  for (int32_t row = 0; row < 64; row++) map[size_t(row * 32 + 4)] = QvTestChromeEntry(988, 0);
  std::vector<uint8_t> f(256 * 224 * 3, 0x55);
  QvMenuLoaderTilemapRender(f.data(), map.data(), qvMenuChromeLoaderPal, 1);
  EXPECT_EQ(Px(f, 7, 0)[1], 100);    // line 0 shows map row 1, tile row 0, mirrored
  EXPECT_EQ(Px(f, 0, 0)[0], 100);
  EXPECT_EQ(Px(f, 8, 7)[1], 100);    // line 7: tile row 7 flipped down is row 0
  EXPECT_EQ(Px(f, 8, 0)[0], 100);
  EXPECT_EQ(Px(f, 16, 0)[0], 0);     // an entry outside the chrome tiles: cleared to black
  EXPECT_EQ(Px(f, 0, 8)[0], 0);      // line 8 shows map row 2
  // Window tiles: line 0 takes level 0; line 41 (row 0, not the cursor) is dimmed; line 73 (row 1) is not.
  EXPECT_EQ(Px(f, 32, 0)[0], Widen(20));
  EXPECT_EQ(Px(f, 32, 41)[0], Widen((20 + 8) / 2));
  EXPECT_EQ(Px(f, 32, 73)[0], Widen(28));
  EXPECT_EQ(Px(f, 32, 200)[0], Widen(20 + 8 - 12));  // the bottom's own ramp: 16 x 63 / 80 = 12
}

TEST(MenuLoaderChrome, SlotRowsTakeTheirSlotSkinAndTheWindowSkinIsNotUsed) {
  QvTestChromeTables tables;
  QvTestRom rom = QvTestRomMake();
  QvTestWindowStyleTileSolid(rom, 3, 0, 1);
  QvTestWindowStyleColour(rom, 3, 1, 0x001F);
  QvTestWindowStyleTileSolid(rom, 5, 0, 1);
  QvTestWindowStyleColour(rom, 5, 1, 0x03E0);
  QvMenuContext c{};
  c.rom = rom.data();
  c.romSize = int32_t(rom.size());
  QvMenuSkinLoad(&c, 5, -1);
  QvMenuSlotSkinLoad(&c, 3);
  QvMenuSlotSetChoose(1, 3);
  QvTestChromeTileSolid(768, 2);
  QvTestChromeTileSolid(988, 2);
  QvTestChromePalColour(qvMenuChromeLoaderPal, 2, 2, 0, 0, 0xFF);
  QvTestChromePalColour(qvMenuChromeLoaderPal, 0, 2, 0, 0, 0xFF);
  QvTestChromeMapFill(qvMenuChromeLoaderTM, 0, 0, 0, 0, 0, QvTestChromeEntry(768, 2));
  QvTestChromeMapFill(qvMenuChromeLoaderTM, 0, 0, 0, 1, 1, QvTestChromeEntry(988, 0));
  std::vector<uint8_t> f(256 * 224 * 3, 0);
  QvMenuLoaderChromeDraw(f.data(), 3);
  EXPECT_EQ(Px(f, 0, 0)[0], 0xFF);  // slot 1's set 3: red
  EXPECT_EQ(Px(f, 0, 0)[2], 0);
  EXPECT_EQ(Px(f, 8, 0)[2], 0xFF);  // the window skin is not used here
}
