#include "menu/menu_loader_screen.h"

#include <gtest/gtest.h>

#include "field/field_state.h"
#include "menu/menu_chrome_state.h"
#include "menu/menu_draw.h"
#include "support/save_screen_rig.h"

namespace {

using Rig = QvTestSaveScreenRig;

// Level, HP and MP by member number. Members 2 and 4 have values of their own, so a figure taken
// from the wrong record shows.
const Rig::Member kRecords[7] = {{1, 10, 1}, {2, 20, 2}, {37, 456, 78}, {4, 40, 4}, {99, 999, 99}, {6, 60, 6}, {7, 70, 7}};

TEST(MenuLoaderScreen, ABlankSaveShowsNewGameTheThreeEmptySlotsAndNoDetail) {
  Rig r;
  QvMenuLoaderDraw(&r.c, r.frame.data(), 3);
  r.Calls();
  EXPECT_EQ(r.Word(23), "NewGame");
  for (int32_t s = 0; s < 3; s++) EXPECT_EQ(r.Word(53 + 32 * s), "EMPTY") << s;
  // The lines of the detail part stay empty, because the cursor is on "New Game" and not on a
  // slot.
  for (int32_t y : {149, 169, 185, 201}) EXPECT_EQ(r.Word(y), "") << y;
}

TEST(MenuLoaderScreen, TheSlotUnderTheCursorShowsItsEraClockGoldCountAndParty) {
  Rig r;
  const uint8_t party[3] = {2, 0x80, 4};
  Rig::SlotPut(&r.sram, 1, {}, party, kRecords);
  QvFieldPartyNameSet(2, "BEA");
  QvFieldPartyNameSet(4, "DOV");
  QvMenuLoaderDraw(&r.c, r.frame.data(), 1);
  r.Calls();
  EXPECT_EQ(r.Word(85), "ACT");
  EXPECT_EQ(r.Word(53), "EMPTY");
  EXPECT_EQ(r.Word(149), "AGE");
  // The x range 0 to 119 keeps the party's text, from x 120 on, out of the left column.
  EXPECT_EQ(r.Line(169, 0, 119), "24:T 32:I 40:M 48:E 64:1 72:2 80:~ 88:3 96:4");
  EXPECT_EQ(r.Word(185, 0, 119), "123456G");
  EXPECT_EQ(r.Line(201, 0, 119), "24:S 32:a 40:v 48:e 64:~ 88:4 96:1");
  EXPECT_EQ(r.Word(145, 120), "BEALV37");
  EXPECT_EQ(r.Word(153, 120), "HP456MP78");
  EXPECT_EQ(r.Word(169, 120), "");  // party position 1 is empty
  EXPECT_EQ(r.Line(193, 184), "192:L 200:V 216:9 224:9");
  EXPECT_EQ(r.Word(193, 120), "DOVLV99");
  EXPECT_EQ(r.Word(201, 120), "HP999MP99");
}

TEST(MenuLoaderScreen, ASlotWithABadSumIsListedAsEmptyAndGivesNoDetail) {
  Rig r;
  const uint8_t party[3] = {2, 0x80, 0x80};
  Rig::SlotPut(&r.sram, 0, {}, party, kRecords);
  // Broken only after the slot is written, so the save is sound except for its sum and nothing
  // else can explain the "EMPTY".
  QvTestSramSumBreak(&r.sram, 0);
  QvMenuLoaderDraw(&r.c, r.frame.data(), 0);
  r.Calls();
  EXPECT_EQ(r.Word(53), "EMPTY");
  EXPECT_EQ(r.Word(169), "");
}

// The pixel of a slot's chapter title on each cursor row: lit in full on
// its own row, shaded on every other (the "New Game" row shades them all).
TEST(MenuLoaderScreen, EveryRowButTheCursorsIsShaded) {
  for (int32_t row = 0; row < 4; row++) {
    // A new rig for each row, so that shading from the row before cannot add up in the frame.
    Rig r;
    QvMenuLoaderDraw(&r.c, r.frame.data(), row);
    for (int32_t s = 0; s < 3; s++) {
      const uint32_t title = r.Pixel(80, 53 + 32 * s);
      if (s == row)
        EXPECT_EQ(title, 0xFAFAFAu) << row << " " << s;
      else
        EXPECT_LT(title & 0xFF, 0xFAu) << row << " " << s;
      // Shaded text is darker but still there; black would mean it was wiped out.
      EXPECT_NE(title, 0u) << row << " " << s;
    }
    // The two sides must differ, so the text is fully lit exactly when the row is 3.
    EXPECT_NE(r.Pixel(104, 23) == 0xFAFAFAu, row != 3) << row;  // "New Game"
  }
}

TEST(MenuLoaderScreen, TheHandStandsOneLineBelowTheRowsPlace) {
  struct Case {
    int32_t row, y;
  };
  // Slot rows are 32 lines apart, so row 2 gives 54 + 64 = 118. A row outside the list, such as 7,
  // puts the hand at "New Game".
  for (const Case k : {Case{0, 54}, Case{2, 118}, Case{3, 22}, Case{7, 22}}) {
    Rig r;
    QvMenuLoaderDraw(&r.c, r.frame.data(), k.row);
    int32_t top = -1;
    // Looks down the hand's columns for the first lit line and stops there.
    for (int32_t y = 0; y < 224 && top < 0; y++)
      for (int32_t x = 8; x < 20; x++)
        if (r.Pixel(x, y)) top = y;
    EXPECT_EQ(top, k.y) << k.row;
  }
}

TEST(MenuLoaderScreen, EachSlotTakesTheWindowColoursItsOwnSaveChose) {
  Rig r;
  const uint8_t party[3] = {2, 0x80, 0x80};
  QvTestSaveSlot s;
  s.style = 6;
  Rig::SlotPut(&r.sram, 2, s, party, kRecords);
  QvMenuLoaderDraw(&r.c, r.frame.data(), 2);
  const QvMenuChromeState* st = QvMenuChromeStateGet();
  // A slot without a valid save has no style to give and reads -1.
  EXPECT_EQ(st->slotSet[0], -1);
  EXPECT_EQ(st->slotSet[1], -1);
  EXPECT_EQ(st->slotSet[2], 6);
  // The last value is past 7 and comes out as 3, its low three bits: 11 & 7 = 3.
  const int32_t styles[3] = {1, 2, 11};
  QvSaveSlotStylesLoad(&r.c, styles);
  EXPECT_EQ(st->slotSet[0], 1);
  EXPECT_EQ(st->slotSet[1], 2);
  EXPECT_EQ(st->slotSet[2], 3);
}

TEST(MenuLoaderScreen, NoContextOrFrameDrawsNothing) {
  Rig r;
  QvMenuLoaderDraw(nullptr, r.frame.data(), 0);
  QvMenuLoaderDraw(&r.c, nullptr, 0);
  EXPECT_EQ(r.Lit(), 0);
}

}  // namespace
