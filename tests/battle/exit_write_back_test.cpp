#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "battle/battle_items.h"
#include "battle/battle_trace.h"
#include "battle/battle_wram.h"
#include "battle/placement_write_back.h"
#include "support/battle_frame_rig.h"
#include "support/temp_files.h"

namespace {

constexpr uint32_t kRec0 = 0x5E2D;           // seat 0's combatant record
constexpr uint32_t kChar1 = 0x2600 + 80;     // character 1's record
constexpr uint32_t kCmd0 = 0x93EE;           // seat 0's command record
constexpr uint32_t List(int32_t e) { return kQvBattleItemList + 5u * uint32_t(e); }

// Seat 0 holds character 1 with a marked status byte and a refund pending;
// the battle list used up one item, emptied another and holds two new ones;
// two enemies fell (one through the early-death snapshot).
struct WriteBack : testing::Test {
  std::unique_ptr<QvBattleFrameRig> rig = std::make_unique<QvBattleFrameRig>(1, 2);

  void SetUp() override {
    QvBattleWriteBackTestReset();
    rig->Set(0x2980, 1);
    for (uint32_t i = 0; i < 80; i++) rig->Set(kRec0 + i, uint8_t(0x10 + i));
    rig->Set(kRec0 + 0x1D, 0x04);
    QvBattleWr16(rig->w, kRec0 + 0x05, 0x1111);
    QvBattleWr16(rig->w, 0xB316, 0x0222);  // the maximum HP saved at the start
    rig->Set(kCmd0 + 1, 0x41);
    rig->Set(kCmd0 + 6, 0xC5);
    ListEntry(0, 0xC1, 4);
    ListEntry(1, 0xC2, 0);
    ListEntry(2, 0xC3, 7);
    ListEntry(3, 0xC5, 2);
    for (uint32_t b = 0; b < 5; b++) Bag(b, uint8_t(1 + b), 1);
    Bag(5, 0xC1, 9);
    Bag(6, 0xC2, 1);
    rig->ctx->dropItems[0] = 0x21;
    rig->ctx->dropItems[2] = 0x22;
    rig->ctx->dropCount = 3;
    rig->Set(0x0026, 0x5A);
    rig->Set(0xAE85 + 2, 1);
    rig->Set(0xAE85 + 7, 1);
    rig->Set(0xAEB2, 1);
    rig->Set(0xAEB0 + 4, 1);  // enemy slot 1 in the early-death snapshot
  }
  void ListEntry(int32_t e, uint8_t id, uint8_t count) {
    rig->Set(List(e), id);
    rig->Set(List(e) + 3, count);
  }
  void Bag(uint32_t b, uint8_t id, uint8_t count) {
    rig->Set(0x2400 + b, id);
    rig->Set(0x2500 + b, count);
  }
  uint8_t Get(uint32_t off) const { return rig->Get(off); }
  std::vector<uint8_t> Image() const { return std::vector<uint8_t>(rig->w->bytes, rig->w->bytes + kQvWramSize); }
};

// What each path writes and what it leaves.
struct PathCase {
  int32_t path;
  bool records, maxHpRestored, refund, bag, drops;
};

class WriteBackPaths : public WriteBack, public testing::WithParamInterface<PathCase> {};

TEST_P(WriteBackPaths, WriteWhatThePathKeepsAndLeaveTheRest) {
  const PathCase& c = GetParam();
  QvBattleExitWriteBack(rig->ctx.get(), c.path);
  EXPECT_EQ(rig->ctx->moduleTailRan, 1);
  // Every path: the random cursor and the fell flags.
  EXPECT_EQ(Get(0x29AD), 0x5A);
  EXPECT_EQ(Get(0x10000 + 0x01EE), 0x86);

  EXPECT_EQ(Get(kRec0 + 0x1D), c.records ? 0 : 0x04);
  EXPECT_EQ(Get(kChar1 + 0x13), c.records ? 0x10 + 0x13 : 0);
  EXPECT_EQ(Get(kChar1 + 0x1D), 0);
  EXPECT_EQ(QvBattleRd16(rig->w, kChar1 + 0x05), c.records ? (c.maxHpRestored ? 0x0222 : 0x1111) : 0);
  EXPECT_EQ(Get(0x2600 + 0x13), 0);  // character 0 sits nowhere
  EXPECT_EQ(QvBattleRd16(rig->w, kRec0 + 0x05), c.maxHpRestored ? 0x0222 : 0x1111);

  EXPECT_EQ(Get(kCmd0 + 1), c.refund ? 0x01 : 0x41);
  EXPECT_EQ(Get(List(3) + 3), c.refund ? 3 : 2);

  // The list in order: a count taken over, a used-up item's slot freed and
  // refilled by the next new item, another new one in the next free slot.
  EXPECT_EQ(Get(0x2500 + 5), c.bag ? 4 : 9);
  EXPECT_EQ(Get(0x2400 + 6), c.bag ? 0xC3 : 0xC2);
  EXPECT_EQ(Get(0x2500 + 6), c.bag ? 7 : 1);
  EXPECT_EQ(Get(0x2400 + 7), c.bag ? 0xC5 : (c.drops ? 0x21 : 0));
  EXPECT_EQ(Get(0x2500 + 7), c.bag ? 3 : (c.drops ? 1 : 0));

  bool drop21 = false, drop22 = false;
  for (uint32_t b = 0; b < 256; b++) {
    drop21 |= Get(0x2400 + b) == 0x21;
    drop22 |= Get(0x2400 + b) == 0x22;
  }
  EXPECT_EQ(drop21, c.drops);
  EXPECT_EQ(drop22, c.drops);
  EXPECT_EQ(Get(0xB2AF) & 0x20, c.drops ? 0x20 : 0);
}

INSTANTIATE_TEST_SUITE_P(Paths, WriteBackPaths,
                         testing::Values(PathCase{0, true, false, true, true, true},
                                         PathCase{1, true, true, false, false, false},
                                         PathCase{2, false, false, false, false, false},
                                         PathCase{3, true, true, true, true, false}),
                         [](const testing::TestParamInfo<PathCase>& i) {
                           return "path" + std::to_string(i.param.path);
                         });

TEST_F(WriteBack, ASecondCallInTheSameBattleChangesNothing) {
  QvBattleExitWriteBack(rig->ctx.get(), 0);
  rig->Set(0x0026, 0x11);
  rig->Set(kRec0 + 0x1D, 0x80);
  rig->Set(kCmd0 + 1, 0x40);
  ListEntry(0, 0xC1, 1);
  rig->ctx->dropItems[1] = 0x23;
  const std::vector<uint8_t> before = Image();
  for (int32_t path : {0, 1, 2, 3}) QvBattleExitWriteBack(rig->ctx.get(), path);
  EXPECT_TRUE(Image() == before);
}

TEST_F(WriteBack, AFullBagStopsAtTheFirstEntryThatNeedsANewSlot) {
  for (uint32_t b = 0; b < 256; b++) Bag(b, uint8_t(b % 0xF0 + 1), 1);
  for (int32_t e = 0; e < 5; e++) ListEntry(e, 0, 0);
  ListEntry(0, 0x01, 5);
  ListEntry(1, 0xF5, 2);  // not in the bag, and no slot free
  ListEntry(2, 0x02, 6);
  rig->ctx->dropCount = 0;
  QvTestEnv env("QV_BATTLE_TRACE", "1");
  QvBattleTraceTestReset();
  testing::internal::CaptureStderr();
  QvBattleExitWriteBack(rig->ctx.get(), 3);
  QvBattleFrameRig next{1, 1};  // the next battle: the line is not said again
  next.Set(0x2980, 1);
  for (uint32_t b = 0; b < 256; b++) {
    next.Set(0x2400 + b, uint8_t(b % 0xF0 + 1));
    next.Set(0x2500 + b, 1);
  }
  next.Set(List(0), 0xF5);
  QvBattleExitWriteBack(next.ctx.get(), 3);
  const std::string out = testing::internal::GetCapturedStderr();
  QvBattleTraceTestReset();
  EXPECT_EQ(Get(0x2500 + 0), 5);
  EXPECT_EQ(Get(0x2500 + 1), 1);  // entry 2 is never reached
  for (uint32_t b = 0; b < 256; b++) EXPECT_NE(Get(0x2400 + b), 0xF5) << b;
  const std::string line = "writeback the bag is full: the rest of the battle list is not written back\n";
  const size_t at = out.find(line);
  ASSERT_NE(at, std::string::npos) << out;
  EXPECT_EQ(out.find(line, at + 1), std::string::npos) << out;
}

// The game copies every character below 8: character 7's record lands on
// the learned-tech bytes at $2830.
TEST_F(WriteBack, CharacterSevenWritesOverTheLearnedTechsAndEightWritesNothing) {
  rig->Set(0x2980, 7);
  rig->Set(0x2981, 8);
  for (uint32_t i = 0; i < 80; i++) rig->Set(kRec0 + 128 + i, 0xEE);
  QvTestEnv env("QV_BATTLE_TRACE", "1");
  QvBattleTraceTestReset();
  testing::internal::CaptureStderr();
  QvBattleExitWriteBack(rig->ctx.get(), 1);
  const std::string out = testing::internal::GetCapturedStderr();
  QvBattleTraceTestReset();
  EXPECT_EQ(Get(0x2830), 0x10);
  EXPECT_EQ(Get(0x2830 + 0x13), 0x10 + 0x13);
  EXPECT_EQ(Get(0x287F), 0x10 + 79);
  EXPECT_EQ(Get(0x2880), 0);
  for (uint32_t i = 0x2880; i < 0x2900; i++) EXPECT_NE(Get(i), 0xEE) << i;
  EXPECT_NE(out.find("writeback character 7 writes its record over $2830-$287F (the learned techs)\n"),
            std::string::npos)
      << out;
}

// The lines beginning "battle-" of a trace, in order.
std::string BattleLines(const std::string& out) {
  std::istringstream in(out);
  std::string line, kept;
  while (std::getline(in, line))
    if (line.rfind("battle-", 0) == 0) kept += line + "\n";
  return kept;
}

TEST_F(WriteBack, TraceLinesNameTheClearedStatusRefundsNewBagItemsCursorAndPath) {
  rig->Set(0x2981, 2);  // seat 1: character 2, a refund of an item the list does not hold
  rig->Set(kCmd0 + 7 + 1, 0x40);
  rig->Set(kCmd0 + 7 + 6, 0xD0);
  ListEntry(4, 0xC5, 9);  // a second entry of the refunded item stays as it is
  rig->ctx->frame = 42;
  QvTestEnv env("QV_BATTLE_TRACE", "1");
  QvBattleTraceTestReset();
  testing::internal::CaptureStderr();
  QvBattleExitWriteBack(rig->ctx.get(), 0);
  const std::string out = testing::internal::GetCapturedStderr();
  QvBattleTraceTestReset();
  EXPECT_EQ(Get(List(3) + 3), 3);
  EXPECT_EQ(Get(List(4) + 3), 9);
  EXPECT_EQ(BattleLines(out),
            "battle-deadclear seat0 +0x1D 04 -> 00 (C1/EAE8)\n"
            "battle-itemrefund seat0 itemC5 (C1/B6D1)\n"
            "battle-itemrefund seat1 itemD0 (C1/B6D1)\n"
            "battle-itemback f42 new id C3 x7 at bag 06 (rec 2)\n"
            "battle-itemback f42 new id C5 x3 at bag 07 (rec 3)\n"
            "battle-rng-cursor handback $29AD=5A (the final $26)\n"
            "battle-module-tail f42 path=0\n");
}

}  // namespace
