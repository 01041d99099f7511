/*
 * Steps battles from their entry to their end and checks what they leave in work RAM, in the
 * context and at the host. The rig holds a context with its work RAM; Init stages the battle and
 * StepTo runs it on to a given frame. A recorder, where one is used, is declared before the rig,
 * acts as the host's table and keeps the sound posts it gets. Many expected frames hang on the
 * entry length, 58 unless the NMI hold is 0. Timing rules, sheet counters and the census mask
 * outlive a test, so tests reset them or compare against earlier values.
 */
#include "battle/battle_module.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "battle/battle_frame.h"
#include "battle/battle_sound.h"
#include "battle/battle_wram.h"
#include "battle/host_ops.h"
#include "oracle/census_mask.h"
#include "oracle/timing_rules.h"
#include "support/battle_frame_rig.h"
#include "support/battle_ops_recorder.h"

namespace {

struct NmiCase {
  const char* hold;  // QV_ORACLE_NMION_HOLD, null unset
  int32_t intro, reveal;
};

class EntryPause : public testing::TestWithParam<NmiCase> {
 protected:
  void SetUp() override {
    if (GetParam().hold) setenv("QV_ORACLE_NMION_HOLD", GetParam().hold, 1);
    else unsetenv("QV_ORACLE_NMION_HOLD");
  }
  void TearDown() override {
    // The variable goes first and the reset second, so that a hold of 0 cannot carry over into
    // later tests through either.
    unsetenv("QV_ORACLE_NMION_HOLD");
    QvTimingRulesTestReset();
  }
};

TEST_P(EntryPause, LengthRevealAndAnimationClockFollowTheNmiHold) {
  QvBattleFrameRig rig;
  rig.Init();
  const NmiCase& c = GetParam();
  EXPECT_EQ(QvBattleIntroFrames(rig.ctx.get()), c.intro);
  EXPECT_EQ(QvBattleIntroRevealFrame(rig.ctx.get()), c.reveal);
  rig.StepTo(c.intro);
  EXPECT_EQ(rig.ctx->frame, c.intro);
  // The clock reads 69 at the end of both the 58-frame and the 69-frame entry, and the settle
  // frame is 76 later: 134 or 145.
  EXPECT_EQ(QvBattleAnimClock(rig.ctx.get()), 69);
  EXPECT_EQ(QvBattleSettleFrame(rig.ctx.get()), c.intro + 76);
}

TEST_P(EntryPause, StartSoundAtTheFrameBeforeTheStartAndTheLineWordAtTheStart) {
  QvBattleOpsRecorder rec(0);
  QvBattleFrameRig rig;
  rig.Init();
  const int32_t intro = GetParam().intro;
  // With an entry of 58 these stops are frames 56, 57, 58 and 68, which pins the post to frame 57
  // and shows that it is not repeated.
  rig.StepTo(intro - 2);
  EXPECT_EQ(rec.Count(0x18, 0x08), 0);
  rig.StepTo(intro - 1);
  ASSERT_EQ(rec.Count(0x18, 0x08), 1);
  EXPECT_EQ(rec.posts.back().block[2], 0x80);
  EXPECT_EQ(rig.Get(0xCA1E), 0);
  rig.StepTo(intro);
  EXPECT_EQ(rig.Get(0xCA1E) | rig.Get(0xCA1F) << 8, 0x17FF);
  rig.StepTo(intro + 10);
  EXPECT_EQ(rec.Count(0x18, 0x08), 1);
}

// An unset hold behaves like 1. A hold of 0 lengthens the entry by 11 frames yet reveals 3 frames
// earlier, and 0x is read as 0.
INSTANTIATE_TEST_SUITE_P(Hold, EntryPause,
                         testing::Values(NmiCase{nullptr, 58, 57}, NmiCase{"1", 58, 57}, NmiCase{"0", 69, 54},
                                         NmiCase{"0x", 69, 54}));

TEST(BattleModule, IsActiveFromTheThirdFrame) {
  QvBattleFrameRig rig;
  rig.Init();
  for (int32_t f = 0; f <= 5; f++) {
    rig.StepTo(f);
    EXPECT_EQ(QvBattleIsActive(rig.ctx.get()), f >= 3 ? 1 : 0) << "frame " << f;
  }
}

TEST(BattleModule, IsFinishedOnceTheEntryIsOverAndTheHudRests) {
  QvBattleFrameRig rig;
  rig.Init();
  rig.StepTo(57);
  EXPECT_EQ(QvBattleIsFinished(rig.ctx.get()), 0);
  rig.StepTo(58);
  EXPECT_EQ(QvBattleIsFinished(rig.ctx.get()), 1);
  rig.Set(0xCD02, 1);
  EXPECT_EQ(QvBattleIsFinished(rig.ctx.get()), 0);
}

struct StartSkipCase {
  const char* name;
  int ca1e;         // $CA1E set before the frame I - 1
  int linesHeld;    // bgLinesHeld set before it
  int posts;
};

class StartSound : public testing::TestWithParam<StartSkipCase> {};

TEST_P(StartSound, SkippedWhileALineTableWaitsAndNeverRetried) {
  QvBattleOpsRecorder rec(0);
  QvBattleFrameRig rig;
  rig.Init();
  // Frame 57 posts the start sound. The blocker is set just before it and lifted right after, so
  // silence up to frame 70 means that the sound is dropped, not delayed.
  rig.StepTo(56);
  if (GetParam().ca1e) rig.Set(0xCA1E, 0x01);
  if (GetParam().linesHeld) rig.ctx->bgLinesHeld = 1;
  rig.StepTo(57);
  rig.Set(0xCA1E, 0);
  rig.ctx->bgLinesHeld = 0;
  rig.StepTo(70);
  EXPECT_EQ(rec.Count(0x18, 0x08), GetParam().posts);
}

INSTANTIATE_TEST_SUITE_P(Cases, StartSound,
                         testing::Values(StartSkipCase{"none", 0, 0, 1}, StartSkipCase{"lineword", 1, 0, 0},
                                         StartSkipCase{"held", 0, 1, 0}),
                         [](const testing::TestParamInfo<StartSkipCase>& i) { return std::string(i.param.name); });

TEST(BattleSound, TableWithoutItsPostStaysSilentThoughItsOtherSlotsAreSet) {
  QvBattleOpsRecorder rec;
  QvBattleHostOps t = rec.Table(1);
  // Without this slot the whole table is refused: Get answers null, a post answers 0 and the byte
  // at 0x1E00 keeps its 0x77.
  t.postBlock = nullptr;
  QvBattleHostOpsSet(&t);
  EXPECT_EQ(QvBattleHostOpsGet(), nullptr);
  QvBattleFrameRig rig;
  rig.Init();
  rig.Set(0x1E00, 0x77);
  rig.StepTo(60);
  EXPECT_EQ(QvBattleSfxPost(rig.ctx.get(), 0x18, 0x01, 0x80), 0);
  EXPECT_TRUE(rec.posts.empty());
  EXPECT_EQ(rig.Get(0x1E00), 0x77);
  EXPECT_EQ(rig.ctx->stallFrames, 0);
}

TEST(BattleSound, TimedPostCarriesTheScanLineAndItsVblanksStallTheFrames) {
  QvBattleOpsRecorder rec(1);
  rec.vblanksPerPost = 2;
  QvBattleFrameRig rig;
  rig.Init();
  rig.StepTo(57);
  ASSERT_EQ(rec.posts.size(), 1u);
  EXPECT_EQ(rec.posts[0].line, 0);
  EXPECT_EQ(rec.posts[0].pastIntro, 0);
  EXPECT_EQ(rig.ctx->stallFrames, 2);
  // The start sound's 2 vblanks are already counted. With later posts free, each step works off
  // one, from 2 to 1 to 0.
  rec.vblanksPerPost = 0;
  rig.StepTo(58);
  EXPECT_EQ(rig.ctx->stallFrames, 1);
  rig.StepTo(59);
  EXPECT_EQ(rig.ctx->stallFrames, 0);
}

TEST(BattleSound, QueuedSoundsWaitForTheFlushAndKeepTheirOrder) {
  QvBattleOpsRecorder rec(0);
  QvBattleFrameRig rig;
  QvBattleSfxDeferSet(1);
  EXPECT_EQ(QvBattleSfxQueue(rig.ctx.get(), 0x18, 0x21, 0x40), 1);
  // A sound without a pan leaves the pan byte as the sound before it set it, so the flush order
  // decides its pan: 0x40 here.
  EXPECT_EQ(QvBattleSfxQueueNoPan(rig.ctx.get(), 0x19, 0x22), 1);
  EXPECT_TRUE(rec.posts.empty());
  QvBattleSfxFlush(rig.ctx.get());
  ASSERT_EQ(rec.posts.size(), 2u);
  EXPECT_EQ(rec.posts[0].block[1], 0x21);
  EXPECT_EQ(rec.posts[0].block[2], 0x40);
  EXPECT_EQ(rec.posts[1].block[1], 0x22);
  EXPECT_EQ(rec.posts[1].block[2], 0x40);  // the pan left as it was
}

struct PollCase {
  const char* name;
  int table;   // 0 none, 1 without the timing slots, 2 with them
  uint8_t a2a1f;
  int32_t port1;
  int32_t answer;
  int32_t reads;
};

class ExitPoll : public testing::TestWithParam<PollCase> {};

TEST_P(ExitPoll, WaitsForPortOneUnlessTheFieldSaidNotTo) {
  const PollCase& c = GetParam();
  std::unique_ptr<QvBattleOpsRecorder> rec;
  if (c.table) {
    rec.reset(new QvBattleOpsRecorder(c.table == 2));
    rec->ports[1] = c.port1;
  }
  QvBattleFrameRig rig;
  rig.Set(0x2A1F, c.a2a1f);
  rig.Set(0x2A21, 0x5A);
  EXPECT_EQ(QvBattleExitPoll(rig.ctx.get()), c.answer);
  EXPECT_EQ(rig.Get(0x2A21), c.answer ? 0 : 0x5A);
  EXPECT_EQ(rec ? rec->portReads : 0, c.reads);
}

// Bit 6 of 0x2A1F answers at once without a port read; 0xBF has every other bit set and still
// reads. A port value of 5 means wait and 0 means go on, while a host without the table or its
// timing slots does not hold the exit up.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExitPoll,
    testing::Values(PollCase{"bit6AnyPort", 2, 0x40, 5, 1, 0}, PollCase{"busy", 2, 0x00, 5, 0, 1},
                    PollCase{"quiet", 2, 0xBF, 0, 1, 1}, PollCase{"noTable", 0, 0x00, 5, 1, 0},
                    PollCase{"untimed", 1, 0x00, 5, 1, 0}),
    [](const testing::TestParamInfo<PollCase>& i) { return std::string(i.param.name); });

