/*
 * Tests build the battle item list in work RAM, merge pending items into it and move the item
 * window's cursor over it. They set bytes through the rig, call a battle function and read the
 * bytes back, so the RAM layout ties the cases together. An entry is five bytes with the id first
 * and the count at offset 3, and an id of 0 marks a blank entry. The merge depends on this: a new
 * item needs a blank entry, while a listed one has its count raised.
 */
#include "battle/battle_items.h"

#include <gtest/gtest.h>

#include <string>

#include "battle/battle_input.h"
#include "battle/battle_trace.h"
#include "battle/battle_wram.h"
#include "support/battle_frame_rig.h"
#include "support/battle_rom_fixture.h"
#include "support/temp_files.h"

namespace {

// Entries are packed five bytes apart, so entry 7 starts 35 bytes in and the last, 255, starts
// 1275 bytes in.
uint32_t Entry(int32_t i) { return kQvBattleItemList + 5u * uint32_t(i); }

TEST(BattleItemListBuild, TakesBattleItemsInInventoryOrderLeavingEmptySlotsBlank) {
  QvTestRom rom = QvTestRomMake();
  QvTestBattleRomItem(rom, 0xBC, 0x85, 0x03);
  QvTestBattleRomItem(rom, 0xBD, 0x05, 0x00);  // not usable in battle
  QvTestBattleRomItem(rom, 0xC0, 0xFF, 0x81);
  QvTestBattleRomItem(rom, 0x10, 0x80, 0x00);  // below the battle items
  QvTestBattleRomInstall install(rom);
  QvBattleFrameRig rig;
  const uint8_t ids[5] = {0x00, 0xBC, 0x10, 0xBD, 0xC0};
  const uint8_t counts[5] = {0, 4, 9, 9, 99};
  for (uint32_t s = 0; s < 5; s++) {
    rig.Set(0x2400 + s, ids[s]);
    rig.Set(0x2500 + s, counts[s]);
  }
  rig.Set(Entry(7), 0xEE);  // a leftover the build clears
  QvBattleItemListBuild(rig.ctx.get());
  // An empty slot keeps its place while a rejected item takes none, so 0xC0 from slot 4 lands in
  // entry 2. The two ROM bytes come out swapped, the first without bit 7: 0x85, 0x03 become 0x03,
  // 0x05.
  const uint8_t want[3][5] = {{0, 0, 0, 0, 0}, {0xBC, 0x03, 0x05, 4, 0}, {0xC0, 0x81, 0x7F, 99, 0}};
  for (int32_t i = 0; i < 3; i++)
    for (uint32_t b = 0; b < 5; b++) EXPECT_EQ(rig.Get(Entry(i) + b), want[i][b]) << i << "/" << b;
  EXPECT_EQ(rig.Get(Entry(3)), 0);
  EXPECT_EQ(rig.Get(Entry(7)), 0);
}

TEST(BattleItemListBuild, WithoutARomOnlyClearsTheList) {
  QvBattleFrameRig rig;
  rig.Set(0x2400, 0xBC);
  rig.Set(Entry(0), 0xEE);
  // This is the list's last byte, so a clear that stopped early would leave 0xEE here.
  rig.Set(Entry(255) + 4, 0xEE);
  QvBattleItemListBuild(rig.ctx.get());
  EXPECT_EQ(rig.Get(Entry(0)), 0);
  EXPECT_EQ(rig.Get(Entry(255) + 4), 0);
}

struct PendingItems : ::testing::Test {
  QvBattleFrameRig rig;
  void Pend(uint32_t seat, uint8_t id, uint8_t count) {
    // Flags lie one byte apart but records eight: seat 2's flag is at 0xA0B7 and its id at 0xA0C8.
    rig.Set(0xA0B5 + seat, 1);
    rig.Set(0xA0B8 + 8 * seat, id);
    rig.Set(0xA0B8 + 8 * seat + 3, count);
  }
  void FillList() {
    // Entry 0 gets id 1 rather than 0, which would count as blank.
    for (int32_t i = 0; i < 256; i++) rig.Set(Entry(i), uint8_t(i == 0 ? 1 : i));
  }
};

TEST_F(PendingItems, RaisesACountOrTakesTheFirstBlankEntryOneSeatAPassFromTheHighest) {
  rig.Set(Entry(0), 0xBC);
  rig.Set(Entry(0) + 3, 98);
  Pend(0, 0xBC, 1);
  Pend(2, 0xC5, 1);
  QvBattleItemPendingMerge(rig.ctx.get());
  EXPECT_EQ(rig.Get(Entry(1)), 0xC5) << "seat 2 first, into the first blank entry";
  EXPECT_EQ(rig.Get(0xA0B5 + 2), 0);
  EXPECT_EQ(rig.Get(0xA0B5), 1) << "seat 0 waits for the next pass";
  QvBattleItemPendingMerge(rig.ctx.get());
  EXPECT_EQ(rig.Get(Entry(0) + 3), 99);
  EXPECT_EQ(rig.Get(0xA0B5), 0);
  Pend(0, 0xBC, 1);
  QvBattleItemPendingMerge(rig.ctx.get());
  EXPECT_EQ(rig.Get(Entry(0) + 3), 99) << "a count stops at 99";
}

TEST_F(PendingItems, AFullListKeepsTheItemPendingWithOneTraceLineAndTakesItWhenAnEntryFrees) {
  QvTestEnv env("QV_BATTLE_TRACE", "1");
  QvBattleTraceTestReset();
  FillList();
  Pend(2, 0xF0 + 0, 1);
  rig.Set(Entry(0xF0), 0xEF);  // no entry holds 0xF0
  Pend(1, 0x05, 1);            // seat 1's item is in the list
  rig.ctx->frame = 9;
  testing::internal::CaptureStderr();
  QvBattleItemPendingMerge(rig.ctx.get());
  // Seat 2 is still pending on this second pass over the same frame, yet the expected trace holds
  // one line.
  QvBattleItemPendingMerge(rig.ctx.get());
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "itempending f9 seat=2 id=F0 list full, kept pending\n");
  EXPECT_EQ(rig.Get(0xA0B5 + 2), 1);
  EXPECT_EQ(rig.Get(0xA0B8 + 16), 0xF0);
  EXPECT_EQ(rig.Get(0xA0B5 + 1), 0) << "the seat below still merged";
  EXPECT_EQ(rig.Get(Entry(5) + 3), 1);
  for (int32_t i = 0; i < 256; i++) ASSERT_NE(rig.Get(Entry(i)), 0xF0) << "no entry was overwritten";
  rig.Set(Entry(200), 0);
  QvBattleItemPendingMerge(rig.ctx.get());
  EXPECT_EQ(rig.Get(Entry(200)), 0xF0);
  EXPECT_EQ(rig.Get(0xA0B5 + 2), 0);
  QvBattleTraceTestReset();
}

