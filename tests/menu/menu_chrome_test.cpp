/*
 * Draws menu backgrounds into a 256 by 224 frame of RGB bytes and compares single pixels with
 * colours worked out by hand. The Chrome fixture fills tiles and palettes; a test then adds map
 * entries, draws, and reads back with At. The MenuTilemap tests hand a map and a palette straight
 * to the renderer, while the MenuChrome tests let QvMenuChromeDraw choose them from the screen,
 * option and style. Skins, the line window, the mask, the party image and the draw hooks are set
 * by separate calls, which must come before the draw they affect.
 */
#include "menu/menu_chrome.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "data/table_registry.h"
#include "field/wram.h"
#include "menu/menu_chrome_state.h"
#include "menu/menu_context.h"
#include "menu/menu_draw.h"
#include "menu/menu_gradient.h"
#include "menu/menu_screen_switches.h"
#include "menu/menu_skin.h"
#include "support/menu_chrome_tables.h"
#include "support/synthetic_rom.h"
#include "support/window_style_rom.h"

namespace {
using Frame = std::vector<uint8_t>;
Frame Filled(uint8_t v) { return Frame(size_t(256 * 224 * 3), v); }
struct Rgb {
  uint8_t r, g, b;
  bool operator==(const Rgb&) const = default;
};
Rgb At(const Frame& f, int32_t x, int32_t y) {
  const uint8_t* p = f.data() + 3 * (y * 256 + x);
  return {p[0], p[1], p[2]};
}
// Sits in the same namespace as Rgb so that GoogleTest finds it by argument-dependent lookup and
// prints a failed colour as three numbers.
std::ostream& operator<<(std::ostream& o, const Rgb& c) {
  return o << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ")";
}
// One entry per 8 by 8 tile: 32 columns by 28 rows cover the frame, and a cell's entry is at row *
// 32 + column.
std::vector<uint16_t> Map(uint16_t entry = 0) { return std::vector<uint16_t>(32 * 28, entry); }
// Turns a five-bit channel into eight bits by repeating its top three bits at the bottom: 10 gives
// 80 | 2 = 82, and 31 gives 255.
uint8_t Widen(int32_t v) { return uint8_t((v << 3) | (v >> 2)); }

// Chrome tiles 800 (a plain tile, index 3), 988 (a window tile, index 9)
// and 932 (a panel tile, index 5); row 0 colours 3 red-ish, 5 green, 9 grey.
struct Chrome {
  // Members are constructed before the constructor body runs, so the tables are in place when the
  // tiles and colours are written.
  QvTestChromeTables tables;
  Chrome() {
    QvTestChromeTileSolid(800, 3);
    QvTestChromeTileSolid(988, 9);
    QvTestChromeTileSolid(932, 5);
    // Both palettes start alike; a test that must tell which one was used changes a colour in just
    // one of them.
    for (uint8_t* pal : {qvMenuChromePal, qvMenuChromeSavePal}) {
      QvTestChromePalColour(pal, 0, 3, 200, 40, 40);
      QvTestChromePalColour(pal, 0, 5, 40, 200, 40);
      QvTestChromePalColour(pal, 0, 9, 80, 160, 240);
      // Row 4 is the row the patches switch locked or unselected cells to, so its colours differ
      // from row 0's to make a patched cell show.
      QvTestChromePalColour(pal, 4, 3, 10, 10, 90);
      QvTestChromePalColour(pal, 4, 9, 8, 8, 8);
    }
  }
};
}  // namespace

TEST(MenuTilemap, WithoutASkinWindowTilesShowTheChromeTilesOwnPixels) {
  Chrome ch;
  QvTestChromeTilePixel(988, 2, 3, 0);
  std::vector<uint16_t> map = Map(0x3FF);  // outside the chrome tiles: left alone
  map[0] = QvTestChromeEntry(988, 0);
  Frame f = Filled(0x11);
  QvMenuTilemapRender(f.data(), map.data(), 0, qvMenuChromePal, nullptr);  // style 0: all zeros
  // The channels 80, 160 and 240 lose their low three bits and become 10, 20 and 30, so 80 comes
  // out as 82 even at level 0.
  EXPECT_EQ(At(f, 0, 0), (Rgb{Widen(10), Widen(20), Widen(30)}));  // (c >> 3) widened
  EXPECT_EQ(At(f, 2, 3), (Rgb{0, 0, 0}));  // index 0 is drawn too
  EXPECT_EQ(At(f, 8, 0), (Rgb{0x11, 0x11, 0x11}));
  EXPECT_EQ(At(f, 255, 223), (Rgb{0x11, 0x11, 0x11}));
}