// hi and lo form the buffer address, and read is where the words must come from. 0x1234 and 0 are
// none of the three buffers, so they fall back to 0x0CC0.
struct HudBaseCase {
  uint8_t hi, lo;
  uint32_t read;
};

class HudSnapFromWram : public testing::TestWithParam<HudBaseCase> {};

TEST_P(HudSnapFromWram, ReadsOnlyTheThreeTilemapBuffersElseTheFirst) {
  QvBattleFrameRig rig;
  // The base is mixed into the pattern so that reading the wrong buffer shows: byte 0 is 0xCC at
  // 0x0CC0 but 0xE8 at 0x0E80.
  for (uint32_t base : {0x0CC0u, 0xA6E1u, 0x0E80u, 0x1234u})
    for (uint32_t i = 0; i < 384; i++) rig.Set(base + i, uint8_t(base >> 4) ^ uint8_t(i));
  for (uint32_t i = 0; i < 64; i++) rig.Set(0x81BD + i, uint8_t(0xA0 + i));
  for (uint32_t i = 0; i < 384; i++) rig.Set(0x0B40 + i, uint8_t(3 * i));
  rig.Set(0x9EFC, GetParam().hi);
  rig.Set(0x9EF6, GetParam().lo);
  QvBattleHudSnap snap{};
  QvBattleHudSnapFromWram(rig.w, &snap);
  const uint32_t b = GetParam().read;
  // The words run in four parts: 32 from 0x81BD, 192 from the chosen buffer, 64 of 0x2900 and 192
  // from 0x0B40. Word 479 is thus 191 words past 0x0B40, at 0x0CBE.
  EXPECT_EQ(snap.words[0], 0xA1A0);
  for (uint32_t i = 0; i < 192; i++)
    ASSERT_EQ(snap.words[32 + i], rig.Get(b + 2 * i) | rig.Get(b + 2 * i + 1) << 8) << i;
  for (uint32_t i = 224; i < 288; i++) ASSERT_EQ(snap.words[i], 0x2900);
  EXPECT_EQ(snap.words[288], rig.Get(0x0B40) | rig.Get(0x0B41) << 8);
  EXPECT_EQ(snap.words[479], rig.Get(0x0CBE) | rig.Get(0x0CBF) << 8);
}