struct ItemWindow : ::testing::Test {
  QvBattleFrameRig rig;
  void SetUp() override {
    rig.ctx->itemMenuOpen = 1;
    rig.Set(0x95DB, 2);
  }
  void Press(int up, int down, int left, int right) {
    QvBattleMenuInput in{};
    in.up = up, in.down = down, in.left = left, in.right = right;
    QvBattleMenuItemStep(rig.ctx.get(), 0, &in);
  }
};

TEST_F(ItemWindow, PagingAndScrollingKeepTheFirstRowWithinZeroTo250) {
  // The window's row runs from 0 to 2. Down on row 2 scrolls instead, so 249/2 becomes 250/2 and
  // 250/2 stays put; a page from 249 or 2 is cut short at 250 or 0.
  struct Case {
    uint8_t first, row;
    int up, down, left, right;
    uint8_t wantFirst, wantRow;
  } cases[] = {
      {249, 0, 0, 0, 1, 0, 250, 0}, {250, 0, 0, 0, 1, 0, 250, 0}, {2, 1, 0, 0, 0, 1, 0, 1},
      {250, 2, 0, 1, 0, 0, 250, 2}, {249, 2, 0, 1, 0, 0, 250, 2}, {0, 0, 1, 0, 0, 0, 0, 0},
      {5, 0, 1, 0, 0, 0, 4, 0},     {5, 2, 1, 0, 0, 0, 5, 1},     {5, 1, 0, 1, 0, 0, 5, 2},
  };
  for (const Case& c : cases) {
    rig.Set(0x95E6, c.first);
    rig.Set(0x95E5, c.row);
    Press(c.up, c.down, c.left, c.right);
    EXPECT_EQ(rig.Get(0x95E6), c.wantFirst) << int(c.first) << "/" << int(c.row);
    EXPECT_EQ(rig.Get(0x95E5), c.wantRow) << int(c.first) << "/" << int(c.row);
  }
}

TEST_F(ItemWindow, ASpentOrUnusableEntryIsRefused) {
  rig.Set(Entry(0), 0xBC);  // count 0
  rig.Set(Entry(1), 0xBD);
  // Bit 7 in byte 2 is what blocks this entry, as its count of 5 would allow a use.
  rig.Set(Entry(1) + 2, 0x80);
  rig.Set(Entry(1) + 3, 5);
  for (uint8_t row = 0; row < 2; row++) {
    rig.Set(0x95E5, row);
    QvBattleMenuInput in{};
    in.confirm = 1;
    QvBattleMenuItemStep(rig.ctx.get(), 0, &in);
    EXPECT_STREQ(rig.ctx->eventName, "item-count-bloc");  // events keep 15 characters
    EXPECT_EQ(rig.ctx->itemChosen, 0);
  }
}

}  // namespace