// A tile pixel is a palette index 0-15: a pack's byte past 15 draws black
// instead of reading past the palette row.
TEST(MenuTilemap, APixelIndexPastTheRowDrawsBlack) {
  Chrome ch;
  QvTestChromeTilePixel(800, 4, 4, 200);
  // 16 is the first value past the row. The two tiles cover a plain tile and a window tile, whose
  // colours are worked out differently.
  QvTestChromeTilePixel(988, 4, 4, 16);
  std::vector<uint16_t> map = Map(0x3FF);
  map[0] = QvTestChromeEntry(800, 0);
  map[1] = QvTestChromeEntry(988, 0);
  Frame f = Filled(0x11);
  QvMenuTilemapDraw(f.data(), map.data(), 0, qvMenuChromePal);
  EXPECT_EQ(At(f, 4, 4), (Rgb{0, 0, 0}));
  EXPECT_EQ(At(f, 12, 4), (Rgb{0, 0, 0}));
  EXPECT_EQ(At(f, 5, 4), (Rgb{200, 40, 40}));
}

TEST(MenuTilemap, ClassOnePaintsOnlyThePanelTilesAndClassZeroEverythingElse) {
  Chrome ch;
  std::vector<uint16_t> map = Map(QvTestChromeEntry(800, 0));
  map[1] = QvTestChromeEntry(932, 0);
  map[2] = QvTestChromeEntry(940, 0);
  // Classes 0 and 1 split the map between two passes; 2 and -1 paint both kinds in one.
  struct Case {
    int32_t cls;
    bool plain, panel;
  } cases[] = {{0, true, false}, {1, false, true}, {2, true, true}, {-1, true, true}};
  for (const Case& c : cases) {
    Frame f = Filled(0x11);
    QvMenuTilemapDraw(f.data(), map.data(), c.cls, qvMenuChromePal);
    EXPECT_EQ(At(f, 3, 3) == (Rgb{200, 40, 40}), c.plain) << c.cls;
    // Column 31 of row 27 is the last cell, so this also shows that the pass reaches the end of
    // the map.
    EXPECT_EQ(At(f, 8 * 31, 8 * 27) == (Rgb{200, 40, 40}), c.plain) << c.cls;
    EXPECT_EQ(At(f, 8 + 3, 3) == (Rgb{40, 200, 40}), c.panel) << c.cls;
    if (!c.panel) {
      EXPECT_EQ(At(f, 8 + 3, 3), (Rgb{0x11, 0x11, 0x11})) << c.cls;
    }
    if (!c.plain) {
      EXPECT_EQ(At(f, 3, 3), (Rgb{0x11, 0x11, 0x11})) << c.cls;
    }
  }
}

TEST(MenuTilemap, WindowTilesAreShadedByTheLinesLevelAndOthersAreNot) {
  Chrome ch;
  std::vector<uint16_t> map = Map(0x3FF);
  for (int32_t col = 0; col < 32; col++) map[col] = QvTestChromeEntry(col < 16 ? 988 : 800, 0);
  int8_t g[224] = {};
  // A level is added to each five-bit channel and the sum is held to 0-31. From 10, 20, 30, level
  // 2 gives 12, 22, 31; level -12 gives 0, 8, 18; level 30 gives 31 three times.
  g[1] = 2;
  g[2] = -12;
  g[3] = 30;
  Frame f = Filled(0);
  QvMenuTilemapDrawGrad(f.data(), map.data(), 0, qvMenuChromePal, g);
  EXPECT_EQ(At(f, 5, 1), (Rgb{Widen(12), Widen(22), Widen(32 > 31 ? 31 : 32)}));
  EXPECT_EQ(At(f, 5, 2), (Rgb{0, Widen(8), Widen(18)}));
  EXPECT_EQ(At(f, 5, 3), (Rgb{Widen(31), Widen(31), Widen(31)}));
  EXPECT_EQ(At(f, 200, 2), (Rgb{200, 40, 40}));
}

