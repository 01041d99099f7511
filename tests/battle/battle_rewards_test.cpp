/*
 * Checks how a won battle pays out: experience, gold, level-ups, item drops, the lines of the
 * results window and the lift of zero HP to one. A test fills a fresh rig, then calls one step
 * directly or goes through the chain: QvBattleResultsBuild turns the context's rewards into lines,
 * and QvBattleResultsStep, called once a frame, shows them and gets the rewards applied. Results
 * are read back from work RAM and from the context. Levels can rise when a ROM image is at hand,
 * since the needs and growths come from there.
 */
#include <gtest/gtest.h>

#include "battle/battle_results.h"
#include "battle/battle_startup.h"
#include "battle/battle_wram.h"
#include "support/battle_frame_rig.h"
#include "support/battle_rom_fixture.h"
#include "support/results_rom.h"

namespace {

// Work RAM offset of seat 0's record; the seats lie 128 bytes apart. The tests use the level at
// +$12, the 24-bit experience at +$13 and the experience still needed at +$2B.
constexpr uint32_t kSeat0 = 0x5E2D;

// $FF marks a seat at $AEFF without a character and a character at $B1BE without a seat, so a new
// rig has no one seated until Seat is called.
struct Rig {
  QvBattleFrameRig rig{3, 3};
  QvBattleContext* ctx = rig.ctx.get();
  QvWram* w = rig.w;
  Rig() {
    QvBattleContextReset(ctx);
    for (uint32_t s = 0; s < 3; s++) QvBattleWr8(w, 0xAEFF + s, 0xFF);
    for (uint32_t c = 0; c < 7; c++) QvBattleWr8(w, 0xB1BE + c, 0xFF);
  }
  uint32_t Get24(uint32_t off) const {
    return uint32_t(QvBattleRd16(w, off)) | uint32_t(QvBattleRd8(w, off + 2)) << 16;
  }
  void Set24(uint32_t off, uint32_t v) {
    QvBattleWr16(w, off, v & 0xFFFF);
    QvBattleWr8(w, off + 2, v >> 16);
  }
  // Seat s holds character c at level with need.
  void Seat(uint32_t s, uint8_t c, uint8_t level, uint16_t need) {
    // Both directions are written, seat to character and character to seat, so that the two tables
    // agree.
    QvBattleWr8(w, 0xAEFF + s, c);
    QvBattleWr8(w, 0xB1BE + c, uint8_t(s));
    QvBattleWr8(w, kSeat0 + 128 * s + 0x12, level);
    QvBattleWr16(w, kSeat0 + 128 * s + 0x2B, need);
  }
};

// Reaching level l sets the next need to 100 + l. The HP and MP rows are pairs of a limit and an
// increase: the first limit at or above the new level picks the increase, so level 51 brings 9 HP.
// The seven stat growths go with the bytes at +$0B to +$11. The growth rows are filled for
// character 0 alone.
QvTestRom GrowthRom() {
  QvTestRom rom = QvTestRomMake();
  for (int32_t l = 1; l <= 99; l++) QvTestResultsXpNeed(rom, l, uint16_t(100 + l));
  const uint8_t hp[8] = {20, 5, 40, 7, 60, 9, 99, 11};
  const uint8_t mp[8] = {20, 1, 40, 2, 60, 3, 99, 4};
  const uint8_t st[7] = {50, 60, 0, 70, 80, 90, 100};
  QvTestResultsHpGrowth(rom, 0, hp);
  QvTestResultsMpGrowth(rom, 0, mp);
  QvTestResultsStatGrowth(rom, 0, st);
  return rom;
}

// The cap is $98967F. $97FFFF + $9680 lands on it exactly, and $00FFFF + 1 checks the carry into
// the third byte.
TEST(BattleXpAdd, CapsAtNineMillionNineHundredNinetyNineThousandNineHundredNinetyNine) {
  struct Case {
    uint32_t before;
    uint16_t add;
    uint32_t after;
  };
  const Case cases[] = {
      {9999990, 20, 9999999}, {0x00FFFF, 1, 0x010000}, {0, 100, 100}, {0x97FFFF, 0x9680, 0x98967F}, {9999999, 0, 9999999},
  };
  for (const Case& c : cases) {
    Rig r;
    r.Set24(kSeat0 + 0x13, c.before);
    QvBattleXpAdd(r.w, kSeat0, c.add);
    EXPECT_EQ(r.Get24(kSeat0 + 0x13), c.after) << c.before << " + " << c.add;
  }
}

// Gold stops at $98FFFF = 10027007, above the cap for experience. A sum whose high byte is $98 is
// kept, while $98FFF0 + $20 = $990010 is pulled back to $98FFFF.
TEST(BattleRewardApply, GoldCapTestsOnlyTheBitsAboveTheLowSixteen) {
  struct Case {
    uint32_t before;
    int32_t add;
    uint32_t after;
  };
  const Case cases[] = {
      {0x98FFF0, 0x20, 0x98FFFF}, {0x98FFF0, 0x0F, 0x98FFFF}, {0x97FFF0, 0x20, 0x980010}, {100, 50, 150},
  };
  for (const Case& c : cases) {
    Rig r;
    r.Set24(0x2C53, c.before);
    r.ctx->rewardGold = c.add;
    QvBattleRewardApply(r.ctx);
    EXPECT_EQ(r.Get24(0x2C53), c.after) << std::hex << c.before << " + " << c.add;
  }
}

TEST(BattleLevelUp, LevelNinetyEightToNinetyNineLeavesANeedOfZero) {
  QvTestRom rom = GrowthRom();
  Rig r;
  r.Seat(0, 0, 98, 500);
  // The last argument 1 writes the level-ups, 0 just counts them. 60000 would pay for more, but 99
  // ends the climb and the need becomes 0, not the table's 199.
  EXPECT_EQ(QvBattleLevelUp(r.w, rom.data(), int32_t(rom.size()), kSeat0, 0, 60000, 1), 1);
  EXPECT_EQ(QvBattleRd8(r.w, kSeat0 + 0x12), 99);
  EXPECT_EQ(QvBattleRd16(r.w, kSeat0 + 0x2B), 0);
}

// Experience equal to the need is enough for a level. Nothing is left over to take from the next
// need, which is the table's entry for the new level, 21.
TEST(BattleLevelUp, AnExactNeedLevelsOnceAndTakesTheNextNeedInFull) {
  QvTestRom rom = GrowthRom();
  Rig r;
  r.Seat(0, 0, 20, 100);
  EXPECT_EQ(QvBattleLevelUp(r.w, rom.data(), int32_t(rom.size()), kSeat0, 0, 100, 1), 1);
  EXPECT_EQ(QvBattleRd8(r.w, kSeat0 + 0x12), 21);
  EXPECT_EQ(QvBattleRd16(r.w, kSeat0 + 0x2B), 100 + 21);
  // Level 21 takes the second pair's increases (limit 40 is the first at or above 21).
  EXPECT_EQ(QvBattleRd16(r.w, kSeat0 + 0x05), 7);
  EXPECT_EQ(QvBattleRd16(r.w, kSeat0 + 0x09), 2);
}

// The old level 50 is the multiplier: 50 * 50 / 100 = 25 on a base of 10, and 100 * 50 / 100 = 50
// on 90, cut to 99. The bases at +$2F to +$35 are apart from the results at +$0B to +$11. HP is
// 995 + 9, cut to 999.
TEST(BattleLevelUp, StatsAreBasePlusGrowthTimesTheOldLevelOverAHundredAtMostNinetyNine) {
  QvTestRom rom = GrowthRom();
  Rig r;
  r.Seat(0, 0, 50, 10);
  QvBattleWr8(r.w, kSeat0 + 0x2F, 10);  // growth 50: 10 + 25
  QvBattleWr8(r.w, kSeat0 + 0x35, 90);  // growth 100: 90 + 50 -> 99
  QvBattleWr16(r.w, kSeat0 + 0x05, 995);
  QvBattleLevelUp(r.w, rom.data(), int32_t(rom.size()), kSeat0, 0, 10, 1);
  EXPECT_EQ(QvBattleRd8(r.w, kSeat0 + 0x0B), 35);
  EXPECT_EQ(QvBattleRd8(r.w, kSeat0 + 0x11), 99);
  EXPECT_EQ(QvBattleRd16(r.w, kSeat0 + 0x05), 999);
}

TEST(BattleLevelUp, CountingWritesNothingAndAShortImageOrADownRecordGivesNone) {
  QvTestRom rom = GrowthRom();
  Rig r;
  r.Seat(0, 0, 10, 50);
  // 50 reaches level 11, 111 more level 12 and 112 more level 13; the last point falls short of
  // 113.
  EXPECT_EQ(QvBattleLevelUp(r.w, rom.data(), int32_t(rom.size()), kSeat0, 0, 50 + 111 + 112 + 1, 0), 3);
  EXPECT_EQ(QvBattleRd8(r.w, kSeat0 + 0x12), 10);
  EXPECT_EQ(QvBattleRd16(r.w, kSeat0 + 0x2B), 50);
  EXPECT_EQ(QvBattleLevelUp(r.w, rom.data(), 0x0C26F9, kSeat0, 0, 1000, 0), 0);
  EXPECT_EQ(QvBattleLevelUp(r.w, rom.data(), int32_t(rom.size()), kSeat0, 8, 1000, 0), 0);
  // Bit 7 of +$1D marks the record as down.
  QvBattleWr8(r.w, kSeat0 + 0x1D, 0x80);
  EXPECT_EQ(QvBattleLevelUp(r.w, rom.data(), int32_t(rom.size()), kSeat0, 0, 1000, 0), 0);
}

// 40 covers the need of 5, yet the level stays at 10: the image holds what a level-up needs.
TEST(BattleRewardApply, WithoutARomImageOnlyExperienceAndGoldAreAdded) {
  Rig r;
  r.Seat(0, 0, 10, 5);
  r.ctx->rewardXp = 40;
  r.ctx->rewardGold = 7;
  QvBattleRewardApply(r.ctx);
  EXPECT_EQ(r.Get24(kSeat0 + 0x13), 40u);
  EXPECT_EQ(QvBattleRd8(r.w, kSeat0 + 0x12), 10);
  EXPECT_EQ(r.ctx->levelUps[0], 0);
  EXPECT_EQ(r.Get24(0x2C53), 7u);
}

TEST(BattleRewardApply, AppliesOnceAndLevelsTheSeats) {
  QvTestRom rom = GrowthRom();
  QvTestBattleRomInstall install(rom);
  Rig r;
  r.Seat(0, 0, 10, 30);
  r.ctx->rewardXp = 35;
  QvBattleRewardApply(r.ctx);
  // The second call has to do nothing, or the experience would be 70.
  QvBattleRewardApply(r.ctx);
  EXPECT_EQ(r.Get24(kSeat0 + 0x13), 35u);
  EXPECT_EQ(r.ctx->levelUps[0], 1);
  EXPECT_EQ(QvBattleRd8(r.w, kSeat0 + 0x12), 11);
  // The 5 left over from 35 - 30 already count towards the next need: 111 - 5 = 106.
  EXPECT_EQ(QvBattleRd16(r.w, kSeat0 + 0x2B), 111 - 5);
}

// Each of the two work RAM flags, and the byte in wram7f, is enough by itself to hold the rewards
// back.
TEST(BattleRewardApply, NoRewardsUnderTheGuards) {
  struct Case {
    const char* what;
    uint32_t addr;
    uint8_t v;
  };
  const Case cases[] = {{"$2880 set", 0x2880, 1}, {"$2989 bit 5", 0x2989, 0x20}};
  for (const Case& c : cases) {
    Rig r;
    r.Seat(0, 0, 10, 30);
    QvBattleWr8(r.w, c.addr, c.v);
    r.ctx->rewardXp = 35;
    r.ctx->rewardGold = 9;
    QvBattleRewardApply(r.ctx);
    EXPECT_EQ(r.Get24(kSeat0 + 0x13), 0u) << c.what;
    EXPECT_EQ(r.Get24(0x2C53), 0u) << c.what;
  }
  Rig r;
  r.ctx->wram7f[0x01EC] = 1;
  r.ctx->rewardGold = 9;
  QvBattleRewardApply(r.ctx);
  EXPECT_EQ(r.Get24(0x2C53), 0u) << "result byte set";
}

TEST(BattleRewardApply, AReserveMemberGainsThreeQuartersAndAtMostOneLevel) {
  QvTestRom rom = GrowthRom();
  QvTestBattleRomInstall install(rom);
  Rig r;
  r.Seat(0, 0, 10, 30);
  QvBattleWr8(r.w, 0x29AF, 0x80 | 0x40);  // characters 0 and 1 in the party
  // Character records lie 80 bytes apart from $2600 and have level, experience and need at the
  // same offsets as a seat's record.
  const uint32_t rec1 = 0x2600 + 80;
  QvBattleWr8(r.w, rec1 + 0x12, 10);
  QvBattleWr16(r.w, rec1 + 0x2B, 10);
  r.ctx->rewardXp = 1000;  // share 750: many levels' worth
  QvBattleRewardApply(r.ctx);
  EXPECT_EQ(r.Get24(rec1 + 0x13), 750u);
  EXPECT_EQ(QvBattleRd8(r.w, rec1 + 0x12), 11);
  // After the one level the rest of the share is dropped: the need is the full 111, not lowered by
  // the 740 left over.
  EXPECT_EQ(QvBattleRd16(r.w, rec1 + 0x2B), 111);
}

// A roll of 0 takes the item, so the held list alone decides: the second $21 is refused as a
// duplicate, and $24 because three are held.
TEST(BattleDropRoll, ThreeHeldTakeNoFourthAndADuplicateIsNotTaken) {
  Rig r;  // without an image every roll is 0
  QvBattleDropRoll(r.ctx, 0x21);
  QvBattleDropRoll(r.ctx, 0x21);
  QvBattleDropRoll(r.ctx, 0x22);
  QvBattleDropRoll(r.ctx, 0x23);
  QvBattleDropRoll(r.ctx, 0x24);
  ASSERT_EQ(r.ctx->dropCount, 3);
  EXPECT_EQ(r.ctx->dropItems[0], 0x21);
  EXPECT_EQ(r.ctx->dropItems[1], 0x22);
  EXPECT_EQ(r.ctx->dropItems[2], 0x23);
}

// Each call is one step, and the wait for $00A4 can repeat between steps 1 and 2. Once it is 3,
// three more calls finish: after the second $0900 is $FF, and the third returns 1 with the HP
// lifted and the state back at 0. Character 1 goes from 0 to 1, while character 2 keeps 45.
TEST(BattleHpFloor, WaitsForTheScreenThenLiftsZeroHpToOne) {
  QvTestRom rom = QvTestRomMake();
  for (int32_t c = 0; c < 7; c++) QvTestResultsHpFloorOffset(rom, c, uint16_t(80 * c));
  QvTestBattleRomInstall install(rom);
  Rig r;
  QvBattleWr16(r.w, 0x2603 + 80, 0);
  QvBattleWr16(r.w, 0x2603 + 160, 45);
  QvBattleResultsDone(r.ctx);
  EXPECT_EQ(r.ctx->resultsDone, 1);
  EXPECT_EQ(QvBattleHpFloorStep(r.ctx), 0);  // step 1
  EXPECT_EQ(QvBattleHpFloorStep(r.ctx), 0);  // step 2, $00A4 not 3: back to 1
  EXPECT_EQ(r.ctx->hpFloorState, 1);
  QvBattleWr8(r.w, 0x00A4, 3);
  EXPECT_EQ(QvBattleHpFloorStep(r.ctx), 0);
  EXPECT_EQ(QvBattleHpFloorStep(r.ctx), 0);
  EXPECT_EQ(QvBattleRd8(r.w, 0x0900), 0xFF);
  EXPECT_EQ(QvBattleHpFloorStep(r.ctx), 1);
  EXPECT_EQ(QvBattleRd16(r.w, 0x2603 + 80), 1);
  EXPECT_EQ(QvBattleRd16(r.w, 0x2603 + 160), 45);
  EXPECT_EQ(r.ctx->hpFloorState, 0);
}

}  // namespace

