/*
 * Draws the save screen and its overwrite prompt from save images built in memory, then looks for
 * words, glyph positions and colours in the result. The cursor passed to the draw call picks the
 * slot whose detail is shown, and -1 asks for a preview that uses the separately set detail slot.
 * The prompt flag and the detail slot are shared settings, so tests that change them put them
 * back. Where the frame drawing itself is not under test, a counting hook takes its place and
 * notes which screen and option were asked for.
 */
#include "menu/menu_save_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "field/field_state.h"
#include "menu/menu_chrome_state.h"
#include "menu/menu_draw.h"
#include "menu/menu_gradient.h"
#include "support/save_screen_rig.h"

namespace {

using Rig = QvTestSaveScreenRig;

// Records are indexed by member number and hold level, HP and MP. Member 2 alone has unlike
// figures, so its line in the detail cannot be mistaken for another's.
const Rig::Member kRecords[7] = {{1, 10, 1}, {2, 20, 2}, {37, 456, 78}, {4, 40, 4}, {5, 50, 5}, {6, 60, 6}, {7, 70, 7}};
// Member 2 leads alone; 0x80 marks an empty place.
const uint8_t kParty[3] = {2, 0x80, 0x80};

// The hand's top line in columns 8-19 (-1: no hand).
int32_t HandTop(const Rig& r) {
  // Lines are searched from the top, so the first white pixel found gives the hand's top line. The
  // titles' light colour is 0xC8C8C8 and does not match.
  for (int32_t y = 0; y < 224; y++)
    for (int32_t x = 8; x < 20; x++)
      if (r.Pixel(x, y) == 0xFFFFFFu) return y;
  return -1;
}

// Counts the chrome's draws while taking no part in them.
std::vector<std::string> g_chrome;
struct ChromeCount {
  ChromeCount() {
    g_chrome.clear();
    QvMenuDraw d{};
    // The hook captures nothing and so writes to the global list, which the constructor empties
    // beforehand.
    d.chromeDraw = [](void*, uint8_t*, int32_t screen, int32_t option, int32_t) {
      g_chrome.push_back(std::to_string(screen) + "," + std::to_string(option));
    };
    QvMenuDrawSet(&d);
  }
  // Takes the hook out again, so that a later test does not draw with it.
  ~ChromeCount() { QvMenuDrawTestReset(); }
};

TEST(MenuSaveScreen, TheSlotsShowTheirNumbersCentredAndTheirChaptersWithTheCursorsDetail) {
  Rig r;
  ChromeCount chrome;
  Rig::SlotPut(&r.sram, 1, {}, kParty, kRecords);
  QvFieldPartyNameSet(2, "BEA");
  QvMenuSaveDraw(&r.c, r.frame.data(), 1);
  r.Calls();
  EXPECT_EQ(g_chrome, (std::vector<std::string>{"6,5"}));
  // An 8-pixel digit in the 32 columns from 16 starts at 16 + (32 - 8) / 2 = 28. The slots are 32
  // lines apart, hence 28, 60 and 92.
  EXPECT_EQ(r.Line(28, 0, 79), "l:28:1");  // in the light colour mode, centred in 16-47
  EXPECT_EQ(r.Line(60, 0, 79), "l:28:2");
  EXPECT_EQ(r.Line(92, 0, 79), "l:28:3");
  EXPECT_EQ(r.Word(28, 80), "EMPTY");
  EXPECT_EQ(r.Word(60, 80), "ACT");
  EXPECT_EQ(r.Word(140), "AGE");
  EXPECT_EQ(r.Word(160, 0, 119), "TIME1234");
  EXPECT_EQ(r.Word(176, 0, 119), "123456G");
  EXPECT_EQ(r.Word(192, 0, 119), "Save41");
  EXPECT_EQ(r.Word(136, 120), "BEALV37");
  EXPECT_EQ(r.Word(144, 120), "HP456MP78");
  EXPECT_EQ(HandTop(r), 61);
  EXPECT_EQ(r.Line(160, 0, 23), "");
}

TEST(MenuSaveScreen, AnEmptySlotUnderTheCursorGivesNoDetail) {
  Rig r;
  ChromeCount chrome;
  Rig::SlotPut(&r.sram, 1, {}, kParty, kRecords);
  QvMenuSaveDraw(&r.c, r.frame.data(), 0);
  r.Calls();
  EXPECT_EQ(r.Word(140), "");
  EXPECT_EQ(r.Word(160), "");
  EXPECT_EQ(HandTop(r), 29);
}

TEST(MenuSaveScreen, ThePromptHidesTheHandButKeepsTheDetail) {
  Rig r;
  ChromeCount chrome;
  Rig::SlotPut(&r.sram, 2, {}, kParty, kRecords);
  QvMenuSavePromptSet(1);
  QvMenuSaveDraw(&r.c, r.frame.data(), 2);
  r.Calls();
  EXPECT_EQ(HandTop(r), -1);
  EXPECT_EQ(r.Word(160, 0, 119), "TIME1234");
  // The flag outlives this rig, and left at 1 it would hide the hand in later drawings.
  QvMenuSavePromptSet(0);
}

TEST(MenuSaveScreen, ThePreviewDrawsNoChromeNoHandNoShadingAndTheDetailSlotsDetail) {
  Rig r;
  ChromeCount chrome;
  Rig::SlotPut(&r.sram, 2, {}, kParty, kRecords);
  QvMenuSaveDetailSlotSet(2);
  // Cursor -1 means no cursor: the detail comes from the slot set just before, and no slot is
  // shaded.
  QvMenuSaveDraw(&r.c, r.frame.data(), -1);
  r.Calls();
  EXPECT_TRUE(g_chrome.empty());
  EXPECT_EQ(HandTop(r), -1);
  EXPECT_EQ(r.Word(176, 0, 119), "123456G");
  for (int32_t y : {28, 60, 92}) EXPECT_EQ(r.Pixel(80, y), 0xC8C8C8u) << y;  // titles in the light mode, unshaded
  QvMenuSaveDetailSlotSet(-1);
  // A fresh rig, so that no text of the first preview can be taken for output of the second.
  Rig q;
  Rig::SlotPut(&q.sram, 2, {}, kParty, kRecords);
  QvMenuSaveDraw(&q.c, q.frame.data(), -1);
  q.Calls();
  EXPECT_EQ(q.Word(176), "");  // no detail slot: no detail
}

TEST(MenuSaveScreen, TheSlotsOtherThanTheCursorsAreShaded) {
  for (int32_t k = 0; k < 4; k++) {
    Rig r;
    ChromeCount chrome;
    QvMenuSaveDraw(&r.c, r.frame.data(), k);
    // Cursor 3 lies past the last slot and counts as slot 2, so exactly one title stays at full
    // brightness in each round.
    const int32_t w = k < 2 ? k : 2;
    for (int32_t s = 0; s < 3; s++) {
      const uint32_t title = r.Pixel(80, 28 + 32 * s);
      if (s == w)
        EXPECT_EQ(title, 0xC8C8C8u) << k << " " << s;
      else
        EXPECT_NE(title, 0xC8C8C8u) << k << " " << s;
    }
  }
}

TEST(MenuSaveScreen, TheRunsSecondImageProvidesTheDetailAndItsParty) {
  Rig r;
  ChromeCount chrome;
  Rig::SlotPut(&r.sram, 1, {}, kParty, kRecords);
  std::vector<uint8_t> other = QvTestSramImage();
  // The second image differs in gold and party, so every figure checked below shows which image it
  // was read from.
  QvTestSaveSlot s;
  s.gold = 777;
  const uint8_t party[3] = {4, 0x80, 2};
  Rig::SlotPut(&other, 1, s, party, kRecords);
  r.c.sram2 = other.data();
  QvFieldPartyNameSet(2, "BEA");
  QvFieldPartyNameSet(4, "DOV");
  QvMenuSaveDraw(&r.c, r.frame.data(), 1);
  r.Calls();
  EXPECT_EQ(r.Word(176, 0, 119), "777G");
  // Party places are 24 lines apart, at 136, 160 and 184. The empty middle place stays blank and
  // the third member does not move up.
  EXPECT_EQ(r.Word(136, 144), "DOVLV5");  // the other image's lead, not member 2
  EXPECT_EQ(r.Word(160, 144), "");
  EXPECT_EQ(r.Word(184, 144), "BEALV37");
  // A slot the other image does not hold gives no detail at all.
  Rig q;
  Rig::SlotPut(&q.sram, 1, {}, kParty, kRecords);
  const std::vector<uint8_t> blank = QvTestSramImage();
  q.c.sram2 = blank.data();
  // The first image does hold slot 1, yet the blank second image decides: there is no falling back
  // to the first for the detail.
  QvMenuSaveDraw(&q.c, q.frame.data(), 1);
  q.Calls();
  EXPECT_EQ(q.Word(176), "");
}

TEST(MenuSavePrompt, YesAndNoAskBeforeOverwritingAndOtherValuesDrawNothing) {
  struct Case {
    int32_t prompt, hand;
  };
  // Value 3 puts the hand beside Yes and 4 beside No, each time one line above the answer's text,
  // at 63 for 64 and 79 for 80.
  for (const Case k : {Case{3, 63}, Case{4, 79}}) {
    Rig r;
    QvMenuSavePromptDraw(&r.c, r.frame.data(), k.prompt);
    r.Calls();
    EXPECT_EQ(r.Line(28, 180), "188:E 196:r 204:a 212:s 220:e");
    EXPECT_EQ(r.Word(40, 180), "old");
    EXPECT_EQ(r.Word(52, 180), "save?");
    EXPECT_EQ(r.Line(64, 180), "200:Y 208:e 216:s");
    EXPECT_EQ(r.Line(80, 180), "200:N 208:o");
    int32_t top = -1;
    // The outer loop ends after the first line with a white pixel, which leaves that line in top.
    for (int32_t y = 0; y < 224 && top < 0; y++)
      for (int32_t x = 184; x < 196; x++)
        if (r.Pixel(x, y) == 0xFFFFFFu) top = y;
    EXPECT_EQ(top, k.hand) << k.prompt;
  }
  for (int32_t prompt : {0, 2, 5, -3}) {
    Rig r;
    QvMenuSavePromptDraw(&r.c, r.frame.data(), prompt);
    EXPECT_EQ(r.Lit(), 0) << prompt;
  }
}

}  // namespace