TEST(MenuTilemap, TheLineWindowOpensAHoleInTheGradientAndDimLinesHalveTheMiddleColumns) {
  Chrome ch;
  std::vector<uint16_t> map = Map(QvTestChromeEntry(988, 0));
  int8_t g[224];
  for (int8_t& v : g) v = -12;
  QvMenuLineTableSet(0, 7, 40, 47);
  QvMenuLineTableUse(1);
  QvMenuLineDimSet(8, 15, 1);
  Frame f = Filled(0);
  QvMenuTilemapRender(f.data(), map.data(), 0, qvMenuChromePal, g);
  EXPECT_EQ(At(f, 39, 4), (Rgb{0, Widen(8), Widen(18)}));             // shaded
  EXPECT_EQ(At(f, 40, 4), (Rgb{Widen(10), Widen(20), Widen(30)}));    // in the window
  EXPECT_EQ(At(f, 47, 4), (Rgb{Widen(10), Widen(20), Widen(30)}));
  EXPECT_EQ(At(f, 48, 4), (Rgb{0, Widen(8), Widen(18)}));
  // Shading comes first, then the halving: 10, 20, 30 at level -12 is 0, 8, 18, which halves to 0,
  // 4, 9. The checks at x 15 and x 240 bound the dimmed span to 16-239.
  EXPECT_EQ(At(f, 40, 9), (Rgb{0, Widen(4), Widen(9)}));              // dim: negatives 0, halved
  EXPECT_EQ(At(f, 15, 9), (Rgb{0, Widen(8), Widen(18)}));             // left of column 16
  EXPECT_EQ(At(f, 240, 9), (Rgb{0, Widen(8), Widen(18)}));
  QvMenuLineTableUse(0);
  Frame off = Filled(0);
  QvMenuTilemapRender(off.data(), map.data(), 0, qvMenuChromePal, g);
  EXPECT_EQ(At(off, 40, 4), (Rgb{0, Widen(8), Widen(18)}));
}

TEST(MenuTilemap, TheMaskMarksPixelsDrawnWithIndexZero) {
  Chrome ch;
  QvTestChromeTilePixel(800, 1, 0, 0);
  std::vector<uint16_t> map = Map(0x3FF);
  map[0] = QvTestChromeEntry(800, 0);
  // One byte per pixel. Filling with 7 tells a pixel that was never drawn from one marked 0 (a
  // colour) or 1 (index 0).
  std::vector<uint8_t> mask(256 * 224, 7);
  QvMenuChromeMaskSet(mask.data());
  Frame f = Filled(0);
  QvMenuTilemapDraw(f.data(), map.data(), 0, qvMenuChromePal);
  // The renderer writes through this pointer, so it is taken back before the local vector goes
  // away.
  QvMenuChromeMaskSet(nullptr);
  EXPECT_EQ(mask[0], 0);
  EXPECT_EQ(mask[1], 1);
  EXPECT_EQ(mask[8], 7);  // not drawn
}

TEST(MenuTilemap, TheWindowSkinReplacesOnlyWindowTilesAndSlotSkinsOnlyOnTheSaveRows) {
  Chrome ch;
  QvTestRom rom = QvTestRomMake();
  QvTestWindowStyleTileSolid(rom, 2, 0, 1);          // skin 2's tile 0: index 9
  QvTestWindowStyleColour(rom, 2, 1, 0x001F);        // red
  QvTestWindowStyleTileSolid(rom, 4, 0, 2);          // slot set 4's tile 0: index 10
  QvTestWindowStyleColour(rom, 4, 2, 0x7C00);        // blue
  QvMenuContext c{};
  c.rom = rom.data();
  c.romSize = int32_t(rom.size());
  QvMenuSkinLoad(&c, 2, -1);
  QvMenuSlotSkinLoad(&c, 4);
  // Ties slot 0 to set 4. Tile 768 on palette row 1 then shows that set, while the same tile on
  // row 0 keeps its chrome pixels.
  QvMenuSlotSetChoose(0, 4);
  QvTestChromeTileSolid(768, 3);
  QvTestChromePalColour(qvMenuChromeSavePal, 1, 3, 1, 2, 3);
  std::vector<uint16_t> map = Map(0x3FF);
  map[0] = QvTestChromeEntry(988, 0);
  map[1] = QvTestChromeEntry(768, 1);
  map[2] = QvTestChromeEntry(768, 0);
  map[3] = QvTestChromeEntry(800, 0);
  Frame f = Filled(0);
  QvMenuTilemapDraw(f.data(), map.data(), 0, qvMenuChromeSavePal);
  EXPECT_EQ(At(f, 0, 0), (Rgb{0xFF, 0, 0}));
  EXPECT_EQ(At(f, 8, 0), (Rgb{0, 0, 0xFF}));     // slot 0's skin on palette row 1
  EXPECT_EQ(At(f, 16, 0), (Rgb{Widen(25), Widen(5), Widen(5)}));  // row 0: the chrome tile, shaded
  EXPECT_EQ(At(f, 24, 0), (Rgb{200, 40, 40}));
  Frame main = Filled(0);
  // Same map and same loaded skins: only the palette passed in differs, and that decides whether
  // slot skins apply.
  QvMenuTilemapDraw(main.data(), map.data(), 0, qvMenuChromePal);
  EXPECT_EQ(At(main, 8, 0), (Rgb{0, 0, 0}));     // the main palette has no slot skins: colour 3 of row 1
}

