// Whole headless battles from the start-up to the module exit, with A
// mashed (QV_BATTLE_MASHA): the party's attacks, the enemies' turns and the
// end paths together.
#include <gtest/gtest.h>

#include <string>

#include "battle/battle_module.h"
#include "battle/battle_trace.h"
#include "battle/battle_wram.h"
#include "support/battle_frame_rig.h"
#include "support/battle_rom_fixture.h"
#include "support/results_rom.h"
#include "support/temp_files.h"

namespace {

constexpr int32_t kRewards = 0x0C5E00;  // the enemies' reward records: xp, gold, drop, charm, tp

// Steps until the exit machine asks the HUD to close (the window lines that
// answer it stand in yet, so the module exit waits for them) or the module
// exit; the frames it took (-1 past cap).
int32_t RunToHudClose(QvBattleFrameRig& rig, int32_t cap) {
  for (int32_t n = 1; n <= cap; n++)
    if (rig.Step() || rig.ctx->hudCloseArmed) return n;
  return -1;
}

// The rewards as the fallen enemies booked them; the enemies fall at the
// first down sweep, and the victory runs through its results to the exit.
TEST(BattleEndToEnd, AWonBattleAppliesItsRewardsAndReachesTheModuleExit) {
  QvTestEnv mash("QV_BATTLE_MASHA", "1");
  QvTestRom rom = QvTestRomMake();
  for (int32_t l = 1; l <= 99; l++) QvTestResultsXpNeed(rom, l, 100);
  QvTestBattleRomInstall install(rom);
  QvBattleFrameRig rig{1, 1};
  QvBattleWr8(rig.w, 0x2600 + 0x12, 10);
  QvBattleWr16(rig.w, 0x2600 + 0x2B, 100);
  rig.Init();
  ASSERT_EQ(rig.ctx->cmbPlaced, 1);  // placed at the start: the sheet cycle runs
  QvBattleWr16(rig.w, 0x5E2D + 128 * 3 + 0x03, 0);
  rig.ctx->rewardXp = 150;
  rig.ctx->rewardGold = 77;
  rig.ctx->dropItems[0] = 0x21;
  rig.ctx->dropCount = 1;
  ASSERT_GT(RunToHudClose(rig, 3000), 0);
  EXPECT_EQ(rig.ctx->endKind, kQvBattleEndVictory);
  EXPECT_EQ(rig.Result(), 0);
  EXPECT_EQ(QvBattleRd16(rig.w, 0x5E2D + 0x13), 150);
  EXPECT_EQ(rig.ctx->levelUps[0], 1);
  EXPECT_EQ(QvBattleRd8(rig.w, 0x5E2D + 0x12), 11);
  EXPECT_EQ(QvBattleRd16(rig.w, 0x2C53), 77);
  EXPECT_EQ(rig.ctx->resultCount, 4);  // experience, gold, the drop, one level-up
  EXPECT_EQ(rig.ctx->resultsDone, 1);
  EXPECT_EQ(rig.ctx->exitState, 2);
  EXPECT_STREQ(rig.ctx->eventName, "hud-close-arm");
}

// The same victory, traced: the write-back runs once, on the victory's path,
// and leaves the seat's record (its experience and level) in character 0's
// and the battle list's count and the drop in the bag.
TEST(BattleEndToEnd, AWonBattleWritesThePartyAndTheBagBackOnce) {
  QvTestEnv mash("QV_BATTLE_MASHA", "1");
  QvTestRom rom = QvTestRomMake();
  for (int32_t l = 1; l <= 99; l++) QvTestResultsXpNeed(rom, l, 100);
  QvTestBattleRomInstall install(rom);
  QvBattleFrameRig rig{1, 1};
  QvBattleWr8(rig.w, 0x2600 + 0x12, 10);
  QvBattleWr16(rig.w, 0x2600 + 0x2B, 100);
  QvBattleWr8(rig.w, 0x2400 + 3, 0xC4);
  QvBattleWr8(rig.w, 0x2500 + 3, 5);
  rig.Init();
  QvBattleWr8(rig.w, 0x1580, 0xC4);  // two of the five were used in the battle
  QvBattleWr8(rig.w, 0x1580 + 3, 3);
  QvBattleWr16(rig.w, 0x5E2D + 128 * 3 + 0x03, 0);
  rig.ctx->rewardXp = 150;
  rig.ctx->dropItems[0] = 0x21;
  rig.ctx->dropCount = 1;
  QvTestEnv trace("QV_BATTLE_TRACE", "1");
  QvBattleTraceTestReset();
  testing::internal::CaptureStderr();
  const int32_t frames = RunToHudClose(rig, 3000);
  for (int32_t n = 0; n < 120 && !rig.Step(); n++) {
  }
  const std::string out = testing::internal::GetCapturedStderr();
  QvBattleTraceTestReset();
  ASSERT_GT(frames, 0);
  EXPECT_EQ(rig.ctx->endKind, kQvBattleEndVictory);
  EXPECT_EQ(rig.ctx->moduleTailRan, 1);
  const size_t at = out.find("battle-module-tail f");
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(out.find("battle-module-tail f", at + 1), std::string::npos);
  EXPECT_NE(out.find(" path=0\n", at), std::string::npos);
  EXPECT_EQ(QvBattleRd16(rig.w, 0x2600 + 0x13), 150);
  EXPECT_EQ(QvBattleRd8(rig.w, 0x2600 + 0x12), 11);
  EXPECT_EQ(QvBattleRd8(rig.w, 0x2400 + 3), 0xC4);
  EXPECT_EQ(QvBattleRd8(rig.w, 0x2500 + 3), 3);
  int32_t drops = 0;
  for (uint32_t b = 0; b < 256; b++)
    if (QvBattleRd8(rig.w, 0x2400 + b) == 0x21) drops += QvBattleRd8(rig.w, 0x2500 + b);
  EXPECT_EQ(drops, 1);
  EXPECT_EQ(QvBattleRd8(rig.w, 0xB2AF) & 0x20, 0x20);
}

TEST(BattleEndToEnd, APartyDownAtTheStartLosesThroughTheDefeatPath) {
  QvTestEnv mash("QV_BATTLE_MASHA", "1");
  QvBattleFrameRig rig{1, 1};
  rig.Init();
  ASSERT_EQ(rig.ctx->cmbPlaced, 1);  // placed at the start: the sheet cycle runs
  QvBattleWr16(rig.w, 0x5E2D + 0x03, 0);
  const int32_t frames = RunToHudClose(rig, 3000);
  ASSERT_GT(frames, 81);
  EXPECT_EQ(rig.ctx->endKind, kQvBattleEndDefeat);
  EXPECT_EQ(rig.Result(), 1);
  EXPECT_EQ(rig.ctx->rewardsApplied, 0);
  EXPECT_EQ(rig.ctx->resultsDone, 1);
  EXPECT_EQ(rig.ctx->exitState, 2);
  EXPECT_STREQ(rig.ctx->eventName, "hud-close-arm");
}

// The HUD close waits for the line tables' outward slide ($CA1E 0x1780) to
// run out; once it has, the last form and the module exit follow.
TEST(BattleEndToEnd, TheLineTablesSlideAnswersTheHudCloseAndTheBattleEnds) {
  const struct {
    int32_t enemyHp, partyHp, endKind, result;
  } cases[] = {{0, 100, kQvBattleEndVictory, 0}, {100, 0, kQvBattleEndDefeat, 1}};
  for (const auto& k : cases) {
    QvTestEnv mash("QV_BATTLE_MASHA", "1");
    QvTestRom rom = QvTestRomMake();
    for (int32_t l = 1; l <= 99; l++) QvTestResultsXpNeed(rom, l, 100);
    QvTestBattleRomInstall install(rom);
    QvBattleFrameRig rig{1, 1};
    rig.Init();
    QvBattleWr16(rig.w, 0x5E2D + 128 * 3 + 0x03, k.enemyHp);
    QvBattleWr16(rig.w, 0x5E2D + 0x03, k.partyHp);
    ASSERT_GT(RunToHudClose(rig, 3000), 0) << k.endKind;
    const int32_t frames = rig.StepToExit(600);
    EXPECT_GT(frames, 23 / 2) << k.endKind;  // the slide's 23 steps, two a frame
    EXPECT_EQ(rig.ctx->endKind, k.endKind);
    EXPECT_EQ(rig.Result(), k.result) << k.endKind;
    EXPECT_EQ(rig.ctx->exitState, 0) << k.endKind;
    EXPECT_EQ(rig.ctx->hudCloseArmed, 0) << k.endKind;
  }
}

// Waits for the enemy AI (its turn and targets), the effect programs (the
// seat's attack fells the enemy through its script) and the
// HUD's window lines (they answer the exit's HUD close).
TEST(BattleEndToEnd, DISABLED_AFastSeatFellsASlowOneHpEnemyAndTakesItsRewards) {
  QvTestEnv mash("QV_BATTLE_MASHA", "1");
  QvTestRom rom = QvTestRomMake();
  for (int32_t l = 1; l <= 99; l++) QvTestResultsXpNeed(rom, l, 100);
  QvTestRomPut16(rom, kRewards + 7 * 0x10, 150);  // experience
  QvTestRomPut16(rom, kRewards + 7 * 0x10 + 2, 77);  // gold
  QvTestRomPut8(rom, kRewards + 7 * 0x10 + 4, 0x21);  // drop
  QvTestBattleRomInstall install(rom);
  QvBattleFrameRig rig{1, 1};
  QvBattleWr8(rig.w, 0x2600 + 0x12, 10);    // level 10
  QvBattleWr16(rig.w, 0x2600 + 0x2B, 100);  // 100 to the next
  rig.Init();
  QvBattleWr8(rig.w, 0x5E2D + 0x38, 16);           // the seat is fast
  QvBattleWr16(rig.w, 0x5E2D + 128 * 3 + 0x03, 1);  // the enemy has 1 HP
  ASSERT_GT(rig.StepToExit(6000), 0);
  EXPECT_EQ(rig.ctx->endKind, kQvBattleEndVictory);
  EXPECT_EQ(rig.Result(), 0);
  EXPECT_EQ(QvBattleRd16(rig.w, 0x5E2D + 0x13), 150);
  EXPECT_EQ(rig.ctx->levelUps[0], 1);
  EXPECT_EQ(QvBattleRd16(rig.w, 0x2C53), 77);
  ASSERT_EQ(rig.ctx->dropCount, 1);
  EXPECT_EQ(rig.ctx->dropItems[0], 0x21);
}

// Waits for the enemy AI (the enemy's attacks fell the slow seat) and the
// HUD's window lines (they answer the exit's HUD close).
TEST(BattleEndToEnd, DISABLED_AFastEnemyFellsTheSlowPartyAndTheGameIsOver) {
  QvTestEnv mash("QV_BATTLE_MASHA", "1");
  QvBattleFrameRig rig{1, 1};
  rig.Init();
  QvBattleWr16(rig.w, 0x5E2D + 0x03, 1);             // the seat has 1 HP
  QvBattleWr16(rig.w, 0x5E2D + 128 * 3 + 0x03, 999);  // the enemy stands
  QvBattleWr8(rig.w, 0x5E2D + 128 * 3 + 0x38, 16);    // and is fast
  ASSERT_GT(rig.StepToExit(6000), 0);
  EXPECT_EQ(rig.ctx->endKind, kQvBattleEndDefeat);
  EXPECT_EQ(rig.Result(), 1);
  EXPECT_GE(rig.ctx->frame, 81);
}

}  // namespace