namespace {

// The frame at which the first line's dwell ends, stepping from the victory.
int32_t FirstLineEnd(int32_t aHeld) {
  Rig r;
  r.ctx->rewardXp = 10;
  QvBattleResultsBuild(r.ctx);
  for (int32_t f = 1; f < 400; f++) {
    r.ctx->victoryFrames = f;
    QvBattleResultsStep(r.ctx, aHeld);
    // State 2 comes right after the dwell. The -1 below means that 399 frames were not enough.
    if (r.ctx->resultState == 2) return f;
  }
  return -1;
}

TEST(BattleResults, ALineClosesAfterItsDwellOrAtOnceAfterFifteenFramesWithAHeld) {
  // A is down from frame 1 but does not shorten the opening: it ends the line on the dwell's first
  // frame, 87, against 246 without it.
  const int32_t timeout = FirstLineEnd(0), held = FirstLineEnd(1);
  // The window opens at 70, 16 frames pass to state 1, then the dwell.
  EXPECT_EQ(timeout, 70 + 16 + 160);
  EXPECT_EQ(held, 70 + 16 + 1);
}

// The first rig has no image, so its lines are one each for experience, gold and the item, in that
// order. The second has three seats with 98 level-ups each, far more lines than the 48 kept; the
// cut does not lower levelUps.
TEST(BattleResults, LinesFollowTheRewardsAndStopAtFortyEight) {
  Rig r;
  r.ctx->rewardXp = 5;
  r.ctx->rewardGold = 9;
  r.ctx->dropItems[0] = 0x31;
  r.ctx->dropCount = 1;
  QvBattleResultsBuild(r.ctx);
  ASSERT_EQ(r.ctx->resultCount, 3);
  EXPECT_EQ(r.ctx->resultKinds[0], 0);
  EXPECT_EQ(r.ctx->resultKinds[1], 2);
  EXPECT_EQ(r.ctx->resultValues[2], 0x31);
  EXPECT_EQ(r.ctx->resultLine, 0);

  QvTestRom rom = GrowthRom();
  for (int32_t l = 1; l <= 99; l++) QvTestResultsXpNeed(rom, l, 1);
  QvTestBattleRomInstall install(rom);
  Rig many;
  for (uint32_t s = 0; s < 3; s++) many.Seat(s, uint8_t(s), 1, 1);
  many.ctx->rewardXp = 60000;  // 98 level-ups a seat
  QvBattleResultsBuild(many.ctx);
  EXPECT_EQ(many.ctx->resultCount, 48);
  EXPECT_EQ(many.ctx->levelUps[0], 98);
}

// Three rolled and five charmed items compete for six places: $50 to $52 fill places 3 to 5, $53
// and $54 are left out, and the charm count goes back to 0.
TEST(BattleResults, CharmedItemsComeOnTopOfTheRolledOnesUpToSix) {
  Rig r;
  for (int32_t i = 0; i < 3; i++) QvBattleDropRoll(r.ctx, 0x40 + i);
  for (int32_t i = 0; i < 5; i++) r.ctx->charmDrops[i] = 0x50 + i;
  r.ctx->charmDropCount = 5;
  QvBattleResultsBuild(r.ctx);
  EXPECT_EQ(r.ctx->dropCount, 6);
  EXPECT_EQ(r.ctx->dropItems[5], 0x52);
  EXPECT_EQ(r.ctx->charmDropCount, 0);
}

// Even with no line to show, the step has to pass through the dismissal, which sets rewardsApplied
// and resultsDone.
TEST(BattleResults, NoLinesDismissAtTheStartFrameAndTheRewardsStillApply) {
  Rig r;
  QvBattleWr8(r.w, 0x2989, 0x01);  // the short delay: start frame 4
  QvBattleResultsBuild(r.ctx);
  for (int32_t f = 1; f <= 4; f++) {
    r.ctx->victoryFrames = f;
    QvBattleResultsStep(r.ctx, 0);
  }
  EXPECT_EQ(r.ctx->rewardsApplied, 1);
  EXPECT_EQ(r.ctx->resultsDone, 1);
  EXPECT_STREQ(r.ctx->eventName, "victory-dismiss");
  EXPECT_EQ(QvBattleResultsWaiting(r.ctx), 1);
}

}  // namespace
