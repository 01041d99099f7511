/*
 * Checks how window skins and their colours get from the ROM into the shared chrome state, and
 * which palette entries they then replace. A load converts a skin's tiles and colours and takes a
 * colour set at half brightness, while slot skins are kept separately and matter only once a slot
 * has chosen them. The palette lookup reads that state and falls back to the table's colour. Each
 * test builds a small ROM and changes it between loads to tell a cached result from a fresh one.
 */
#include "menu/menu_skin.h"

#include <gtest/gtest.h>

#include "data/table_registry.h"
#include "menu/menu_chrome.h"
#include "menu/menu_chrome_state.h"
#include "menu/menu_context.h"
#include "menu/menu_draw.h"
#include "support/menu_chrome_tables.h"
#include "support/synthetic_rom.h"
#include "support/window_style_rom.h"

namespace {
// The context only points into rom, so this object has to outlive each load that uses c.
struct SkinRom {
  QvTestChromeTables tables;
  QvTestRom rom = QvTestRomMake();
  QvMenuContext c{};
  SkinRom() {
    c.rom = rom.data();
    c.romSize = int32_t(rom.size());
  }
};
// Spreads a 5-bit channel over 8 bits by repeating its top bits: 31 gives 255 and 15 gives 123.
uint8_t Widen(int32_t v) { return uint8_t((v << 3) | (v >> 2)); }
}  // namespace

TEST(MenuSkin, PlanesZeroToTwoGiveIndexEightPlusTheValueAndPlaneThreeIsIgnored) {
  SkinRom r;
  // Tile 5 of skin 3, row 2: pixel 0 value 7, pixel 1 value 1, pixel 2 only plane 3.
  QvTestWindowStyleTileRow(r.rom, 3, 5, 2, 0xC0, 0x80, 0x80, 0x20);
  QvMenuSkinLoad(&r.c, 3, -1);
  const QvMenuChromeState* s = QvMenuChromeStateGet();
  ASSERT_EQ(s->skin, 3);
  // Row 2 starts at pixel 16. Pixel 0 has its bit in planes 0 to 2, so 7 + 8 = 15, and pixel 1
  // only in plane 0, so 1 + 8 = 9. Pixel 2 has value 0, which stays 0 and does not become 8.
  EXPECT_EQ(s->skinPixels.tiles[5][16 + 0], 15);
  EXPECT_EQ(s->skinPixels.tiles[5][16 + 1], 9);
  EXPECT_EQ(s->skinPixels.tiles[5][16 + 2], 0);
  EXPECT_EQ(s->skinPixels.tiles[5][0], 0);
}

TEST(MenuSkin, TheSkinTakesItsOwnSetsColoursAndTheColourSetItsHalfBrightOnes) {
  SkinRom r;
  QvTestWindowStyleColour(r.rom, 2, 1, 0x7FFF);  // white
  // The channels are 31, 10 and 3, and halving drops the remainder, which gives 15, 5 and 1.
  QvTestWindowStyleColour(r.rom, 6, 3, uint16_t(31 | 10 << 5 | 3 << 10));
  QvMenuSkinLoad(&r.c, 2, 6);
  const QvMenuChromeState* s = QvMenuChromeStateGet();
  EXPECT_EQ(s->skinPixels.colours[1][0], 0xFF);
  EXPECT_EQ(s->skinPixels.colours[1][2], 0xFF);
  EXPECT_EQ(s->colourSet, 6);
  // (w >> 1) & $3DEF: each channel halved.
  EXPECT_EQ(s->halfColours[3][0], Widen(15));
  EXPECT_EQ(s->halfColours[3][1], Widen(5));
  EXPECT_EQ(s->halfColours[3][2], Widen(1));
}

TEST(MenuSkin, TheSameSkinIsNotConvertedAgainButANewColourSetIsTaken) {
  SkinRom r;
  QvTestWindowStyleTileSolid(r.rom, 1, 0, 2);
  QvMenuSkinLoad(&r.c, 1, 0);
  // Changes the ROM behind the loaded skin: the kept conversion reads 2 + 8 = 10, and a new one
  // would read 13.
  QvTestWindowStyleTileSolid(r.rom, 1, 0, 5);
  QvTestWindowStyleColour(r.rom, 4, 0, 0x001F);
  QvMenuSkinLoad(&r.c, 9, 4);  // skin 9 & 7 = 1, still loaded
  const QvMenuChromeState* s = QvMenuChromeStateGet();
  EXPECT_EQ(s->skin, 1);
  EXPECT_EQ(s->skinPixels.tiles[0][0], 10);
  EXPECT_EQ(s->colourSet, 4);
  EXPECT_EQ(s->halfColours[0][0], Widen(15));
  // A colour set of -1 means none, and it is dropped even though the skin itself is already
  // loaded.
  QvMenuSkinLoad(&r.c, 1, -1);
  EXPECT_EQ(s->colourSet, -1);
}

TEST(MenuSkin, WithoutAContextOrAnyRomLongEnoughNothingStaysLoaded) {
  SkinRom r;
  QvMenuSkinLoad(&r.c, 2, 3);
  const QvMenuChromeState* s = QvMenuChromeStateGet();
  ASSERT_EQ(s->skin, 2);
  // One byte below the minimum is refused, and the refusal also unloads the skin and colour set
  // that were there.
  r.c.romSize = kQvMenuSkinRomMin - 1;
  QvMenuSkinLoad(&r.c, 2, 3);
  EXPECT_EQ(s->skin, -1);
  EXPECT_EQ(s->colourSet, -1);
  QvMenuSkinLoad(&r.c, 2, 3);
  r.c.romSize = int32_t(r.rom.size());
  QvMenuSkinLoad(&r.c, 2, 3);
  ASSERT_EQ(s->skin, 2);
  QvMenuSkinLoad(nullptr, 2, 3);
  EXPECT_EQ(s->skin, -1);
}

