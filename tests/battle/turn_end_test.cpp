/*
 * Checks how a turn is closed in battle memory, how damage entries become running numbers, and how
 * the target cursor moves through the enemies. The turn end cases start from one seeded state, in
 * which seat 0 has acted, so that a kept value can be told from a cleared one. Where a case makes
 * several calls, the later ones build on what the earlier ones left.
 */
#include "battle/turn_end.h"

#include <gtest/gtest.h>

#include "battle/battle_wram.h"
#include "battle/context_none.h"
#include "support/battle_frame_rig.h"
#include "support/temp_files.h"

namespace {

struct TurnEnd : testing::Test {
  QvBattleFrameRig rig{3, 3};
  QvTestNotes quiet;  // the stand-ins' notes
  QvBattleContext* ctx = rig.ctx.get();

  // Each seeded byte differs from what a full turn end leaves: the gauge goes from 0 to 50, ready
  // from 0x80 to 1, the mark from 1 to 0, the command from 0x41 to 0. A test can therefore see
  // both a write and its absence.
  void SetUp() override {
    QvBattleNoneValues(ctx);
    rig.Set(0xB158 + 0, 50);   // seat 0's gauge reload
    rig.Set(0xAFAB + 0, 0);    // its gauge, run out
    rig.Set(0xB188 + 0, 1);    // its pending mark
    rig.Set(0x93EE, 0x41);     // its command record
    rig.Set(0xB03A + 0, 0x80); // ready
  }
};

TEST_F(TurnEnd, APartyActionReloadsTheGaugeAndClearsTheCommand) {
  EXPECT_EQ(QvBattleTurnEnd(ctx, 0, 1, 0, 0), 0);
  EXPECT_EQ(rig.Get(0xAFAB), 50);
  EXPECT_EQ(rig.Get(0xB03A), 1) << "rearmed";
  EXPECT_EQ(rig.Get(0xB188), 0);
  EXPECT_EQ(rig.Get(0x93EE), 0);
}

TEST_F(TurnEnd, AStatusActionKeepsTheGaugeAndTheCommand) {
  EXPECT_EQ(QvBattleTurnEnd(ctx, 0, 1, 0, 1), 0);
  EXPECT_EQ(rig.Get(0xAFAB), 0);
  EXPECT_EQ(rig.Get(0xB03A), 0x80);
  EXPECT_EQ(rig.Get(0xB188), 1);
  EXPECT_EQ(rig.Get(0x93EE), 0x41);
}

// Two ways to the same result: the fourth argument for a counterattack, then actionBare with that
// argument at 0. The command is set again in between because the first call has cleared it.
TEST_F(TurnEnd, ACounterattackOrABareActionKeepsTheGaugeButClearsTheSeatsCommand) {
  QvBattleTurnEnd(ctx, 0, 1, 1, 0);
  EXPECT_EQ(rig.Get(0xAFAB), 0);
  EXPECT_EQ(rig.Get(0x93EE), 0);
  rig.Set(0x93EE, 0x41);
  ctx->actionBare = 1;
  QvBattleTurnEnd(ctx, 0, 1, 0, 0);
  EXPECT_EQ(rig.Get(0xAFAB), 0);
  EXPECT_EQ(rig.Get(0x93EE), 0);
}

TEST_F(TurnEnd, TheEmptyAreaTechMarksItsDrop) {
  ctx->emptyArea = 0x30;
  rig.Set(0xAF22, 1);
  QvBattleTurnEnd(ctx, 0, 1, 0, 0);
  EXPECT_EQ(rig.Get(0xAF23), 1);
  EXPECT_EQ(rig.Get(0xAF22), 0);
  EXPECT_EQ(rig.Get(0xB188), 0);
}

TEST_F(TurnEnd, TheDeferredScanOfTheActorIsTakenUpOnce) {
  // Stored as the combatant number plus 1, so that 0 can mean none: enemy slot 1 is combatant 4,
  // after the three seats, and is held as 5.
  ctx->scanDeferred = 4 + 1;  // enemy slot 1
  QvBattleTurnEnd(ctx, 3, 0, 0, 0);
  EXPECT_EQ(ctx->scanDeferred, 5) << "another combatant's deferred scan stands";
  QvBattleTurnEnd(ctx, 4, 0, 0, 1);
  EXPECT_EQ(ctx->scanDeferred, 5) << "not after a status action";
  QvBattleTurnEnd(ctx, 4, 0, 0, 0);
  EXPECT_EQ(ctx->scanDeferred, 0);
}

TEST_F(TurnEnd, TheScanResumesAfterAPartyActionWithoutAMark) {
  ctx->scanResume = 1;
  ctx->actionMark = 1;
  QvBattleTurnEnd(ctx, 0, 1, 0, 0);
  EXPECT_EQ(ctx->scanResume, 1);
  ctx->actionMark = 0;
  QvBattleTurnEnd(ctx, 4, 0, 0, 0);
  EXPECT_EQ(ctx->scanResume, 1) << "an enemy's turn end leaves it";
  QvBattleTurnEnd(ctx, 0, 1, 0, 0);
  EXPECT_EQ(ctx->scanResume, 0);
}

TEST(SeatCommandClear, ClearsOnlyASeatsMarkAndRecord) {
  QvBattleFrameRig rig{3, 3};
  // Seats are 0 to 2. With -1 or 3 nothing here may change: index 3 would reach $B18B and the
  // record at $93EE + 21. Both bytes are set afresh in each round, so one seat's result can't
  // colour the next.
  for (int32_t s = -1; s <= 3; s++) {
    rig.Set(0xB188 + 3, 2);  // $B18B, the acting seat, lies right after the marks
    rig.Set(0x93EE + 7 * 3, 0x41);
    QvBattleSeatCommandClear(rig.w, s);
    EXPECT_EQ(rig.Get(0xB18B), 2) << "seat " << s;
    EXPECT_EQ(rig.Get(0x93EE + 21), 0x41) << "seat " << s;
  }
  rig.Set(0xB18A, 1);
  rig.Set(0x93EE + 14, 0x45);
  rig.Set(0x93EE + 15, 0x07);
  QvBattleSeatCommandClear(rig.w, 2);
  EXPECT_EQ(rig.Get(0xB18A), 0);
  EXPECT_EQ(rig.Get(0x93EE + 14), 0);
  EXPECT_EQ(rig.Get(0x93EE + 15), 0x07) << "only the first byte";
  QvBattleSeatCommandClear(nullptr, 0);
}

struct DamageShow : testing::Test {
  QvBattleFrameRig rig{3, 3};
  QvTestNotes quiet;
  QvBattleContext* ctx = rig.ctx.get();
  // A group is 11 entries of 4 bytes: amount low, amount high, kind, and one byte not set here.
  // Group 2, entry 3 lies at 0xAD9C + 88 + 12 = 0xAE00.
  void Entry(int32_t group, int32_t j, uint16_t amount, uint8_t kind) {
    const uint32_t e = 0xAD9C + 44 * uint32_t(group) + 4 * uint32_t(j);
    rig.Set(e, amount & 0xFF);
    rig.Set(e + 1, amount >> 8);
    rig.Set(e + 2, kind);
  }
};

// The entry carries 77, yet kind 5 makes it a miss: the slot's amount is 0 while the kind is still
// copied.
TEST_F(DamageShow, AMissStartsANumberOfZeroAndTheMissPopup) {
  Entry(1, 4, 77, 5);
  QvBattleDamageShow(ctx, 1);
  EXPECT_EQ(ctx->damageShown, 1);
  EXPECT_EQ(ctx->missPopup, 1);
  const QvBattleDmgSlot& s = ctx->dmgSlots[4];
  EXPECT_EQ(s.active, 1);
  EXPECT_EQ(s.amount, 0);
  EXPECT_EQ(s.miss, 1);
  EXPECT_EQ(s.kind, 5);
  EXPECT_EQ(s.age, 0);
  EXPECT_EQ(rig.Get(0xA0DC + 4), 0);
}

TEST_F(DamageShow, EachEntryOfTheGroupStartsItsNumberAndOnlyTheOtherKindsRiseOnTheSecondTable) {
  Entry(2, 0, 0x1234, 1);
  Entry(2, 3, 300, 2);
  Entry(2, 10, 9, 3);
  Entry(1, 5, 40, 2);  // another group
  ctx->dmgSlots[3].age = 7;
  QvBattleDamageShow(ctx, 2);
  EXPECT_EQ(ctx->missPopup, 0);
  EXPECT_EQ(ctx->dmgSlots[0].amount, 0x1234);
  EXPECT_EQ(ctx->dmgSlots[3].amount, 300);
  EXPECT_EQ(ctx->dmgSlots[3].age, 0);
  EXPECT_EQ(ctx->dmgSlots[3].kind, 2);
  EXPECT_EQ(ctx->dmgSlots[10].amount, 9);
  EXPECT_EQ(ctx->dmgSlots[5].active, 0);
  for (int32_t j : {1, 2, 4, 6, 7, 8, 9}) EXPECT_EQ(ctx->dmgSlots[j].active, 0) << j;
  EXPECT_EQ(rig.Get(0xA0DC + 0), 0);
  EXPECT_EQ(rig.Get(0xA0DC + 3), 1);
  EXPECT_EQ(rig.Get(0xA0DC + 10), 0);
}

TEST_F(DamageShow, AGroupAbove3OnlyMarksTheNumbersShown) {
  // Group 0 is filled so that a group number masked or clamped into range would start slot 0 and
  // be noticed.
  Entry(0, 0, 12, 2);
  QvBattleDamageShow(ctx, 4);
  EXPECT_EQ(ctx->damageShown, 1);
  EXPECT_EQ(ctx->dmgSlots[0].active, 0);
  QvBattleDamageShow(ctx, -1);
  EXPECT_EQ(ctx->dmgSlots[0].active, 0);
  QvBattleDamageSlotStart(ctx, 11, 5, 0, 2);  // past the slots: nothing
  QvBattleDamageSlotStart(ctx, -1, 5, 0, 2);
  for (const QvBattleDmgSlot& s : ctx->dmgSlots) EXPECT_EQ(s.active, 0);
}

struct CycleCase {
  const char* what;
  int32_t targets;  // enemies 3, 4, ... targetable
  uint8_t from;
  int32_t step;
  uint8_t to;
};

class TargetCycle : public testing::TestWithParam<CycleCase> {};

TEST_P(TargetCycle, WalksTheTargetableList) {
  const CycleCase& c = GetParam();
  QvBattleFrameRig rig{3, 8};
  for (uint32_t k = 0; k < 8; k++) rig.Set(0x96F8 + k, k < uint32_t(c.targets) ? 1 : 0);
  rig.Set(0x9614, c.from);
  EXPECT_EQ(QvBattleTargetCycle(rig.w, c.step), c.targets) << c.what;
  EXPECT_EQ(rig.Get(0x9614), c.to) << c.what;
}

// The cursor is a position in the list of targetable enemies, not an enemy slot. With three
// targets, step -1 from 0 passes the empty positions and stops at 2, and step 1 from 2 returns to
// 0.
INSTANTIATE_TEST_SUITE_P(
    Steps, TargetCycle,
    testing::Values(CycleCase{"back from the first passes 10 down to 3", 3, 0, -1, 2},
                    CycleCase{"on from the last wraps to the first", 3, 2, 1, 0},
                    CycleCase{"on by one", 3, 0, 1, 1}, CycleCase{"all eight, back from 0", 8, 0, -1, 7},
                    CycleCase{"no step counts only", 3, 1, 0, 1}, CycleCase{"no targets leaves the cursor", 0, 6, 1, 6},
                    CycleCase{"a cursor left far out wraps at once", 3, 200, 1, 0},
                    CycleCase{"a step that never lands leaves the cursor", 3, 1, -20, 1}));

// Step 0 counts without moving. Of the four listed enemies, 1 has fallen and 2 is excluded,
// leaving 0 and 3. Reach then takes 3 away, and 0x84 in $960D gives it back, but not 1 or 2.
TEST(TargetCycleList, SkipsFallenExcludedAndOutOfReachEnemies) {
  QvBattleFrameRig rig{3, 8};
  for (uint32_t k = 0; k < 4; k++) rig.Set(0x96F8 + k, 1);
  rig.Set(0x9FFA + 1, 0x80);  // fallen
  rig.Set(0xA09E + 2, 1);     // excluded
  EXPECT_EQ(QvBattleTargetCycle(rig.w, 0), 2);
  rig.Set(0xA0AB + 3, 1);  // out of reach unless the area reaches everywhere
  EXPECT_EQ(QvBattleTargetCycle(rig.w, 0), 1);
  rig.Set(0x960D, 0x84);
  EXPECT_EQ(QvBattleTargetCycle(rig.w, 0), 2);
}

}  // namespace