TEST(MenuTilemap, TheRegionIsShiftedAndCutToItsLines) {
  Chrome ch;
  std::vector<uint16_t> map = Map(QvTestChromeEntry(800, 0));
  map[3 * 32 + 2] = QvTestChromeEntry(988, 1);
  QvTestChromePalColour(qvMenuChromePal, 1, 9, 64, 64, 64);
  QvTestChromePalColour(qvMenuChromePal, 5, 9, 16, 16, 16);
  int8_t installed[224] = {};
  installed[30] = 1;
  QvMenuGradientInstall(installed);
  Frame f = Filled(0x11);
  QvMenuTilemapRegionDraw(f.data(), map.data(), 2, 4, 1, 3, 6, -1, 28, 40);
  QvMenuGradientInstall(nullptr);
  EXPECT_EQ(At(f, 8, 27), (Rgb{0x11, 0x11, 0x11}));   // row 2 from line 22: cut above 28
  EXPECT_EQ(At(f, 8, 28), (Rgb{200, 40, 40}));
  EXPECT_EQ(At(f, 16, 30), (Rgb{Widen(9), Widen(9), Widen(9)}));  // row 3 at line 30, installed level 1
  EXPECT_EQ(At(f, 16, 31), (Rgb{Widen(8), Widen(8), Widen(8)}));
  EXPECT_EQ(At(f, 8, 40), (Rgb{0x11, 0x11, 0x11}));   // the bottom line is not drawn
  EXPECT_EQ(At(f, 0, 30), (Rgb{0x11, 0x11, 0x11}));   // column 0 is outside
  EXPECT_EQ(At(f, 32, 30), (Rgb{0x11, 0x11, 0x11}));  // column 4 too
  // The dim override turns window tiles of rows 2-7, columns 0-13 to row 4 | (row & 3).
  Frame dim = Filled(0x11);
  QvMenuTilemapRegionDraw(dim.data(), map.data(), 3, 3, 2, 2, 0, 1, 0, 224);
  // The entry's palette row 1 becomes 4 | 1 = 5, whose colour 9 is 16, 16, 16; that survives the
  // cut to five bits unchanged.
  EXPECT_EQ(At(dim, 16, 24), (Rgb{16, 16, 16}));
  EXPECT_EQ(At(dim, 16, 30), (Rgb{16, 16, 16}));
}

namespace {
// Ribbon map `which` and entered map `which` filled with tile 800 in row 0,
// window tile 988 in rows 2-19 of columns 8-23.
void Maps(uint8_t* table, int32_t which) {
  QvTestChromeMapFill(table, which, 0, 27, 0, 31, QvTestChromeEntry(800, 0));
  // Comes second because it overwrites part of the tile 800 fill.
  QvTestChromeMapFill(table, which, 2, 19, 8, 23, QvTestChromeEntry(988, 0));
}
}  // namespace