INSTANTIATE_TEST_SUITE_P(Bases, HudSnapFromWram,
                         testing::Values(HudBaseCase{0x0C, 0xC0, 0x0CC0}, HudBaseCase{0xA6, 0xE1, 0xA6E1},
                                         HudBaseCase{0x0E, 0x80, 0x0E80}, HudBaseCase{0x12, 0x34, 0x0CC0},
                                         HudBaseCase{0x00, 0x00, 0x0CC0}));

TEST(BattleModule, HudSnapshotFollowsItsUploadFlagsAndTheLiveOneIsTheLastStepped) {
  QvBattleFrameRig rig;
  rig.Init();
  rig.StepTo(57);
  rig.Set(0x9EFC, 0x0E);
  rig.Set(0x9EF6, 0x80);
  rig.Set(0x0E80, 0x34);
  rig.Set(0x0E81, 0x12);
  // This flag asks for the tilemap upload. The step takes the words from 0x0E80, low byte first,
  // so 0x34 and 0x12 make 0x1234, and clears the flag.
  rig.Set(0x00A0, 1);
  rig.Step();  // frame 58: the entry is over
  EXPECT_EQ(QvBattleHudSnapLive(), QvBattleHudSnapGet(rig.ctx.get()));
  EXPECT_EQ(rig.ctx->hudSnap.words[32], 0x1234);
  EXPECT_EQ(rig.Get(0x00A0), 0);
}

