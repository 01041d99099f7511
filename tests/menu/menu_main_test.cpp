/*
 * Checks the main menu's drawing at two levels: which draw slots it calls and in what order, and
 * which text and pixels reach the frame. The slots hold lambdas that append a line to the shared
 * list g_calls, so a test compares plain strings. Each MainRig empties that list and installs the
 * slots, and its destructor takes them out again. Stored state goes into the rig's WRAM before the
 * draw call that reads it.
 */
#include "menu/menu_main.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "data/table_registry.h"
#include "field/field_state.h"
#include "field/wram.h"
#include "menu/menu_draw.h"
#include "menu/menu_screen_switches.h"
#include "support/menu_main_rig.h"
#include "tests/support/temp_files.h"

namespace {

// Records the slots the main menu calls around its own drawing.
std::vector<std::string> g_calls;

// The lambdas capture nothing, so they convert to the plain function pointers the slots hold, and
// g_calls has to be a global. Slots not assigned here stay null, mainDraw among them, which lets
// QvMenuMainDraw do its own drawing.
QvMenuDraw Recording() {
  QvMenuDraw d{};
  d.chromeDraw = [](void*, uint8_t*, int32_t screen, int32_t option, int32_t flags) {
    g_calls.push_back("chrome " + std::to_string(screen) + "," + std::to_string(option) + "," +
                      std::to_string(flags));
  };
  d.itemsDraw = [](void*, const QvMenuContext*, uint8_t*, int32_t row, int32_t first, int32_t picked, int32_t,
                   int32_t, int32_t, int32_t cursor, int32_t desc, int32_t letters, int32_t) {
    g_calls.push_back("items " + std::to_string(row) + "," + std::to_string(first) + "," + std::to_string(picked) +
                      "," + std::to_string(cursor) + "," + std::to_string(desc) + "," + std::to_string(letters));
  };
  d.configDraw = [](void*, const QvMenuContext*, uint8_t*, int32_t cell, int32_t, int32_t, int32_t, int32_t) {
    g_calls.push_back("config " + std::to_string(cell));
  };
  d.formDraw = [](void*, const QvMenuContext*, uint8_t*, int32_t slot, int32_t pick, const uint8_t*, int32_t) {
    g_calls.push_back("form " + std::to_string(slot) + "," + std::to_string(pick));
  };
  d.saveDraw = [](void*, const QvMenuContext*, uint8_t*, int32_t slot) {
    g_calls.push_back("save " + std::to_string(slot));
  };
  return d;
}

struct MainRig : QvTestMainRig {
  MainRig() {
    g_calls.clear();
    const QvMenuDraw d = Recording();
    QvMenuDrawSet(&d);
    // Party entries 0 to 2 hold members 0 to 2, and the other six hold the empty mark 0x80.
    for (uint32_t k = 0; k < 9; k++) QvWramWrite8(w, 0x7E2980 + k, k < 3 ? k : 0x80);
    for (int32_t m = 0; m < 3; m++) QvTestPanelMemberPut(w, m, {5 + m, 50, 60, 5, 6, 7, 8});
  }
  ~MainRig() { QvMenuDrawTestReset(); }
};

// The first chrome call carries flag 0 and the last carries flag 1, which is the one
// QvMenuRibbonDraw makes. Options outside 0 to 5 are clamped, so -3 paints like 0 and 9 like 5.
// Option 1 takes its first row, 7, from the byte at 0x7E0416.
TEST(MenuMain, EachOptionPaintsTheChromeItsPreviewAndTheRibbonOverThem) {
  struct Case {
    int32_t option;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {0, {"chrome 0,0,0", "chrome 0,0,1"}},
      {1, {"chrome 0,1,0", "items -1,7,-1,0,0,0", "chrome 0,1,1"}},
      {2, {"chrome 0,2,0", "chrome 0,2,1"}},
      {3, {"chrome 0,3,0", "config -1", "chrome 0,3,1"}},
      {4, {"chrome 0,4,0", "form -1,-1", "chrome 0,4,1"}},
      {5, {"chrome 0,5,0", "save -1", "chrome 0,5,1"}},
      {-3, {"chrome 0,0,0", "chrome 0,0,1"}},
      {9, {"chrome 0,5,0", "save -1", "chrome 0,5,1"}},
  };
  for (const Case& k : cases) {
    // A fresh rig for each case empties g_calls, so the comparison sees that case alone.
    MainRig r;
    QvWramWrite8(r.w, 0x7E0416, 7);
    QvMenuMainDraw(&r.c, r.frame.data(), k.option);
    EXPECT_EQ(g_calls, k.calls) << k.option;
  }
}

TEST(MenuMain, TheItemPreviewStartsAtTheFirstRowUnlessItLiesPastTheBag) {
  MainRig r;
  QvWramWrite8(r.w, 0x7E0416, 233);
  QvMenuMainDraw(&r.c, r.frame.data(), 1);
  // Entry 0 is the chrome call, so the preview is entry 1. The stored row 233 falls back to 0.
  EXPECT_EQ(g_calls[1], "items -1,0,-1,0,0,0");
}

TEST(MenuMain, TheEquipmentPreviewShowsTheChromeMemberOrElseTheLead) {
  for (int32_t chrome : {-1, 1}) {
    MainRig r;
    // Entries 0 and 2 are swapped to make the party 2, 1, 0. The lead is then member 2 in row 0,
    // so mixing up a member number with its row would show the wrong name.
    QvWramWrite8(r.w, 0x7E2980, 2);
    QvWramWrite8(r.w, 0x7E2982, 0);
    QvMenuChromeMemberSet(chrome);
    QvMenuMainDraw(&r.c, r.frame.data(), 0);
    r.Calls();
    const int32_t shown = chrome < 0 ? 2 : 1;
    EXPECT_EQ(r.Word(48, 176), QvFieldPartyName(shown)) << chrome;
    EXPECT_EQ(r.Word(176, 24, 104), "TIME0000");
    EXPECT_EQ(r.Word(192, 0, 104), "0G");
    // The lit member's panel is white, the others grey.
    const int32_t litRow = chrome < 0 ? 0 : 1;
    for (int32_t row = 0; row < 3; row++)
      EXPECT_EQ(r.Line(24 + 48 * row, 72, 80).substr(0, 1) == "g", row != litRow) << chrome << "," << row;
  }
}

TEST(MenuMain, TheTechPreviewShowsAllPanelsLitTheTabsAndMpUsedRowsWithoutValues) {
  MainRig r;
  memset(techTabTiles, 0, sizeof techTabTiles);
  QvWramWrite8(r.w, 0x7E0418, 1);
  QvMenuMainDraw(&r.c, r.frame.data(), 2);
  r.Calls();
  EXPECT_EQ(r.Line(24, 88, 120), "88:L 96:V 112:5");  // shift 24: X = 40
  EXPECT_EQ(r.Word(48, 40, 100), "MPUsed");
  EXPECT_EQ(r.Word(144, 40, 130), "MPUsed");
  EXPECT_EQ(r.Line(48, 104), "");
}

TEST(MenuRibbon, TheOptionsIconIsTheSelectedOneAndTheArrowsPointAtIt) {
  memset(qvMenuIconBase, 0, sizeof qvMenuIconBase);
  memset(qvMenuIconSel, 0, sizeof qvMenuIconSel);
  memset(qvMenuArrow, 0, sizeof qvMenuArrow);
  for (int32_t i = 0; i < 6; i++)
    for (int32_t p = 0; p < 256; p++) {
      // The plain icons are red and the selected ones green, with strength 10 + i, so one pixel
      // tells both which picture and which icon was drawn.
      const uint8_t base[4] = {uint8_t(10 + i), 0, 0, 255}, sel[4] = {0, uint8_t(10 + i), 0, 255};
      memcpy(qvMenuIconBase + 1024 * i + 4 * p, base, 4);
      memcpy(qvMenuIconSel + 1024 * i + 4 * p, sel, 4);
    }
  const uint8_t tip[4] = {0, 0, 200, 255};
  memcpy(qvMenuArrow, tip, 4);  // the arrow's top-left pixel only
  for (int32_t option : {0, 3, 5, 8}) {
    MainRig r;
    QvMenuRibbonDraw(&r.c, r.frame.data(), option);
    // Option 8 is clamped to 5. For option 3, icon 3 is green and both arrows have their marked
    // pixel at x = 81 + 48 = 129.
    const int32_t o = option > 5 ? 5 : option;
    for (int32_t i = 0; i < 6; i++)
      EXPECT_EQ(r.Pixel(80 + 16 * i + 8, 112 + 8), i == o ? uint32_t(10 + i) << 8 : uint32_t(10 + i) << 16)
          << option << "," << i;
    EXPECT_EQ(r.Pixel(81 + 16 * o, 128), 200u) << option;
    EXPECT_EQ(r.Pixel(81 + 16 * o, 111), 200u) << option;  // flipped: the top row at the bottom
    EXPECT_EQ(r.Pixel(81 + 16 * o, 96), 0u) << option;
    EXPECT_EQ(g_calls, std::vector<std::string>{"chrome 0," + std::to_string(o) + ",1"});
  }
}

TEST(MenuTechTabs, TheSelectedTabTakesTheFirstSixteenColoursAndTheOthersTheSecond) {
  memset(techTabTiles, 0, sizeof techTabTiles);
  memset(techTabPal, 0, sizeof techTabPal);
  const uint8_t first[3] = {200, 0, 0}, second[3] = {0, 0, 200};
  memcpy(techTabPal + 3 * 2, first, 3);
  memcpy(techTabPal + 3 * (16 + 2), second, 3);
  for (int32_t t = 0; t < 3; t++) {
    techTabX[2 * t] = uint8_t(40 + 30 * t);
    techTabX[2 * t + 1] = 0;
    // A tab is four 8 x 8 tiles of one byte per pixel, so this is byte 255 of its 256 and lands at
    // (15, 15) of the tab. Value 2 picks colour 2 for the selected tab and colour 16 + 2 for the
    // others.
    techTabTiles[256 * t + 64 * 3 + 8 * 7 + 7] = 2;  // the bottom-right tile's last pixel
  }
  TECH_TAB_Y = 20;
  QvTestMainRig r;
  QvMenuTechTabsDraw(r.frame.data(), 1);
  EXPECT_EQ(r.Pixel(40 + 15, 35), 0x0000C8u);
  EXPECT_EQ(r.Pixel(70 + 15, 35), 0xC80000u);
  EXPECT_EQ(r.Pixel(100 + 15, 35), 0x0000C8u);
  EXPECT_EQ(r.Lit(), 3);
}

TEST(MenuMain, AFilledSlotTakesTheCallAndAMissingContextDrawsNothing) {
  MainRig r;
  QvMenuDraw d = Recording();
  d.mainDraw = [](void*, const QvMenuContext*, uint8_t*, int32_t option) {
    g_calls.push_back("main " + std::to_string(option));
  };
  QvMenuDrawSet(&d);
  QvMenuMainDraw(&r.c, r.frame.data(), 4);
  EXPECT_EQ(g_calls, std::vector<std::string>{"main 4"});
  QvMenuDrawTestReset();
  g_calls.clear();
  QvTestNotes notes;
  QvMenuMainDraw(nullptr, r.frame.data(), 0);
  // A copy loses its WRAM pointer, so the rig's own context stays usable for the null frame call
  // below.
  QvMenuContext c = r.c;
  c.wram = nullptr;
  QvMenuMainDraw(&c, r.frame.data(), 0);
  QvMenuMainDraw(&r.c, nullptr, 0);
  EXPECT_EQ(r.Lit(), 0);
  EXPECT_EQ(notes.text.find("QvMenuMainDraw"), std::string::npos);
}

}  // namespace