TEST(MenuChrome, TheScreenAndOptionPickTheMapPaletteAndGradient) {
  Chrome ch;
  QvTestChromeMapFill(qvMenuChromeRibbonTM, 3, 0, 0, 0, 0, QvTestChromeEntry(932, 0));
  QvTestChromeMapFill(qvMenuChromeRibbonTM, 5, 0, 0, 0, 0, QvTestChromeEntry(800, 0));
  QvTestChromeMapFill(qvMenuChromeEnteredTM, 5, 0, 0, 0, 0, QvTestChromeEntry(800, 0));
  QvTestChromeMapFill(qvMenuChromeEnteredTM, 2, 0, 0, 0, 0, QvTestChromeEntry(988, 0));
  QvTestChromeRuns(2, {1, 16});
  QvTestChromePalColour(qvMenuChromeSavePal, 0, 3, 1, 2, 3);
  Frame f = Filled(0x11);
  // Screen 0 takes the ribbon map numbered by the option; other screens take entered map screen -
  // 1.
  QvMenuChromeDraw(f.data(), 0, 3, 2);
  EXPECT_EQ(At(f, 0, 0), (Rgb{40, 200, 40}));  // ribbon map 3
  QvMenuChromeDraw(f.data(), 0, 9, 2);         // option 9 is 5: the save palette
  EXPECT_EQ(At(f, 0, 0), (Rgb{1, 2, 3}));
  QvMenuChromeDraw(f.data(), 9, 0, 2);         // screen - 1 clamped to 5
  EXPECT_EQ(At(f, 0, 0), (Rgb{200, 40, 40}));
  QvMenuChromeDraw(f.data(), 3, 0, 2);         // entered map 2 with style 2
  EXPECT_EQ(At(f, 0, 0), (Rgb{Widen(18), Widen(28), Widen(31)}));
  EXPECT_EQ(At(f, 0, 1), (Rgb{Widen(17), Widen(27), Widen(31)}));
}

TEST(MenuChrome, TheFormPatchGreysTheWindowsOfLockedSlots) {
  Chrome ch;
  Maps(qvMenuChromeEnteredTM, 4);
  // Slot 1's 0x41 locks it, while slot 2's 0x02 does not, so a non-zero byte alone is no lock.
  const uint8_t form[9] = {0x00, 0x41, 0x02, 0, 0, 0, 0, 0, 0};
  QvMenuChromeFormSet(form);
  Frame f = Filled(0);
  QvMenuChromeDraw(f.data(), 5, 0, 0);
  // The windows are six tile rows high from row 2: slot 0 has rows 2-7, slot 1 rows 8-13 and slot
  // 2 rows 14-19.
  EXPECT_EQ(At(f, 8 * 8, 8 * 2), (Rgb{Widen(10), Widen(20), Widen(30)}));  // slot 0
  EXPECT_EQ(At(f, 8 * 8, 8 * 8), (Rgb{8, 8, 8}));                          // slot 1: locked, row 4
  EXPECT_EQ(At(f, 8 * 23, 8 * 13), (Rgb{8, 8, 8}));
  EXPECT_EQ(At(f, 8 * 8, 8 * 14), (Rgb{Widen(10), Widen(20), Widen(30)}));  // slot 2
  QvMenuChromeFormSet(nullptr);
  Frame plain = Filled(0);
  QvMenuChromeDraw(plain.data(), 5, 0, 0);
  EXPECT_EQ(At(plain, 8 * 8, 8 * 8), (Rgb{Widen(10), Widen(20), Widen(30)}));
}

TEST(MenuChrome, TheMemberPatchDimsThePanelsOfTheOtherMembersAndKeepsTheRibbonsMiddle) {
  Chrome ch;
  QvTestChromeMapFill(qvMenuChromeRibbonTM, 0, 0, 27, 0, 31, QvTestChromeEntry(800, 0));
  auto w = std::make_unique<QvWram>();
  const uint8_t order[9] = {0x02, 0x05, 0x01, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80};
  for (uint32_t i = 0; i < 9; i++) QvWramWrite8(w.get(), 0x7E2980 + i, order[i]);
  QvMenuChromePartySet(w.get());
  // The member is given by id, and its panel is found by looking for that id in the order bytes
  // written above.
  QvMenuChromeMemberSet(5);  // in slot 1
  Frame f = Filled(0);
  QvMenuChromeDraw(f.data(), 0, 0, 0);
  EXPECT_EQ(At(f, 8 * 2, 8 * 2), (Rgb{10, 10, 90}));     // slot 0 dimmed: row 4
  // The last cell of slot 0's panel: a panel spans columns 2-13 and six rows, and the checks on
  // columns 1 and 14 fall just outside it.
  EXPECT_EQ(At(f, 8 * 13, 8 * 7), (Rgb{10, 10, 90}));
  EXPECT_EQ(At(f, 8 * 2, 8 * 8), (Rgb{200, 40, 40}));    // slot 1 lit
  EXPECT_EQ(At(f, 8 * 2, 8 * 14), (Rgb{10, 10, 90}));    // slot 2 dimmed
  EXPECT_EQ(At(f, 8 * 8, 8 * 14), (Rgb{200, 40, 40}));   // rows 12-17, columns 8-23 kept
  EXPECT_EQ(At(f, 8 * 8, 8 * 18), (Rgb{10, 10, 90}));
  EXPECT_EQ(At(f, 8 * 14, 8 * 2), (Rgb{200, 40, 40}));   // column 14 is outside the panels
  EXPECT_EQ(At(f, 8 * 1, 8 * 2), (Rgb{200, 40, 40}));
  // A member nobody active holds lights no panel; without the image there is no patch.
  QvMenuChromeMemberSet(6);
  QvMenuChromeDraw(f.data(), 0, 0, 0);
  EXPECT_EQ(At(f, 8 * 2, 8 * 8), (Rgb{10, 10, 90}));
  QvMenuChromePartySet(nullptr);
  QvMenuChromeDraw(f.data(), 0, 0, 0);
  EXPECT_EQ(At(f, 8 * 2, 8 * 2), (Rgb{200, 40, 40}));
}

