/*
 * Runs the death of an enemy slot from its countdown to its sound, tint, palette, fell marks and
 * dissolve hold. Most tests arm a timer through Rig, call QvBattleDeathCountdown once for each
 * frame and then read the sound queue, the context or the work RAM. A timer that runs out only
 * queues its sound; QvBattleDeathSfxFlush posts the queue to the recorder and empties it, so it
 * has to come after the countdown. Slot k is combatant k + 3 in the tables indexed by combatant.
 */
#include "battle/enemy_deaths.h"

#include <gtest/gtest.h>

#include <string>

#include "battle/battle_startup.h"
#include "battle/battle_trace.h"
#include "battle/battle_wram.h"
#include "battle/death_effects.h"
#include "support/battle_frame_rig.h"
#include "support/battle_ops_recorder.h"
#include "support/battle_rom_fixture.h"
#include "support/death_fixtures.h"
#include "support/temp_files.h"

namespace {

struct Rig {
  QvBattleFrameRig rig{3, 8};
  QvBattleContext* ctx = rig.ctx.get();
  QvWram* w = rig.w;
  Rig() { QvBattleContextReset(ctx); }
  uint8_t Get(uint32_t off) const { return QvBattleRd8(w, off); }
  void Set(uint32_t off, uint32_t v) { QvBattleWr8(w, off, v); }
  // A death timer of slot k due in n frames, with its pan.
  void Due(int32_t k, int32_t n, uint8_t pan) {
    // The timer fires on the call that takes it from 1 to 0, so n = 1 fires on the next call. The
    // pan address 0x1D0F + k equals 0x1D0C + (k + 3), the X position of that combatant.
    ctx->deathCountdown[k] = n;
    Set(0x1D0F + uint32_t(k), pan);
  }
};

TEST(DeathCountdown, FiresWhenTheTimerRunsOutAndTheFlushPostsTheSoundsInOrder) {
  QvBattleOpsRecorder ops(0);
  Rig r;
  // Slot 2 is armed first but slot 5 runs out first, so the posts must come as 0xC0, then 0x40:
  // the order of firing, not of slots.
  r.Due(2, 2, 0x40);
  r.Due(5, 1, 0xC0);
  QvBattleDeathCountdown(r.ctx);
  EXPECT_EQ(QvBattleDeathSfxQueued(), 1);
  QvBattleDeathCountdown(r.ctx);
  EXPECT_EQ(QvBattleDeathSfxQueued(), 2);
  QvBattleDeathCountdown(r.ctx);  // run out: nothing more
  EXPECT_EQ(QvBattleDeathSfxQueued(), 2);
  EXPECT_TRUE(ops.posts.empty());
  QvBattleDeathSfxFlush(r.ctx);
  ASSERT_EQ(ops.posts.size(), 2u);
  EXPECT_EQ(ops.posts[0].block[0], 0x18);
  EXPECT_EQ(ops.posts[0].block[1], 0x95);
  EXPECT_EQ(ops.posts[0].block[2], 0xC0);
  EXPECT_EQ(ops.posts[1].block[2], 0x40);
  EXPECT_EQ(QvBattleDeathSfxQueued(), 0);
  // A second flush finds the queue empty and must not post the same sounds again.
  QvBattleDeathSfxFlush(r.ctx);
  EXPECT_EQ(ops.posts.size(), 2u);
}

TEST(DeathCountdown, ANinthSoundInAFrameIsDropped) {
  QvBattleOpsRecorder ops(0);
  Rig r;
  // All eight slots fire in one call and fill the queue. Slot 0 is then armed again with no flush
  // between, so its sound is the ninth and finds no room.
  for (int32_t k = 0; k < 8; k++) r.Due(k, 1, uint8_t(k));
  QvBattleDeathCountdown(r.ctx);
  EXPECT_EQ(QvBattleDeathSfxQueued(), 8);
  r.Due(0, 1, 0x99);
  QvBattleDeathCountdown(r.ctx);
  EXPECT_EQ(QvBattleDeathSfxQueued(), 8);
  QvBattleDeathSfxFlush(r.ctx);
  EXPECT_EQ(ops.Count(0x18, 0x95), 8);
}

TEST(DeathCountdown, WithoutHostSoundNothingIsQueuedButTheLineIsPrinted) {
  QvTestEnv trace("QV_BATTLE_TRACE", "1");
  Rig r;
  QvBattleTraceTestReset();
  r.ctx->frame = 77;
  r.Due(3, 1, 0x5C);
  testing::internal::CaptureStderr();
  QvBattleDeathCountdown(r.ctx);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(QvBattleDeathSfxQueued(), 0);
  // Slot 3 is printed as combatant 6, and the pan is the byte that Due stored.
  EXPECT_NE(err.find("battlesfx f77 death slot=3 cmb=6 cmd=18 id=95 pan=5C\n"), std::string::npos) << err;
}

TEST(DeathCountdown, ATimerAtOneWaitsForTheTint) {
  QvBattleOpsRecorder ops(0);
  Rig r;
  r.Due(1, 1, 0x10);
  r.ctx->tintBusy = 1;
  // The timer must stay at 1 while the tint is busy. If it ran on to 0 the death would be lost,
  // since a timer at 0 does not fire.
  for (int i = 0; i < 3; i++) QvBattleDeathCountdown(r.ctx);
  EXPECT_EQ(r.ctx->deathCountdown[1], 1);
  EXPECT_EQ(QvBattleDeathSfxQueued(), 0);
  r.ctx->tintBusy = 0;
  QvBattleDeathCountdown(r.ctx);
  EXPECT_EQ(r.ctx->deathCountdown[1], 0);
  EXPECT_EQ(QvBattleDeathSfxQueued(), 1);
}

TEST(DeathCountdown, APendingDeathWaitsForItsDissolveSlot) {
  QvBattleOpsRecorder ops(0);
  Rig r;
  r.Due(4, 1, 0x10);
  // With deathSpecial set, the timer stays at 1 until dissolveSlot names this very slot; another
  // slot's dissolve, here 2, does not release it.
  r.ctx->deathSpecial[4] = 1;
  r.ctx->dissolveSlot = 2;
  QvBattleDeathCountdown(r.ctx);
  EXPECT_EQ(r.ctx->deathCountdown[4], 1);
  r.ctx->dissolveSlot = 4;
  QvBattleDeathCountdown(r.ctx);
  EXPECT_EQ(r.ctx->deathCountdown[4], 0);
  EXPECT_EQ(QvBattleDeathSfxQueued(), 1);
}

TEST(DeathCountdown, ADissolvingSlotsSoundBringsTheDeathTint) {
  QvTestRom rom = QvTestRomMake();
  // Nine different values, so a wrong offset or order in the copy to 0xCCD9-0xCCE1 would show.
  for (int32_t i = 0; i < 9; i++) QvTestRomPut8(rom, kQvTestDeathTint + i, uint8_t(0xA0 + i));
  QvTestBattleRomInstall guard(rom);
  Rig r;
  r.Due(0, 1, 0x10);
  r.ctx->deathSpecial[0] = 1;
  r.ctx->dissolveSlot = 0;
  QvBattleDeathCountdown(r.ctx);
  for (uint32_t i = 0; i < 9; i++) EXPECT_EQ(r.Get(0xCCD9 + i), 0xA0 + i) << i;
  EXPECT_EQ(r.Get(0xCCE5), 0x80);
}

// One setting of the effect bytes and its outcome: sound is the queue length, hold the value of
// deathHold, and effect is 1 if a dissolve is left pending.
struct FireCase {
  const char* name;
  uint8_t state, a2a21, a08f, a020;
  int32_t sound, hold, effect;
};

class DeathFire : public testing::TestWithParam<FireCase> {};

// What a timer that runs out does under the effect state.
TEST_P(DeathFire, SoundHoldOrDeathEffect) {
  const FireCase& f = GetParam();
  QvBattleOpsRecorder ops(0);
  Rig r;
  r.Due(6, 1, 0x22);
  r.Set(0x99D2, f.state);
  r.Set(0x2A21, f.a2a21);
  r.Set(0xA08F + 6, f.a08f);
  r.Set(0xA020 + 6, f.a020);
  QvBattleDeathCountdown(r.ctx);
  EXPECT_EQ(QvBattleDeathSfxQueued(), f.sound);
  EXPECT_EQ(r.ctx->deathHold[6], f.hold);
  // A pending slot of -1 means none, as 0 is a real slot.
  EXPECT_EQ(r.ctx->dissolvePending.slot, f.effect ? 6 : -1);
  if (f.effect) {
    EXPECT_EQ(r.ctx->dissolvePending.effect, 56);
  }
}

// In state 3 a set 0xA08F byte holds the death at 64, even with 0xA020 set as well. Bit 0x10 of
// 0x2A21 turns the same case into a plain sound. With the 0xA08F byte clear, 0xA020 decides and
// leaves effect 56 pending. In state 2 the 0xA08F byte has no effect.
INSTANTIATE_TEST_SUITE_P(Cases, DeathFire,
                         testing::Values(FireCase{"Plain", 0, 0, 0, 0, 1, 0, 0},
                                         FireCase{"StateTwoIsPlain", 2, 0, 1, 0, 1, 0, 0},
                                         FireCase{"DiesByItsEffect", 0, 0, 0, 1, 0, 0, 1},
                                         FireCase{"HeldByTheState", 3, 0, 1, 1, 0, 64, 0},
                                         FireCase{"StateLetsDeathsThrough", 3, 0x10, 1, 1, 1, 0, 0},
                                         FireCase{"StateWithoutHold", 3, 0, 0, 1, 0, 0, 1}),
                         [](const testing::TestParamInfo<FireCase>& i) { return std::string(i.param.name); });

TEST(DeathPalette, SwitchesTheSlotToTheDeathColourUnlessItKeepsItsOwn) {
  Rig r;
  // Colour 5 starts at 0x2302 + 80 = 0x2352. The 24 bytes from there are what the switch must copy
  // to colour 8, at 0x2302 + 128 = 0x2382, and to 0x2182.
  for (uint32_t i = 0; i < 24; i++) r.Set(0x2302 + 16 * 5 + i, 0x30 + i);
  r.Set(0x993F + 2, 0x15);  // colour 5
  r.Set(0x99B8 + 2, 1);
  // The flags lie 12 bytes apart for each slot. Bit 0x40 keeps the slot's own colour, although its
  // 0x99B8 byte asks for the switch.
  r.Set(0x29C6 + 12 * 2, 0x40);
  QvBattleDeathPalette(r.ctx, 2);
  EXPECT_EQ(r.Get(0x993F + 2), 0x15);
  EXPECT_EQ(r.ctx->deathPalette[2], 0);
  r.Set(0x29C6 + 12 * 2, 0);
  QvBattleDeathPalette(r.ctx, 2);
  EXPECT_EQ(r.Get(0x993F + 2), 8);
  EXPECT_EQ(r.ctx->deathPalette[2], 1);
  for (uint32_t i = 0; i < 24; i++) {
    EXPECT_EQ(r.Get(0x2182 + i), 0x30 + i) << i;
    EXPECT_EQ(r.Get(0x2382 + i), 0x30 + i) << i;
  }
  r.Set(0x993F + 3, 1);
  QvBattleDeathPalette(r.ctx, 3);  // $99B8 + 3 is 0
  EXPECT_EQ(r.Get(0x993F + 3), 1);
}

TEST(FelledApply, CountsTheFallAndClearsItsMarks) {
  Rig r;
  r.Set(0xAEB2, 1);
  r.Set(0xAEB0 + 5, 1);
  r.Set(0xAEB0 + 7, 1);
  r.Set(0x98A4 + 5, 9);
  QvBattleFelledApply(r.ctx, 5);
  EXPECT_EQ(r.Get(0xA0A8 + 5), 1);
  EXPECT_EQ(r.Get(0xAEB0 + 5), 0);
  EXPECT_EQ(r.Get(0x98A4 + 5), 0);
  EXPECT_EQ(r.Get(0xAE82 + 5), 1);
  // The call was for 5, yet 7 gets its fell flag too: the flags are taken from the marks, not from
  // the argument.
  EXPECT_EQ(r.Get(0xAE82 + 7), 1);
  // A standing one only gets its fell flags.
  r.Set(0x9FF7 + 7, 1);
  // With its 0x9FF7 byte set, 7 counts as standing: no fall is counted and its mark stays.
  QvBattleFelledApply(r.ctx, 7);
  EXPECT_EQ(r.Get(0xA0A8 + 7), 0);
  EXPECT_EQ(r.Get(0xAEB0 + 7), 1);
  // Without the snapshot no fell flag is set.
  r.Set(0xAEB2, 0);
  r.Set(0xAEB0 + 8, 1);
  QvBattleFellFlagsApply(r.w);
  EXPECT_EQ(r.Get(0xAE82 + 8), 0);
}

TEST(DissolveHold, WhileADissolveRunsOrInTheHeldFrame) {
  Rig r;
  EXPECT_EQ(QvBattleDissolveHold(r.ctx), 0);
  // Slot 0 is a running dissolve; only -1 means that there is none.
  r.ctx->dissolveSlot = 0;
  EXPECT_EQ(QvBattleDissolveHold(r.ctx), 1);
  r.ctx->dissolveSlot = -1;
  // The held frame counts only while it equals the current frame, so the hold ends by itself at
  // 51.
  r.ctx->frame = 50;
  r.ctx->deathHeldFrame = 50;
  EXPECT_EQ(QvBattleDissolveHold(r.ctx), 1);
  r.ctx->frame = 51;
  EXPECT_EQ(QvBattleDissolveHold(r.ctx), 0);
  EXPECT_EQ(QvBattleDissolveHold(nullptr), 0);
}

}  // namespace