TEST(BattleModule, FieldVideoSettingsBecomeTheBattlesAtTheStart) {
  QvBattleFrameRig rig;
  // Each byte holds the low half of its own address, so a value names its source: 0x58 at 0xBC87
  // came from 0x2C58. The 0xE0 and 0x0F results lie outside this range and are set, not copied.
  for (uint32_t i = 0x2C56; i <= 0x2C6F; i++) rig.Set(i, uint8_t(i));
  rig.Init();
  EXPECT_EQ(rig.Get(0xBC87), 0x58);
  EXPECT_EQ(rig.Get(0xBE89), 0x66);
  EXPECT_EQ(rig.Get(0xBE8C), 0x69);
  EXPECT_EQ(rig.Get(0xBE91), 0x6A);
  EXPECT_EQ(rig.Get(0xBE92), 0x6B);
  EXPECT_EQ(rig.Get(0xBE94), 0x6D);
  EXPECT_EQ(rig.Get(0xBE99), 0x6E);
  EXPECT_EQ(rig.Get(0xBE9A), 0x6F);
  EXPECT_EQ(rig.Get(0xBE93), 0xE0);
  EXPECT_EQ(rig.Get(0xC866), 0xE0);
  EXPECT_EQ(rig.Get(0xBB00), 0x0F);
}

TEST(BattleModule, InitMarksTheStagedCombatantsPresent) {
  QvBattleFrameRig rig(2, 3);
  rig.Init();
  const uint8_t want[11] = {1, 1, 0, 1, 1, 1, 0, 0, 0, 0, 0};
  for (uint32_t i = 0; i < 11; i++) {
    EXPECT_EQ(rig.Get(0x96F5 + i), want[i]) << i;
    EXPECT_EQ(rig.ctx->latch.present[i], want[i]) << i;
    EXPECT_EQ(rig.Get(0xA441 + i), 0xFF);
  }
  EXPECT_EQ(rig.Get(0xA112), 8);
  EXPECT_EQ(rig.ctx->cmdMsgStep, -1);
  EXPECT_EQ(rig.ctx->schedDueFrame, -1);
}