TEST(MenuSkin, AFilledSlotTakesTheLoad) {
  SkinRom r;
  // Static, because the lambda must stay free of captures to fit the slot's function pointer.
  static int32_t heard;
  heard = -1;
  QvMenuDraw d{};
  d.skinLoad = [](void*, const QvMenuContext*, int32_t skin, int32_t) { heard = skin; };
  QvMenuDrawSet(&d);
  QvMenuSkinLoad(&r.c, 4, 1);
  EXPECT_EQ(heard, 4);
  EXPECT_EQ(QvMenuChromeStateGet()->skin, -1);
  QvMenuDrawTestReset();
}

TEST(MenuSkin, ASlotSkinLoadsOnceFromItsSetsOwnNumber) {
  SkinRom r;
  QvTestWindowStyleTileSolid(r.rom, 5, 3, 4);
  QvTestWindowStyleColour(r.rom, 5, 4, 0x03E0);
  QvMenuSlotSkinLoad(&r.c, 5);
  const QvMenuChromeState* s = QvMenuChromeStateGet();
  ASSERT_EQ(s->slotLoaded[5], 1);
  EXPECT_EQ(s->slotSkins[5].tiles[3][9], 12);
  EXPECT_EQ(s->slotSkins[5].colours[4][1], 0xFF);
  // The tile changes after the first load, so a second conversion would read 9 where the kept one
  // reads 12.
  QvTestWindowStyleTileSolid(r.rom, 5, 3, 1);
  QvMenuSlotSkinLoad(&r.c, 5);
  EXPECT_EQ(s->slotSkins[5].tiles[3][9], 12);  // kept
  QvMenuSlotSkinLoad(&r.c, 0);
  // Set 8 is refused and not masked to 0, unlike the window skin's number, where 9 stands for 1.
  QvMenuSlotSkinLoad(&r.c, 8);
  EXPECT_EQ(s->slotLoaded[0], 0);
  r.c.romSize = kQvMenuSkinRomMin - 1;
  QvMenuSlotSkinLoad(&r.c, 6);
  EXPECT_EQ(s->slotLoaded[6], 0);
}

// Which colour indices 8-15 the skins and sets replace, palette by palette.
TEST(MenuPaletteColour, TheSkinsColoursReplaceTheTablesWhereTheRulesSay) {
  SkinRom r;
  // Each table colour spells out its own place as (1, row, index), so a result shows at once
  // whether it came from the table.
  for (uint8_t* pal : {qvMenuChromePal, qvMenuChromeSavePal, qvMenuChromeLoaderPal})
    for (int32_t row = 0; row < 8; row++)
      for (int32_t i = 0; i < 16; i++) QvTestChromePalColour(pal, row, i, 1, uint8_t(row), uint8_t(i));
  QvTestWindowStyleColour(r.rom, 2, 1, 0x001F);  // skin 2's colour 1: red
  QvTestWindowStyleColour(r.rom, 3, 2, 0x7C00);  // set 3's colour 2: blue (half: 15)
  QvTestWindowStyleColour(r.rom, 6, 4, 0x03E0);  // slot set 6's colour 4: green
  QvMenuSkinLoad(&r.c, 2, 3);
  QvMenuSlotSkinLoad(&r.c, 6);
  // Slot n colours row n + 1 of the save and load palettes, and index 8 + k takes colour k of its
  // set. Slot 1 with set 6 therefore turns index 12 of row 2 green.
  QvMenuSlotSetChoose(1, 6);
  QvMenuSlotSetChoose(2, 7);  // chosen, never loaded
  struct Case {
    const uint8_t* pal;
    int32_t row, index;
    uint8_t r, g, b;
  } cases[] = {
      {qvMenuChromePal, 0, 9, 0xFF, 0, 0},              // the skin's colour
      {qvMenuChromePal, 0, 7, 1, 0, 7},                 // indices 0-7: always the table
      {qvMenuChromePal, 4, 10, 0, 0, Widen(15)},        // the set's half-bright colour
      {qvMenuChromePal, 2, 9, 1, 2, 9},                 // the table
      {qvMenuChromeSavePal, 0, 9, 0xFF, 0, 0},          // the save palette takes the skin too
      {qvMenuChromeSavePal, 2, 12, 0, 0xFF, 0},         // slot 1's set
      {qvMenuChromeSavePal, 3, 12, 1, 3, 12},           // slot 2's set is not loaded
      {qvMenuChromeSavePal, 1, 12, 1, 1, 12},           // slot 0 has no set
      {qvMenuChromeLoaderPal, 2, 12, 0, 0xFF, 0},       // the load palette takes the slots' sets
      {qvMenuChromeLoaderPal, 0, 9, 1, 0, 9},           // but not the skin
      {qvMenuChromeLoaderPal, 4, 10, 1, 4, 10},         // nor the colour set
  };
  for (const Case& c : cases) {
    // Starts from a value that no case expects, so a lookup that writes nothing fails.
    uint8_t rgb[3] = {9, 9, 9};
    QvMenuPaletteColour(c.pal, c.row, c.index, rgb);
    EXPECT_EQ(rgb[0], c.r) << c.row << " " << c.index;
    EXPECT_EQ(rgb[1], c.g) << c.row << " " << c.index;
    EXPECT_EQ(rgb[2], c.b) << c.row << " " << c.index;
  }
}
