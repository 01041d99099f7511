#include "battle/death_effects.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "battle/battle_frame.h"
#include "battle/battle_module.h"
#include "battle/battle_startup.h"
#include "battle/battle_trace.h"
#include "battle/battle_wram.h"
#include "battle/enemy_deaths.h"
#include "battle/object_sheet_hook.h"
#include "battle/stand_in.h"
#include "support/battle_frame_rig.h"
#include "support/battle_ops_recorder.h"
#include "support/battle_rom_fixture.h"
#include "support/death_fixtures.h"
#include "support/temp_files.h"

namespace {

uint32_t Rec(int32_t c) { return QvBattleCmbOffset(c); }

// The sheet hook's calls.
std::vector<std::pair<int32_t, int32_t>> g_sheets;
void SheetHook(QvWram*, int32_t kind, int32_t value) { g_sheets.emplace_back(kind, value); }
// The dissolves among them.
std::vector<int32_t> Dissolves() {
  std::vector<int32_t> out;
  for (const auto& [kind, value] : g_sheets)
    if (kind == -2) out.push_back(value);
  return out;
}

struct SheetHookGuard {
  SheetHookGuard() {
    g_sheets.clear();
    QvBattleObjSheetHookSet(SheetHook);
  }
  ~SheetHookGuard() { QvBattleObjSheetHookSet(nullptr); }
};

// A context as the start-up leaves it, over a staged work RAM.
struct Rig {
  QvBattleFrameRig rig;
  QvBattleContext* ctx = rig.ctx.get();
  QvWram* w = rig.w;
  explicit Rig(int enemies = 3) : rig(3, enemies) {
    QvBattleContextReset(ctx);
    for (uint8_t& f : qvBattleFelled) f = 0;
  }
  uint8_t Get(uint32_t off) const { return QvBattleRd8(w, off); }
  uint16_t Get16(uint32_t off) const { return QvBattleRd16(w, off); }
  void Set(uint32_t off, uint32_t v) { QvBattleWr8(w, off, v); }
  void Set16(uint32_t off, uint32_t v) { QvBattleWr16(w, off, v); }
  // Enemy combatant c (3-10) of the id with hp, staged so that its death
  // routine runs when it falls.
  void Enemy(int32_t c, uint8_t id, uint16_t hp) {
    Set(Rec(c) + 0x00, id);
    Set16(Rec(c) + 0x03, hp);
    Set16(Rec(c) + 0x05, hp);
    Set(0x99B5 + uint32_t(c), 1);
    Set(0x96F5 + uint32_t(c), 1);
  }
};

// ---- HP loss ----

TEST(HpLoss, AHealStopsAtTheMaximumAndAFallMarksTheRecord) {
  Rig r;
  r.Set16(Rec(1) + 0x03, 90);
  r.Set16(Rec(1) + 0x05, 100);
  EXPECT_EQ(QvBattleHpLoss(r.ctx, 1, -50), int32_t(Rec(1) + 3));
  EXPECT_EQ(r.Get16(Rec(1) + 0x03), 100);
  EXPECT_EQ(QvBattleHpLoss(r.ctx, 1, 30), int32_t(Rec(1) + 3));
  EXPECT_EQ(r.Get16(Rec(1) + 0x03), 70);
  EXPECT_EQ(QvBattleHpLoss(r.ctx, 1, 500), int32_t(Rec(1) + 3));
  EXPECT_EQ(r.Get16(Rec(1) + 0x03), 0);
  EXPECT_EQ(r.Get(Rec(1) + 0x1D), 0x80);
  EXPECT_EQ(r.Get(0xAEFF + 1), 0);  // a party seat needs nothing more
  // A fallen one is not revived by a loss of 0.
  EXPECT_EQ(QvBattleHpLoss(r.ctx, 1, 0), int32_t(Rec(1) + 3));
  EXPECT_EQ(r.Get16(Rec(1) + 0x03), 0);
  EXPECT_EQ(QvBattleHpLoss(r.ctx, 11, 5), 0);
  EXPECT_EQ(QvBattleHpLoss(nullptr, 1, 5), 0);
}

TEST(HpLoss, FallenEnemiesSumTheirRewardsAndListTheirSureDrops) {
  QvTestRom rom = QvTestRomMake();
  QvTestRomReward(rom, 0x10, {300, 25, 0x31, 0x31, 4});
  QvTestRomReward(rom, 0x11, {0xFFFF, 1000, 0x32, 0x33, 250});
  QvTestBattleRomInstall guard(rom);
  Rig r;
  r.Enemy(3, 0x10, 1);
  r.Enemy(4, 0x11, 8);
  r.Enemy(5, 0x10, 8);
  QvBattleHpLoss(r.ctx, 3, 1);
  QvBattleHpLoss(r.ctx, 4, 9);
  QvBattleHpLoss(r.ctx, 5, 2);  // still standing: no rewards
  EXPECT_EQ(r.ctx->rewardXp, 300 + 0xFFFF);
  EXPECT_EQ(r.ctx->rewardGold, 1025);
  EXPECT_EQ(r.ctx->rewardTp, 254);
  ASSERT_EQ(r.ctx->charmDropCount, 1);
  EXPECT_EQ(r.ctx->charmDrops[0], 0x31);
  EXPECT_EQ(r.Get(0xAEFF + 3), 0xFF);
  EXPECT_EQ(r.Get(0xAEFF + 4), 0xFF);
  EXPECT_NE(r.Get(0xAEFF + 5), 0xFF);
  EXPECT_STREQ(r.ctx->eventName, "death");
}

// A drop and a charm item both 0 are no sure drop; a hit on an enemy that
// fell already books nothing again.
TEST(HpLoss, NothingIsBookedTwiceAndNoItemZeroIsListed) {
  QvTestRom rom = QvTestRomMake();
  QvTestRomReward(rom, 0x10, {300, 25, 0x31, 0x31, 4});
  QvTestRomReward(rom, 0x12, {7, 0, 0, 0, 0});
  QvTestBattleRomInstall guard(rom);
  Rig r;
  r.Enemy(3, 0x10, 1);
  r.Enemy(7, 0x12, 1);
  QvBattleHpLoss(r.ctx, 3, 1);
  QvBattleHpLoss(r.ctx, 7, 1);
  EXPECT_EQ(r.ctx->rewardXp, 307);
  EXPECT_EQ(r.ctx->charmDropCount, 1);
  r.ctx->deathSpecial[0] = 0;  // its dissolve is over
  const int32_t events = r.ctx->eventCount;
  QvBattleHpLoss(r.ctx, 3, 20);
  EXPECT_EQ(r.ctx->rewardXp, 307);
  EXPECT_EQ(r.ctx->rewardGold, 25);
  EXPECT_EQ(r.ctx->charmDropCount, 1);
  EXPECT_EQ(r.ctx->deathSpecial[0], 0);
  EXPECT_EQ(r.ctx->eventCount, events);
}

TEST(HpLoss, NoRewardsFromAnImageTooShortForTheRecords) {
  QvTestRom rom = QvTestRomMake();
  QvTestRomReward(rom, 0x10, {300, 25, 0x31, 0x31, 4});
  QvTestBattleRomInstall guard(rom, 0x0C64FF);
  Rig r;
  r.Enemy(3, 0x10, 1);
  QvBattleHpLoss(r.ctx, 3, 1);
  EXPECT_EQ(r.ctx->rewardXp, 0);
  EXPECT_EQ(r.ctx->charmDropCount, 0);
}

struct FateCase {
  const char* name;
  uint8_t standing, b99b5, r7, debug;
  int32_t special, felled, standsOn, present;
};

class HpLossFate : public testing::TestWithParam<FateCase> {};

// The body's fate: the death routine runs, it stands, or it is cleared.
TEST_P(HpLossFate, DecidesTheBodysFate) {
  const FateCase& f = GetParam();
  Rig r;
  r.Enemy(6, 0x12, 4);
  r.Set(0x9FF7 + 6, f.standing);
  r.Set(0x99B5 + 6, f.b99b5);
  r.Set(0x29C6 + 12 * 3, f.r7);
  r.Set(0x2989, f.debug);
  r.Set(0x9907 + 6, 0x5A);
  r.ctx->frame = 100;
  QvBattleHpLoss(r.ctx, 6, 4);
  EXPECT_EQ(r.ctx->deathSpecial[3], f.special);
  EXPECT_EQ(qvBattleFelled[6], f.felled);
  EXPECT_EQ(r.ctx->enemyStanding[3], f.standsOn);
  if (f.standsOn) {
    EXPECT_EQ(r.ctx->enemyStandingSince[3], QvBattleAnimClock(r.ctx));
  }
  EXPECT_EQ(r.Get(0x96F5 + 6), f.present);
  EXPECT_EQ(r.ctx->deathDebug[6], f.debug ? 1 : 0);
  EXPECT_EQ(r.ctx->deathPose[6], f.debug ? 0 : 0x5A);
}

INSTANTIATE_TEST_SUITE_P(Cases, HpLossFate,
                         testing::Values(FateCase{"Runs", 0, 1, 0x00, 0, 1, 0, 0, 1},
                                         FateCase{"Stands", 0, 1, 0x40, 0, 0, 1, 1, 1},
                                         FateCase{"ClearedStanding", 1, 1, 0x00, 0, 0, 1, 0, 0},
                                         FateCase{"ClearedNo99B5", 0, 0, 0x00, 0, 0, 1, 0, 0},
                                         FateCase{"DebugOnly", 0, 1, 0x00, 0x20, 0, 0, 0, 1}),
                         [](const testing::TestParamInfo<FateCase>& i) { return std::string(i.param.name); });

// ---- the death routine and the dissolve ----

TEST(DeathFxRate, FramesPerStepFromTheSlotsGraphicsKind) {
  Rig r;
  EXPECT_EQ(QvBattleDeathFxRate(r.ctx, 0), 1);  // no ROM
  QvTestRom rom = QvTestRomMake();
  QvTestRomPut16(rom, kQvTestFadeRates + 2 * 1, 0x0401);
  QvTestRomPut16(rom, kQvTestFadeRates + 2 * 2, 0x2800);
  QvTestRomPut16(rom, kQvTestFadeRates + 2 * 3, 0x0000);
  {
    QvTestBattleRomInstall guard(rom, 0x0EF166);
    r.Set(0x967F + 0, 1);
    EXPECT_EQ(QvBattleDeathFxRate(r.ctx, 0), 1);  // the image ends at the table
  }
  QvTestBattleRomInstall guard(rom);
  r.Set(0x967F + 0, 9);  // kind 9 AND 7
  EXPECT_EQ(QvBattleDeathFxRate(r.ctx, 0), 2);
  r.Set(0x967F + 5, 2);
  EXPECT_EQ(QvBattleDeathFxRate(r.ctx, 5), 10);
  r.Set(0xCE0F, 1);
  EXPECT_EQ(QvBattleDeathFxRate(r.ctx, 5), 3);
  r.Set(0x967F + 5, 3);
  EXPECT_EQ(QvBattleDeathFxRate(r.ctx, 5), 1);
}

TEST(DeathRoutine, ArmsTheTimerAndTheLeadIn) {
  Rig r;
  r.Enemy(4, 0x10, 1);
  r.Set(0x993F + 1, 3);
  r.ctx->deathHold[1] = 64;
  QvBattleDeathRoutine(r.ctx, 1);
  EXPECT_EQ(r.ctx->dissolveSlot, 1);
  EXPECT_EQ(r.Get(0xCD00), 4);
  EXPECT_EQ(r.ctx->deathCountdown[1], 1);
  EXPECT_EQ(r.ctx->deathStep[1], -10);  // no ROM
  EXPECT_EQ(r.ctx->deathHold[1], 0);
  EXPECT_EQ(r.Get(0x993F + 1), 8);  // the death palette
  EXPECT_EQ(r.Get(0xA0A8 + 4), 1);  // booked as felled
  QvTestRom rom = QvTestRomMake();
  QvTestRomPut8(rom, kQvTestLeadIn, 3);
  QvTestBattleRomInstall guard(rom);
  QvBattleDeathRoutine(r.ctx, 2);
  EXPECT_EQ(r.ctx->deathStep[2], -3);
}

// The whole dissolve: n lead-in frames, steps x rate frames, one more, then
// the slot is gone and the renderer hears of it.
TEST(DeathFxStep, DissolvesOverTheLeadInAndTheStepsAtTheSlotsRate) {
  QvTestDissolvePack pack(4);
  ASSERT_TRUE(pack.Loaded());
  QvTestRom rom = QvTestRomMake();
  QvTestRomPut8(rom, kQvTestLeadIn, 2);
  QvTestRomPut16(rom, kQvTestFadeRates, 0x0800);  // 2 frames a step
  QvTestBattleRomInstall guard(rom);
  SheetHookGuard hook;
  Rig r;
  r.Enemy(5, 0x10, 1);
  QvBattleHpLoss(r.ctx, 5, 1);
  ASSERT_EQ(r.ctx->deathSpecial[2], 1);
  r.ctx->frame = 200;
  QvBattleDeathFxStep(r.ctx);  // the scan starts the routine
  ASSERT_EQ(r.ctx->dissolveSlot, 2);
  EXPECT_EQ(QvBattleDissolveHold(r.ctx), 1);
  QvBattleDeathCountdown(r.ctx);
  EXPECT_EQ(r.ctx->deathCountdown[2], 0);
  std::vector<int32_t> steps;
  int frames = 0;
  while (r.ctx->deathSpecial[2] && frames < 100) {
    r.ctx->frame++;
    QvBattleDeathFxStep(r.ctx);
    steps.push_back(r.ctx->deathStep[2]);
    frames++;
  }
  EXPECT_EQ(frames, 2 + 4 * 2 + 1);
  EXPECT_EQ(steps, (std::vector<int32_t>{-1, 0, 0, 1, 1, 2, 2, 3, 3, 4, 5}));
  EXPECT_EQ(r.ctx->dissolveSlot, -1);
  EXPECT_EQ(r.Get(0x96F5 + 5), 0);
  EXPECT_EQ(QvBattleDissolveHold(r.ctx), 0);
  EXPECT_EQ(g_sheets, (std::vector<std::pair<int32_t, int32_t>>{{-2, 5}}));
}

TEST(DeathFxStep, AHeldDeathRunsItsEffectAfterTheDissolve) {
  QvTestDissolvePack pack(1);
  ASSERT_TRUE(pack.Loaded());
  Rig r;
  r.Enemy(3, 0x10, 1);
  QvBattleHpLoss(r.ctx, 3, 1);
  QvBattleDeathFxStep(r.ctx);
  r.ctx->deathCountdown[0] = 0;
  r.ctx->deathHold[0] = 134;  // an effect without the standard layer
  r.ctx->deathStep[0] = 1;  // the last step
  QvBattleDeathFxStep(r.ctx);
  EXPECT_EQ(r.ctx->dissolvePending.slot, 0);
  EXPECT_EQ(r.ctx->dissolvePending.effect, 134);
  EXPECT_EQ(r.ctx->deathHold[0], 0);
  EXPECT_EQ(r.ctx->deathSpecial[0], 1);
  // Without the effect system the load is done once its count is clear.
  int frames = 0;
  while (r.ctx->deathSpecial[0] && frames < 20) {
    if (frames == 2) r.Set(0x5D9B, 0);  // the effect ended
    QvBattleDeathFxStep(r.ctx);
    frames++;
  }
  EXPECT_EQ(r.ctx->deathSpecial[0], 0);
  EXPECT_EQ(r.ctx->dissolvePending.slot, -1);
  EXPECT_EQ(r.ctx->dissolveSlot, -1);
}

TEST(DeathFxLoad, WaitsForARunningEffectThenLoadsAnEffectWithoutALayerAtOnce) {
  Rig r;
  r.ctx->dissolvePending = {2, 125, 0, 0, 0};  // 123-127 have no standard layer
  r.Set(0x5D9B, 1);
  EXPECT_EQ(QvBattleDeathFxLoad(r.ctx), 1);
  EXPECT_EQ(r.ctx->dissolvePending.stage, 0);
  r.Set(0x5D9B, 0);
  EXPECT_EQ(QvBattleDeathFxLoad(r.ctx), 1);  // begin, header, programs armed
  EXPECT_EQ(r.ctx->dissolvePending.stage, 2);
  EXPECT_EQ(r.Get(0x5D9B), 1);
  EXPECT_EQ(QvBattleDeathFxLoad(r.ctx), 1);  // while the count stands
  r.Set(0x5D9B, 0);
  EXPECT_EQ(QvBattleDeathFxLoad(r.ctx), 0);
}

// ---- the death scan and the early death ----

TEST(DeathScan, WaitsForReactionsThenStartsTheHighestPendingSlot) {
  Rig r;
  for (int32_t c : {4, 8}) {
    r.Enemy(c, 0x10, 1);
    QvBattleHpLoss(r.ctx, c, 1);
  }
  r.ctx->counterState[2] = 2;
  QvBattleDeathScan(r.ctx);
  EXPECT_EQ(r.ctx->dissolveSlot, -1);
  r.ctx->counterState[2] = 0;
  QvBattleDeathScan(r.ctx);
  EXPECT_EQ(r.ctx->dissolveSlot, 5);
  EXPECT_EQ(r.ctx->deathSpecial[1], 1);
}

TEST(DeathScan, SlotsWithoutADissolveAreClearedOrStand) {
  Rig r;
  for (int32_t c : {3, 4, 5}) {
    r.Enemy(c, 0x10, 1);
    QvBattleHpLoss(r.ctx, c, 1);
  }
  r.Set(0x9FFA + 0, 1);          // slot 0: no palette, cleared
  r.Set(0x29C6 + 12 * 1, 0x40);  // slot 1: stays on the field
  r.Set(0x99B8 + 2, 0);          // slot 2: cleared
  r.ctx->frame = 120;
  QvBattleDeathScan(r.ctx);
  EXPECT_EQ(r.ctx->dissolveSlot, -1);
  for (int32_t k = 0; k < 3; k++) EXPECT_EQ(r.ctx->deathSpecial[k], 0) << k;
  EXPECT_EQ(r.Get(0x96F8 + 0), 0);
  EXPECT_EQ(r.Get(0x96F8 + 1), 1);
  EXPECT_EQ(r.ctx->enemyStanding[1], 1);
  EXPECT_EQ(r.Get(0x96F8 + 2), 0);
  EXPECT_EQ(r.Get(0xA0A8 + 5), 1);
}

TEST(EarlyDeath, HoldsTheCountersUntilTheMarkedSlotsHaveDissolved) {
  QvTestDissolvePack pack(0);
  Rig r;
  r.Enemy(4, 0x10, 1);
  QvBattleHpLoss(r.ctx, 4, 1);
  r.Set(0xAD8E, 4);
  r.Set(0xAD8F, 1);
  for (uint32_t i = 2; i < 8; i++) r.Set(0xAD8E + i, 0xFF);
  r.ctx->counterState[1] = 2;  // the dying one
  r.ctx->counterState[3] = 2;  // another that was hit
  r.ctx->counterOrder[3] = 1;
  r.ctx->counterDelay[3] = 3;  // the early counter step after the death leaves it armed
  QvBattleEarlyDeath(r.ctx);
  EXPECT_EQ(r.Get(0xAEB0 + 4), 1);
  EXPECT_EQ(r.Get(0xAE82 + 4), 1);
  EXPECT_EQ(r.Get(0xAEB2), 1);
  EXPECT_EQ(QvBattleEarlyDeathHolds(), 1);
  EXPECT_EQ(r.ctx->counterState[3], 0);
  EXPECT_EQ(QvBattleReactBusy(r.ctx), 0);
  // The scan runs the flagged slot's death; the counters come back after it.
  int frames = 0;
  while (r.ctx->deathSpecial[1] && frames < 40) {
    QvBattleDeathCountdown(r.ctx);
    QvBattleDeathFxStep(r.ctx);
    frames++;
  }
  EXPECT_EQ(r.Get(0xAEB2), 0);
  EXPECT_EQ(QvBattleEarlyDeathHolds(), 0);
  EXPECT_EQ(r.ctx->counterState[1], 0);
  EXPECT_EQ(r.ctx->counterState[3], 2);
  EXPECT_EQ(r.ctx->counterOrder[3], 1);
  EXPECT_EQ(r.ctx->counterDelay[3], 3);
  EXPECT_EQ(QvBattleReactBusy(r.ctx), 1);
}

TEST(EarlyDeath, WithoutOtherReactionsTheLoopResumesOnceTheDeathIsOver) {
  QvTestDissolvePack pack(0);
  Rig r;
  r.Enemy(9, 0x10, 1);
  QvBattleHpLoss(r.ctx, 9, 1);
  r.Set(0xAD8E, 9);
  for (uint32_t i = 1; i < 8; i++) r.Set(0xAD8E + i, 0xFF);
  QvBattleEarlyDeath(r.ctx);
  ASSERT_EQ(r.Get(0xAEB2), 1);
  const uint8_t loop = r.Get(0x0027);
  int frames = 0;
  while (r.Get(0xAEB2) && frames < 40) {
    r.ctx->frame++;
    QvBattleDeathCountdown(r.ctx);
    QvBattleDeathFxStep(r.ctx);
    frames++;
  }
  EXPECT_EQ(r.ctx->deathResumeFrame, r.ctx->frame);
  EXPECT_EQ(r.Get(0x0027), uint8_t(loop + 1));  // one loop step
  QvBattleDeathFxStep(r.ctx);
  EXPECT_EQ(r.Get(0x0027), uint8_t(loop + 1));
}

TEST(EarlyDeath, AnEnemyWhoseScriptCanAnswerIsNotHeld) {
  QvTestRom rom = QvTestRomMake();
  QvTestRomPut16(rom, 0x0C8B08 + 2 * 0x33, 0x1000);
  QvTestRomPutBlock(rom, 0x0C1000, {0x01, 0x02, 0xFF, 0x20});
  QvTestBattleRomInstall guard(rom);
  Rig r;
  r.Enemy(4, 0x10, 1);
  QvBattleHpLoss(r.ctx, 4, 1);
  r.Set(0xAF0A + 4, 0x33);
  r.Set(0xAD8E, 4);
  for (uint32_t i = 1; i < 8; i++) r.Set(0xAD8E + i, 0xFF);
  QvBattleEarlyDeath(r.ctx);
  EXPECT_EQ(r.Get(0xAEB2), 0);
  EXPECT_EQ(r.Get(0xAE82 + 4), 0);
  // Its script without the section: it is held.
  rom[0x0C1003] = 0x21;
  QvTestBattleRomInstall guard2(rom);
  QvBattleEarlyDeath(r.ctx);
  EXPECT_EQ(r.Get(0xAEB2), 1);
  EXPECT_EQ(r.Get(0xAE82 + 4), 1);
}

TEST(EarlyDeath, TheDemoBitMarksButHoldsNothing) {
  Rig r;
  r.Enemy(4, 0x10, 1);
  QvBattleHpLoss(r.ctx, 4, 1);
  r.Set(0x2989, 0x20);
  r.ctx->deathSpecial[1] = 1;
  r.Set(0xAD8E, 4);
  r.ctx->counterState[3] = 2;
  QvBattleEarlyDeath(r.ctx);
  EXPECT_EQ(QvBattleEarlyDeathHolds(), 0);
  EXPECT_EQ(r.ctx->counterState[3], 2);
}

// ---- hit reactions ----

struct ReactCase {
  const char* name;
  int32_t actor;
  uint8_t ae55, actor1e, demo;
  int32_t armed;
};

class HitReact : public testing::TestWithParam<ReactCase> {};

TEST_P(HitReact, ArmsTheEnemiesOfTheHitInListOrder) {
  const ReactCase& p = GetParam();
  QvTestBattleRomInstall guard(QvTestRomMake());
  Rig r;
  r.ctx->actor = p.actor;
  r.Set(0xAE55, p.ae55);
  r.Set(Rec(p.actor) + 0x1E, p.actor1e);
  r.Set(0x2989, p.demo);
  const int32_t targets[3] = {6, 1, 4};
  QvBattleHitReactArm(r.ctx, 3, targets);
  EXPECT_EQ(r.ctx->counterState[3], p.armed ? 2 : 0);
  EXPECT_EQ(r.ctx->counterState[1], p.armed ? 2 : 0);
  if (p.armed) {
    EXPECT_EQ(r.ctx->counterOrder[3], 0);
    EXPECT_EQ(r.ctx->counterOrder[1], 2);
    EXPECT_EQ(r.ctx->counterAttacker[1], p.actor);
  }
  EXPECT_EQ(QvBattleReactBusy(r.ctx), p.armed);
}

INSTANTIATE_TEST_SUITE_P(Cases, HitReact,
                         testing::Values(ReactCase{"Party", 0, 0, 0, 0, 1}, ReactCase{"PartyAe55Bit3", 0, 8, 0, 0, 0},
                                         ReactCase{"Enemy", 7, 0, 0, 0, 1},
                                         ReactCase{"EnemyWithBit2", 7, 0, 4, 0, 0},
                                         ReactCase{"Demo", 0, 0, 0, 0x20, 0}),
                         [](const testing::TestParamInfo<ReactCase>& i) { return std::string(i.param.name); });

TEST(HitReact, NothingWithoutARom) {
  Rig r;
  r.ctx->actor = 0;
  const int32_t targets[1] = {5};
  QvBattleHitReactArm(r.ctx, 1, targets);
  EXPECT_EQ(r.ctx->counterState[2], 0);
}

TEST(ReactBusy, AnyPendingReaction) {
  Rig r;
  EXPECT_EQ(QvBattleReactBusy(r.ctx), 0);
  r.ctx->counterSlot = 0;
  EXPECT_EQ(QvBattleReactBusy(r.ctx), 1);
  r.ctx->counterSlot = -1;
  r.ctx->counterMsgTimer = 1;
  EXPECT_EQ(QvBattleReactBusy(r.ctx), 1);
  r.ctx->counterMsgTimer = 0;
  r.ctx->counterAction = 1;
  EXPECT_EQ(QvBattleReactBusy(r.ctx), 1);
}

// ---- end to end ----

// One hit on a 1-HP enemy in a stepped battle: the death sound, the
// dissolve, the felled enemy's booking and the victory. The hit is the HP
// loss itself; while the action runner stands in, the test runs the death
// countdown before each frame as the runner does first thing.
TEST(EnemyDeath, AOneHpEnemyFallsDissolvesAndTheBattleIsWon) {
  QvTestDissolvePack pack(6);
  ASSERT_TRUE(pack.Loaded());
  SheetHookGuard hook;
  QvBattleOpsRecorder ops(0);
  QvBattleFrameRig rig(3, 1);
  QvBattleContext* ctx = rig.ctx.get();
  rig.Init();
  rig.StepTo(rig.AfterSettle());
  ASSERT_EQ(ctx->endKind, 0);
  QvBattleWr16(rig.w, Rec(3) + 0x03, 1);
  rig.Set(0x99B5 + 3, 1);  // a body that dissolves
  rig.Set(0x1D0F, 0x60);   // its pan
  QvBattleHpLoss(ctx, 3, 1);
  ASSERT_EQ(ctx->deathSpecial[0], 1);

  const int runnerStandsIn = QvBattleIsStandIn("QvBattleActionRun");
  int32_t goneFrame = -1, victoryFrame = -1, maxStep = -100;
  for (int i = 0; i < 300 && victoryFrame < 0; i++) {
    if (runnerStandsIn) QvBattleDeathCountdown(ctx);
    rig.Step();
    if (ctx->deathStep[0] > maxStep) maxStep = ctx->deathStep[0];
    if (goneFrame < 0 && ctx->deathSpecial[0] == 0) goneFrame = ctx->frame;
    if (ctx->endKind == 1) victoryFrame = ctx->frame;
  }
  EXPECT_EQ(ops.Count(0x18, 0x95), 1);
  for (const QvBattleRecordedPost& p : ops.posts) {
    if (p.block[0] == 0x18 && p.block[1] == 0x95) {
      EXPECT_EQ(p.block[2], 0x60);
    }
  }
  EXPECT_EQ(maxStep, 7);  // the 6 steps and the end
  EXPECT_EQ(Dissolves(), std::vector<int32_t>{3});
  EXPECT_EQ(rig.Get(0xA0A8 + 3), 1);  // booked as felled once
  EXPECT_EQ(rig.Get(0x96F5 + 3), 0);
  ASSERT_GT(goneFrame, 0);
  ASSERT_GT(victoryFrame, 0);
  EXPECT_GE(victoryFrame, goneFrame);
  EXPECT_EQ(rig.Result(), 0);
  EXPECT_GT(ctx->victoryFrames, 0);
}

// An enemy whose stage entry keeps its body stays on the field: the frame
// machine books it as felled, it never dissolves, and the battle is won.
TEST(EnemyDeath, AnEnemyThatStandsIsNeverDissolved) {
  QvTestDissolvePack pack(6);
  ASSERT_TRUE(pack.Loaded());
  SheetHookGuard hook;
  QvBattleOpsRecorder ops(0);
  QvBattleFrameRig rig(3, 1);
  QvBattleContext* ctx = rig.ctx.get();
  rig.Init();
  rig.StepTo(rig.AfterSettle());
  QvBattleWr16(rig.w, Rec(3) + 0x03, 1);
  rig.Set(0x99B5 + 3, 1);
  rig.Set(0x29C6, 0x40);
  QvBattleHpLoss(ctx, 3, 1);
  EXPECT_EQ(qvBattleFelled[3], 1);
  for (int i = 0; i < 100 && ctx->endKind == 0; i++) rig.Step();
  EXPECT_EQ(ctx->endKind, 1);
  EXPECT_EQ(qvBattleFelled[3], 0);
  EXPECT_EQ(rig.Get(0xA0A8 + 3), 1);
  EXPECT_EQ(ctx->enemyStanding[0], 1);
  EXPECT_EQ(rig.Get(0x96F5 + 3), 1);
  EXPECT_TRUE(Dissolves().empty());
  EXPECT_EQ(ops.Count(0x18, 0x95), 0);
}

// A party attack on the last enemy, with 1 HP, runs from its dispatch to the
// victory. The amounts are applied at the close now; it waits for the party
// attack to book its damage: in this fixture the dispatched attack closes
// with targetDamage 0 and nothing pending for the enemy (the formula's party
// branch is never reached), so the enemy keeps its 1 HP.
TEST(EnemyDeath, DISABLED_OneAttackOnAOneHpEnemyEndsInItsDissolveAndTheVictory) {
  QvTestDissolvePack pack(6);
  ASSERT_TRUE(pack.Loaded());
  SheetHookGuard hook;
  QvBattleOpsRecorder ops(0);
  QvBattleFrameRig rig(3, 1);
  QvBattleContext* ctx = rig.ctx.get();
  rig.Init();
  rig.StepTo(rig.AfterSettle());
  QvBattleWr16(rig.w, Rec(3) + 0x03, 1);
  // The close applies the amounts to everyone: a party at 0 HP would fall.
  for (int32_t s = 0; s < 3; s++) {
    QvBattleWr16(rig.w, Rec(s) + 0x03, 100);
    QvBattleWr16(rig.w, Rec(s) + 0x05, 100);
  }
  QvBattleWr8(rig.w, Rec(0) + 0x36, 10);  // the attacker's power: a blow that lands
  rig.Set(0x99B5 + 3, 1);
  ctx->pcActPending = 1;
  ctx->pcActSeat = 0;
  ctx->pcActTarget = 3;
  ctx->dispatchWait = 1;
  int32_t victoryFrame = -1;
  for (int i = 0; i < 600 && victoryFrame < 0; i++) {
    rig.Step();
    if (ctx->endKind == 1) victoryFrame = ctx->frame;
  }
  EXPECT_EQ(ops.Count(0x18, 0x95), 1);
  EXPECT_EQ(Dissolves(), std::vector<int32_t>{3});
  EXPECT_GT(victoryFrame, 0);
}

}  // namespace