TEST(BattleModule, LeavePrepKeepsThePaletteOrSetsUpItsUpload) {
  QvBattleFrameRig rig;
  for (uint32_t i = 0; i < 512; i++) rig.Set(0x2200 + i, uint8_t(i * 7));
  QvBattleLeavePrep(rig.ctx.get(), 1);
  EXPECT_EQ(rig.ctx->palette[1], 7);
  EXPECT_EQ(rig.ctx->palette[511], uint8_t(511 * 7));
  EXPECT_EQ(rig.Get(0x420B), 0);
  QvBattleLeavePrep(rig.ctx.get(), 0);
  // Channel 7 is set to send 0x200 bytes from 0x7E2200 to register $2122, the colour data port;
  // bit 7 written to 0x420B starts that channel.
  const uint8_t dma[8] = {0x02, 0x22, 0x00, 0x22, 0x7E, 0x00, 0x02, 0x00};
  for (uint32_t i = 0; i < 8; i++) EXPECT_EQ(rig.Get(0x4370 + i), dma[i]);
  EXPECT_EQ(rig.Get(0x420B), 0x80);
  EXPECT_EQ(rig.Get(0x0153) & 0x80, 0);
}

// The request hook of a battle that cannot end by itself: the enemies are
// kept at 100 of 100 HP every frame (without a ROM image they start at 0 and
// fall to the first down check).
int32_t KeepEnemiesUp(void* arg) {
  QvWram* w = static_cast<QvWram*>(arg);
  for (int32_t c = 3; c <= 10; c++) {
    const uint32_t hp = QvBattleCmbOffset(c) + 0x03;
    QvBattleWr16(w, hp, 100);
    QvBattleWr16(w, hp + 2, 100);
  }
  // 0 lets the battle go on; a nonzero answer asks for its end, as the hook in the host request
  // test does.
  return 0;
}

TEST(BattleModule, RunInOneCallEndsAtItsDebugEndWithResultZero) {
  QvBattleOpsRecorder rec(1);
  QvBattleFrameRig rig;
  rig.ctx->inputFn = KeepEnemiesUp;
  rig.ctx->inputArg = rig.w;
  rig.ctx->debugEndFrame = kQvBattleOneCallEnd;
  rig.Set(0x101EC, 9);
  EXPECT_EQ(QvBattleRun(rig.ctx.get()), 0);
  EXPECT_EQ(rig.ctx->frame, kQvBattleOneCallEnd);
  EXPECT_EQ(rig.ctx->endKind, kQvBattleEndUnresolved);
  EXPECT_EQ(rec.framesRun, kQvBattleOneCallEnd);
}

TEST(BattleModule, RunInOneCallEndsAtTheHostsRequest) {
  QvBattleFrameRig rig;
  rig.ctx->debugEndFrame = kQvBattleOneCallEnd;
  // The hook sees the frame count before it is raised, so it first answers 1 at 9 and the battle
  // ends on frame 10.
  rig.ctx->inputFn = [](void* arg) -> int32_t { return static_cast<QvBattleContext*>(arg)->frame + 1 >= 10; };
  rig.ctx->inputArg = rig.ctx.get();
  rig.Set(0x101EC, 9);
  EXPECT_EQ(QvBattleRun(rig.ctx.get()), 0);
  EXPECT_EQ(rig.ctx->frame, 10);
  EXPECT_EQ(rig.ctx->endKind, kQvBattleEndUnresolved);
  EXPECT_STREQ(rig.ctx->eventName, "end-debug");
}