TEST(MenuChrome, AMemberListFirstRowLooksThroughTheListsEntries) {
  Chrome ch;
  QvTestChromeMapFill(qvMenuChromeEnteredTM, 0, 0, 27, 0, 31, QvTestChromeEntry(800, 0));
  auto w = std::make_unique<QvWram>();
  const uint8_t order[9] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x80, 0x80, 0x80, 0x80};
  for (uint32_t i = 0; i < 9; i++) QvWramWrite8(w.get(), 0x7E2980 + i, order[i]);
  QvWramWrite8(w.get(), 0x7E0085, 5);
  for (uint32_t i = 0; i < 9; i++) {
    // Five list rows hold members 0-4 and the rest 0xFF, agreeing with the 5 written just above.
    QvWramWrite8(w.get(), 0x7E0D5F + i, i < 5 ? uint8_t(i) : 0xFF);
    QvWramWrite8(w.get(), 0x7E0D68 + i, uint8_t(i));
  }
  QvMenuChromePartySet(w.get());
  QvMenuMemberTopSet(2);
  QvMenuChromeMemberSet(4);  // list row 4: slot 2 from the first row 2
  Frame f = Filled(0);
  QvMenuChromeDraw(f.data(), 1, 0, 0);
  EXPECT_EQ(At(f, 8 * 2, 8 * 2), (Rgb{10, 10, 90}));
  // Row 4 minus first row 2 is slot 2, whose panel starts at tile row 2 + 2 * 6 = 14.
  EXPECT_EQ(At(f, 8 * 2, 8 * 14), (Rgb{200, 40, 40}));
}

TEST(MenuChrome, AFilledSlotTakesTheChromeCallsAndTheEquipmentChromeIsItsOwnMap) {
  Chrome ch;
  QvTestChromeMapFill(qvMenuChromeEquipTM, 0, 0, 0, 0, 0, QvTestChromeEntry(800, 0));
  Frame f = Filled(0x11);
  QvMenuEquipChromeDraw(nullptr, f.data());
  EXPECT_EQ(At(f, 0, 0), (Rgb{200, 40, 40}));
  // Static because a lambda that becomes a plain function pointer cannot capture a local; it is
  // zeroed separately since a static keeps its value if the test is repeated.
  static int32_t heard;
  heard = 0;
  QvMenuDraw d{};
  d.chromeDraw = [](void*, uint8_t*, int32_t, int32_t, int32_t) { heard |= 1; };
  d.equipChromeDraw = [](void*, const QvMenuContext*, uint8_t*) { heard |= 2; };
  QvMenuDrawSet(&d);
  Frame g = Filled(0x11);
  QvMenuChromeDraw(g.data(), 0, 0, 0);
  QvMenuEquipChromeDraw(nullptr, g.data());
  // Each hook sets its own bit, so 3 means both ran. The untouched 0x11 below shows that a hook
  // replaces the built-in drawing.
  EXPECT_EQ(heard, 3);
  EXPECT_EQ(At(g, 0, 0), (Rgb{0x11, 0x11, 0x11}));
  QvMenuDrawTestReset();
}