namespace {

// The prompt's window comes from the ROM with a line window table of its
// own; the screen's table, its in-use flag and the dim flags are as they
// were after it.
TEST(MenuSavePrompt, ItsLineWindowTableAndDimFlagsArePutBackAfterIt) {
  Rig r;
  std::vector<uint8_t> rom(0x400000, 0);
  rom[0x3FC179] = 4;
  const uint8_t desc[6] = {0, 0x20, 22, 2, 9, 10};
  std::copy(desc, desc + 6, rom.begin() + 0x3FC17A);
  const uint8_t runs[] = {0x05, 200, 0x83, 100, 0, 0};
  std::copy(runs, runs + sizeof runs, rom.begin() + 0x3FBAE3);
  rom[0x3FBCEB] = 150;
  r.c.rom = rom.data();
  r.c.romSize = int32_t(rom.size());
  // The screen's own table gets edges that are easy to recognise and is then switched off, so a
  // prompt that left its own table or its in-use flag behind would show.
  QvMenuLineTableSet(0, 223, 7, 9);
  QvMenuLineTableUse(0);
  QvMenuChromeState* st = QvMenuChromeStateGet();
  // A copy by value, taken after the table is set and before any drawing; st goes on pointing at
  // the live state.
  const QvMenuChromeState before = *st;
  ChromeCount chrome;
  QvMenuSaveDraw(&r.c, r.frame.data(), 1);  // keeps cursor 1: the prompt dims slots 0 and 2 while it paints
  QvMenuSavePromptDraw(&r.c, r.frame.data(), 3);
  EXPECT_EQ(st->lineTableOn, 0);
  EXPECT_TRUE(std::equal(st->lineLeft, st->lineLeft + 224, before.lineLeft));
  EXPECT_TRUE(std::equal(st->lineRight, st->lineRight + 224, before.lineRight));
  // All 224 flags must be 0 again, including those of the slots that are shaded while the screen
  // is painted.
  EXPECT_EQ(std::count(st->dim, st->dim + 224, 0), 224);
}

}  // namespace