TEST(BattleModule, EveryEntryToleratesANullContext) {
  // The two frame calls answer 1, battle over, so a loop that waits for the end stops; the other
  // queries answer 0 or null.
  EXPECT_EQ(QvBattleFrame(nullptr, 0, 0), 1);
  EXPECT_EQ(QvBattleStep(nullptr, 0, 0), 1);
  EXPECT_EQ(QvBattleRun(nullptr), 0);
  QvBattleInit(nullptr);
  QvBattleLeavePrep(nullptr, 1);
  EXPECT_EQ(QvBattleExitPoll(nullptr), 0);
  EXPECT_EQ(QvBattleIsActive(nullptr), 0);
  EXPECT_EQ(QvBattleIsFinished(nullptr), 0);
  EXPECT_EQ(QvBattleIntroFrames(nullptr), 0);
  EXPECT_EQ(QvBattleIntroRevealFrame(nullptr), 0);
  EXPECT_EQ(QvBattleAnimClock(nullptr), 0);
  EXPECT_EQ(QvBattleHudSnapGet(nullptr), nullptr);
  QvBattleHudSnapFromWram(nullptr, nullptr);
  EXPECT_EQ(QvBattleSnapRead(nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(QvBattleSheetGen(-1), 0u);
  EXPECT_EQ(QvBattleSheetGen(11), 0u);
}

TEST(BattleModule, AContextWithoutItsWorkRamEndsTheBattle) {
  QvBattleFrameRig rig;
  QvBattleContext c = *rig.ctx;
  c.wram = nullptr;
  EXPECT_EQ(QvBattleFrame(&c, 0, 0), 1);
  EXPECT_EQ(QvBattleStep(&c, 0, 0), 1);
  EXPECT_EQ(QvBattleRun(&c), 0);
  c = *rig.ctx;
  c.wram7f = nullptr;
  EXPECT_EQ(QvBattleFrame(&c, 0, 0), 1);
  EXPECT_EQ(QvBattleRun(&c), 0);
  EXPECT_EQ(c.frame, 0);
}

TEST(BattleModule, SnapReadAnswersNothingBeforeASnapshotIsCommitted) {
  QvBattleFrameRig rig;
  rig.Init();
  std::unique_ptr<QvBattleContext> copy(new QvBattleContext{});
  // This pointer is a marker to compare against and is never followed; a read that answers 0 must
  // leave it unchanged.
  const uint8_t* wram = reinterpret_cast<const uint8_t*>(1);
  EXPECT_EQ(QvBattleSnapRead(rig.ctx.get(), copy.get(), &wram), 0);
  rig.Step();  // frame 1 takes a snapshot; only frame 2's vertical blank commits it
  EXPECT_EQ(QvBattleSnapRead(rig.ctx.get(), copy.get(), &wram), 0);
  EXPECT_EQ(wram, reinterpret_cast<const uint8_t*>(1));
  rig.Step();
  EXPECT_EQ(QvBattleSnapRead(rig.ctx.get(), copy.get(), &wram), 1);
  EXPECT_NE(wram, reinterpret_cast<const uint8_t*>(1));
  // The reader gets frame 1 while the battle stands at 2, one frame behind.
  EXPECT_EQ(copy->frame, 1);
}

TEST(BattleModule, SheetCountersMoveOnlyForTheirCombatant) {
  // The counters are process-wide: every placed battle raises the enemies'.
  const uint32_t before = QvBattleSheetGen(4), other = QvBattleSheetGen(5);
  QvBattleSheetGenRaise(4);
  QvBattleSheetGenRaise(11);
  EXPECT_EQ(QvBattleSheetGen(4), before + 1);
  EXPECT_EQ(QvBattleSheetGen(5), other);
}

}  // namespace

namespace {

TEST(BattleModule, TheCensusMaskSeesTheBattlesWrites) {
  QvBattleFrameRig rig;
  rig.Init();
  rig.StepTo(9);
  // The mask is cleared and switched on just around the exit, so writes from the first nine frames
  // do not count. It is global and has to be off again before other tests run.
  memset(qvCensusWriteMask.mask, 0, sizeof qvCensusWriteMask.mask);
  qvCensusWriteMask.on = 1;
  rig.Step(1);  // the exit: the enemies' records and the result byte
  QvBattleFieldVideoCopy(rig.w);
  qvCensusWriteMask.on = 0;
  EXPECT_EQ(qvCensusWriteMask.mask[0xBC87], 0xFF);
  EXPECT_EQ(qvCensusWriteMask.mask[0x5E2D + 3 * 128 + 0x1D], 0xFF);
  EXPECT_EQ(qvCensusWriteMask.mask[0x101EC], 0xFF);
  EXPECT_EQ(qvCensusWriteMask.mask[0x2980], 0);
}

}  // namespace

namespace {

TEST(BattleModule, HudSnapshotTakesTheFrameTilesOnlyAfterTheEntry) {
  QvBattleFrameRig rig;
  rig.Init();
  rig.Set(0x0B40, 0xCD);
  rig.Set(0x0B41, 0xAB);
  rig.Set(0x99E2, 1);
  // During the entry the request stays pending with its flag untouched, and it is served once the
  // entry ends at frame 58.
  rig.StepTo(10);
  EXPECT_EQ(rig.ctx->hudSnap.words[288], 0);
  EXPECT_EQ(rig.Get(0x99E2), 1);
  rig.StepTo(58);
  EXPECT_EQ(rig.ctx->hudSnap.words[288], 0xABCD);
  EXPECT_EQ(rig.Get(0x99E2), 0);
}

}  // namespace
