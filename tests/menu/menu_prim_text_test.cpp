/*
 * Checks how menu text becomes glyph codes, cells and colours. The rig's context records each tile
 * callback as a line of colour name, code and position, and Take hands over the lines gathered
 * since the last call, so most tests compare those lists. Colour modes 6 and 7 bypass the
 * callbacks and paint font pixels straight into the frame, so those tests read pixels instead.
 * Colour mode and line limit are shared settings that stay in force until changed or reset.
 */
#include "menu/menu_prim_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/table_registry.h"
#include "support/menu_prim_fixture.h"

namespace {

using Calls = std::vector<std::string>;

TEST(MenuGlyphCode, MapsTheMenuCharactersAndNothingElse) {
  // The first and last character of each run are tested because codes within a run are
  // consecutive: 'b' is 0xA0 + 26 + 1 = 0xBB. Character 0xE9 has no glyph, although 0xE9 is the
  // code of the comma; the two number ranges must not be mixed up.
  const struct {
    int ch;
    int32_t code;
  } cases[] = {{'A', 0xA0}, {'Z', 0xB9}, {'a', 0xBA}, {'z', 0xD3}, {'0', 0xD4}, {'9', 0xDD},
               {'!', 0xDE}, {'?', 0xDF}, {'/', 0xE0}, {':', 0xE3}, {'&', 0xE4}, {'(', 0xE5},
               {')', 0xE6}, {'\'', 0xE7}, {'.', 0xE8}, {',', 0xE9}, {'=', 0xEA}, {'-', 0xEB},
               {'+', 0xEC}, {'%', 0xED}, {'#', 0xF3}, {' ', kQvMenuNoGlyph}, {'@', kQvMenuNoGlyph},
               {'"', kQvMenuNoGlyph}, {0xE9, kQvMenuNoGlyph}, {0, kQvMenuNoGlyph}};
  for (const auto& k : cases) EXPECT_EQ(QvMenuGlyphCode(k.ch), k.code) << k.ch;
}

TEST(MenuColour, WidensFiveBitChannelsAndBgr555Words) {
  EXPECT_EQ(QvMenuColour5To8(0), 0);
  EXPECT_EQ(QvMenuColour5To8(31), 255);
  // The top bits are repeated at the bottom, so that full stays full: 16 gives 16 << 3 | 16 >> 2 =
  // 132. Values outside 0 to 31 are held to the nearer end.
  EXPECT_EQ(QvMenuColour5To8(16), 132);
  EXPECT_EQ(QvMenuColour5To8(-3), 0);
  EXPECT_EQ(QvMenuColour5To8(40), 255);
  uint8_t rgb[3];
  // Red sits in the lowest five bits, then green, then blue; blue 1 widens to 1 << 3 | 1 >> 2 = 8.
  QvMenuColourBgr555(uint16_t(31 | 16 << 5 | 1 << 10), rgb);
  EXPECT_EQ(rgb[0], 255);
  EXPECT_EQ(rgb[1], 132);
  EXPECT_EQ(rgb[2], 8);
}

struct MenuText : testing::Test {
  QvTestPrimRig rig;
};

TEST_F(MenuText, EveryCharacterTakesAnEightPixelCell) {
  // The space has no glyph and makes no call but still moves on, so 'b' lands at 10 + 2 * 8 = 26.
  QvMenuDrawText(&rig.c, rig.frame.data(), "A b1?x", 10, 20);
  EXPECT_EQ(rig.Take(), (Calls{"white A0 10,20", "white BB 26,20", "white D5 34,20", "white DF 42,20",
                               "white D1 50,20"}));
  // A start left of the frame is allowed: two empty cells from -4 bring the Z to 12.
  QvMenuDrawText(&rig.c, rig.frame.data(), "@@Z", -4, 0);  // no glyph, still a cell each
  EXPECT_EQ(rig.Take(), (Calls{"white B9 12,0"}));
}

TEST_F(MenuText, EachColourModeTakesItsCallbackAndFallsBack) {
  // Modes 6 and 7 are left out because they use no callback. Numbers that are no mode, such as 8
  // and -1, count as grey and not as white.
  const struct {
    int32_t mode;
    const char* name;
  } full[] = {{0, "white"}, {1, "grey"},  {2, "dim"}, {3, "yellow"},
              {4, "light"}, {5, "cyan"}, {8, "grey"}, {-1, "grey"}};
  for (const auto& k : full) {
    QvMenuColourModeSet(k.mode);
    QvMenuGlyphDraw(&rig.c, rig.frame.data(), 0xA0, 0, 0);
    EXPECT_EQ(rig.Take(), (Calls{std::string(k.name) + " A0 0,0"})) << k.mode;
  }
  // Without dim, yellow, light and cyan: grey; without grey too: white.
  rig.c.tileDim = rig.c.tileYellow = rig.c.tileLight = rig.c.tileCyan = nullptr;
  for (int32_t mode : {2, 3, 4, 5}) {
    QvMenuColourModeSet(mode);
    QvMenuGlyphDraw(&rig.c, rig.frame.data(), 0xA0, 0, 0);
    EXPECT_EQ(rig.Take(), (Calls{"grey A0 0,0"})) << mode;
  }
  rig.c.tileGrey = nullptr;
  for (int32_t mode : {1, 2, 9}) {
    QvMenuColourModeSet(mode);
    QvMenuGlyphDraw(&rig.c, rig.frame.data(), 0xA0, 0, 0);
    EXPECT_EQ(rig.Take(), (Calls{"white A0 0,0"})) << mode;
  }
}

TEST_F(MenuText, ToneModesPaintTheFontInChromePaletteRowsOneAndFive) {
  // Each digit is a font value, and value v takes colour 4 + v of the mode's palette row, so 1 to
  // 3 use colours 5 to 7.
  rig.FontRow(0xA0, 0, "1230");
  for (int32_t k = 5; k <= 7; k++) {
    // A palette row is 16 colours of 3 bytes, 48 in all. Giving row 1 only red and row 5 only blue
    // tells the two modes apart; colour 5 becomes 50.
    qvMenuChromePal[48 * 1 + 3 * k] = uint8_t(10 * k);      // row 1: red
    qvMenuChromePal[48 * 5 + 3 * k + 2] = uint8_t(10 * k);  // row 5: blue
  }
  QvMenuColourModeSet(6);
  QvMenuGlyphDraw(&rig.c, rig.frame.data(), 0xA0, 4, 2);
  QvMenuColourModeSet(7);
  QvMenuGlyphDraw(&rig.c, rig.frame.data(), 0xA0, 4, 3);
  EXPECT_TRUE(rig.Take().empty());
  EXPECT_EQ(rig.Pixel(4, 2), 50u << 16);
  EXPECT_EQ(rig.Pixel(5, 2), 60u << 16);
  EXPECT_EQ(rig.Pixel(6, 2), 70u << 16);
  EXPECT_EQ(rig.Pixel(4, 3), 50u);
  EXPECT_EQ(rig.Pixel(6, 3), 70u);
  EXPECT_EQ(rig.Pixel(7, 2), 0u);  // value 0 is transparent
  EXPECT_EQ(rig.Lit(), 6);
}

TEST_F(MenuText, RowsOutsideTheDrawableLinesAreDroppedWhole) {
  QvMenuDrawText(&rig.c, rig.frame.data(), "A", 0, 224);
  QvMenuDrawText(&rig.c, rig.frame.data(), "A", 0, -1);
  QvMenuGlyphDrawBand(&rig.c, rig.frame.data(), 0xA0, 0, 224);
  EXPECT_TRUE(rig.Take().empty());
  QvMenuLineLimitSet(kQvMenuLineLimitStatus);  // the status page under the equipment list
  QvMenuDrawText(&rig.c, rig.frame.data(), "A", 0, 180);
  QvMenuGlyphDrawBand(&rig.c, rig.frame.data(), 0xA0, 0, 176);
  EXPECT_TRUE(rig.Take().empty());
  QvMenuDrawText(&rig.c, rig.frame.data(), "A", 0, 175);
  EXPECT_EQ(rig.Take(), (Calls{"white A0 0,175"}));
  // The plain and white glyph calls make no line test.
  QvMenuGlyphDraw(&rig.c, rig.frame.data(), 0xA0, 0, 200);
  QvMenuGlyphDrawWhite(&rig.c, rig.frame.data(), 0xA1, 0, 200);
  EXPECT_EQ(rig.Take(), (Calls{"white A0 0,200", "white A1 0,200"}));
}

TEST_F(MenuText, ARowNearTheBottomIsDrawnWithItsLowerLinesCut) {
  for (int32_t r = 0; r < 8; r++) rig.FontRow(0xA0, r, "11111111");
  // Byte 48 + 15 is the red of colour 5 in row 1, the colour that mode 6 gives to font value 1.
  qvMenuChromePal[48 + 15] = 255;
  QvMenuColourModeSet(6);
  QvMenuDrawText(&rig.c, rig.frame.data(), "A", 252, 220);
  EXPECT_EQ(rig.Lit(), 4 * 4);  // columns 252-255, lines 220-223
  EXPECT_EQ(rig.Pixel(255, 223), 0xFF0000u);
}

TEST_F(MenuText, NullPointersDrawNothing) {
  QvMenuDrawText(nullptr, rig.frame.data(), "A", 0, 0);
  QvMenuDrawText(&rig.c, nullptr, "A", 0, 0);
  QvMenuDrawText(&rig.c, rig.frame.data(), nullptr, 0, 0);
  QvMenuGlyphDraw(nullptr, rig.frame.data(), 0xA0, 0, 0);
  QvMenuGlyphDrawWhite(&rig.c, nullptr, 0xA0, 0, 0);
  // Mode 6 needs the font; without it the glyph is dropped and does not fall back to a tile
  // callback.
  QvMenuColourModeSet(6);
  rig.c.menuFont = nullptr;
  QvMenuGlyphDraw(&rig.c, rig.frame.data(), 0xA0, 0, 0);
  QvMenuGlyphDrawTone(&rig.c, rig.frame.data(), 0xA0, 0, 0, 8);
  EXPECT_TRUE(rig.Take().empty());
  EXPECT_EQ(rig.Lit(), 0);
}

TEST_F(MenuText, SettingsStartAtTheirDefaults) {
  // Three settings are moved off their defaults first, so the checks show that the reset itself
  // puts them back.
  QvMenuColourModeSet(3);
  QvMenuLineLimitSet(100);
  QvMenuPrimStateGet()->mirror = 1;
  QvMenuPrimStateReset();
  EXPECT_EQ(QvMenuColourMode(), 0);
  EXPECT_EQ(QvMenuLineLimit(), kQvMenuLineLimit);
  EXPECT_EQ(QvMenuPrimStateGet()->mirror, 0);
  EXPECT_EQ(QvMenuPrimStateGet()->lineMask, nullptr);
  EXPECT_EQ(QvMenuPrimStateGet()->paletteOverride, nullptr);
}

}  // namespace
