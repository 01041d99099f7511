/*
 * Checks how battle sounds reach the host: a post fills the four-byte block at $1E00 in work RAM
 * and passes it to the host table, where a recorder keeps a copy. Around that path the tests cover
 * the voice count line, the frames held when a post crosses vblanks, the scan line counter, the
 * deferred queue and its flush, and the cursor blips with their trace lines. The host table, the
 * queue, the scan line and the trace switches are shared state, so each test sets up what it needs
 * before it posts. Trace text is compared through captured stderr.
 */
#include "battle/battle_sound.h"

#include <gtest/gtest.h>

#include <string>

#include "battle/battle_trace.h"
#include "battle/battle_wram.h"
#include "battle/host_ops.h"
#include "support/battle_frame_rig.h"
#include "support/battle_ops_recorder.h"
#include "support/temp_files.h"

namespace {

TEST(BattleSound, PostWritesTheBlockAndTheVoiceLineShowsTheCountsAroundIt) {
  QvTestEnv env("QV_BATTLE_SFXVOICES", "1");
  QvBattleOpsRecorder rec(0);
  rec.voices = 3;
  rec.voicesPerPost = 2;
  QvBattleFrameRig rig;
  rig.ctx->frame = 7;
  // A post writes command, id and pan to $1E00 to $1E02. The fourth byte is left as it was, so
  // this 0x5A must turn up in the recorded block.
  rig.Set(0x1E03, 0x5A);
  testing::internal::CaptureStderr();
  EXPECT_EQ(QvBattleSfxPost(rig.ctx.get(), 0x18, 0x21, 0x40), 1);
  // The count is taken on both sides of the post: 3 before it, and 5 after the recorder adds its
  // two voices.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "battlesfxout f7 cmd=18 id=21 pan=40 voices 3 -> 5\n");
  ASSERT_EQ(rec.posts.size(), 1u);
  const uint8_t want[4] = {0x18, 0x21, 0x40, 0x5A};
  EXPECT_EQ(memcmp(rec.posts[0].block, want, 4), 0);
  EXPECT_EQ(rec.posts[0].line, -1);
}

TEST(BattleSound, VoiceLineSaysMinusOneWithoutTheCountAndNoPanPostsPrintNothing) {
  QvTestEnv env("QV_BATTLE_SFXVOICES", "1");
  QvBattleOpsRecorder rec(0);
  QvBattleHostOps t = rec.Table(0);
  // The table still records posts and lacks only the voice count, so the line has to show -1 twice
  // while both posts go through.
  t.voiceCount = nullptr;
  QvBattleHostOpsSet(&t);
  QvBattleFrameRig rig;
  rig.Set(0x1E02, 0x33);
  testing::internal::CaptureStderr();
  EXPECT_EQ(QvBattleSfxPostNoPan(rig.ctx.get(), 0x19, 0x05), 1);
  EXPECT_EQ(QvBattleSfxPost(rig.ctx.get(), 0x18, 0xFF, 0x80), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "battlesfxout f0 cmd=18 id=FF pan=80 voices -1 -> -1\n");
  ASSERT_EQ(rec.posts.size(), 2u);
  EXPECT_EQ(rec.posts[0].block[2], 0x33);  // the no-pan post leaves $1E02
  EXPECT_EQ(rec.posts[1].block[2], 0x80);
}

// The hold grows by one frame for each vblank crossed, so 2 vblanks take stallFrames from 1 to 3.
// Zero and negative counts leave it at 1 and print nothing.
struct StallCase {
  int32_t vblanks;
  int32_t stall;  // stallFrames after the post (from 1)
  const char* line;
};

class TimedPost : public testing::TestWithParam<StallCase> {};

TEST_P(TimedPost, VblanksCrossedHoldFramesAndAreTraced) {
  QvTestEnv env("QV_SNDTRACE", "1");
  QvBattleOpsRecorder rec(1);
  rec.vblanksPerPost = GetParam().vblanks;
  QvBattleFrameRig rig;
  rig.ctx->frame = 9;
  rig.ctx->stallFrames = 1;
  // Starting the frame sets the scan line back to 0, so it has to come before the raise to 120
  // that the post is expected to carry.
  QvBattleSndFrameStart(1);
  QvBattleSndLineRaise(120);
  testing::internal::CaptureStderr();
  EXPECT_EQ(QvBattleSfxPost(rig.ctx.get(), 0x18, 0x2C, 0x80), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), GetParam().line);
  EXPECT_EQ(rig.ctx->stallFrames, GetParam().stall);
  ASSERT_EQ(rec.posts.size(), 1u);
  EXPECT_EQ(rec.posts[0].line, 120);
  EXPECT_EQ(rec.posts[0].pastIntro, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Vblanks, TimedPost,
    testing::Values(
        StallCase{0, 1, ""}, StallCase{-1, 1, ""},
        StallCase{1, 2, "[snd] battle f9 cmd=18 p1=2C: the JSL crossed 1 vblank(s) -- the main thread stalls\n"},
        StallCase{2, 3, "[snd] battle f9 cmd=18 p1=2C: the JSL crossed 2 vblank(s) -- the main thread stalls\n"}));

// Each raise moves the line to the larger of the line plus one and the line given. From 50, a
// raise to 10 therefore gives 51, and the line never goes back within a frame.
TEST(BattleSound, ScanLineRisesByOneOrToTheGivenLineAndRestartsEachFrame) {
  QvBattleSoundTestReset();
  QvBattleSndFrameStart(0);
  QvBattleSndLineRaise(0);
  EXPECT_EQ(QvBattleSndLine(), 1);
  QvBattleSndLineRaise(50);
  EXPECT_EQ(QvBattleSndLine(), 50);
  QvBattleSndLineRaise(10);
  EXPECT_EQ(QvBattleSndLine(), 51);
  QvBattleSndFrameStart(1);
  EXPECT_EQ(QvBattleSndLine(), 0);
}

TEST(BattleSound, AFullQueuePostsAtOnceAndTheFlushKeepsTheFirstEight) {
  QvBattleOpsRecorder rec(0);
  QvBattleFrameRig rig;
  QvBattleSfxDeferSet(1);
  // With the deferral on, 1 means the sound was accepted, not that it was posted: the recorder is
  // still empty after these eight.
  for (int i = 0; i < 8; i++) EXPECT_EQ(QvBattleSfxQueue(rig.ctx.get(), 0x18, i, 0x80), 1);
  EXPECT_TRUE(rec.posts.empty());
  // The queue holds eight, so the ninth sound is posted at once. It overtakes the waiting ones,
  // which is why the flushed sounds start at index 1 of the recorder.
  EXPECT_EQ(QvBattleSfxQueueNoPan(rig.ctx.get(), 0x18, 0x40), 1);
  ASSERT_EQ(rec.posts.size(), 1u);
  EXPECT_EQ(rec.posts[0].block[1], 0x40);
  QvBattleSfxFlush(rig.ctx.get());
  ASSERT_EQ(rec.posts.size(), 9u);
  for (int i = 0; i < 8; i++) EXPECT_EQ(rec.posts[1 + i].block[1], i);
  EXPECT_EQ(QvBattleSfxQueued(), 0);
  // The flush turned the deferral off: the next sound goes at once.
  EXPECT_EQ(QvBattleSfxQueue(rig.ctx.get(), 0x18, 0x41, 0x80), 1);
  EXPECT_EQ(rec.posts.size(), 10u);
}

TEST(BattleSound, WithoutATableNothingIsPostedOrQueuedAndTheMailboxStays) {
  QvBattleHostOpsSet(nullptr);
  QvBattleFrameRig rig;
  for (uint32_t i = 0; i < 3; i++) rig.Set(0x1E00 + i, uint8_t(0x70 + i));
  // The deferral is turned on to show that the queue calls also refuse without a table, instead of
  // holding sounds that could not be posted.
  QvBattleSfxDeferSet(1);
  EXPECT_EQ(QvBattleSfxPost(rig.ctx.get(), 0x18, 1, 2), 0);
  EXPECT_EQ(QvBattleSfxPostNoPan(rig.ctx.get(), 0x18, 1), 0);
  EXPECT_EQ(QvBattleSfxQueue(rig.ctx.get(), 0x18, 1, 2), 0);
  EXPECT_EQ(QvBattleSfxQueueNoPan(rig.ctx.get(), 0x18, 1), 0);
  EXPECT_EQ(QvBattleSfxQueued(), 0);
  // The blip returns nothing, so the unchanged bytes at $1E00 to $1E02 are what shows that it
  // wrote no block.
  QvBattleCursorBlip(rig.ctx.get(), "11D8", "menu");
  for (uint32_t i = 0; i < 3; i++) EXPECT_EQ(rig.Get(0x1E00 + i), 0x70 + i);
}

// ---- The cursor blips ----

TEST(CursorBlip, PostsTheBlipAndNamesItsRoutine) {
  QvTestEnv env("QV_BATTLE_TRACE", "1");
  QvBattleOpsRecorder rec(0);
  QvBattleFrameRig rig;
  rig.ctx->frame = 140;
  // The trace line ends with the value of $A013, here 1.
  rig.Set(0xA013, 1);
  testing::internal::CaptureStderr();
  QvBattleCursorBlip(rig.ctx.get(), "1611", "input");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "battlesfx f140 cursor-blip id=00 pan=80 (C1/1611) pass=input A013=1\n");
  ASSERT_EQ(rec.posts.size(), 1u);
  EXPECT_EQ(rec.posts[0].block[0], 0x19);
  EXPECT_EQ(rec.posts[0].block[1], 0x00);
  EXPECT_EQ(rec.posts[0].block[2], 0x80);
}

TEST(CursorBlip, TheLineIsPrintedWithoutATableAndNotWithoutTheSwitch) {
  QvBattleFrameRig rig;
  {
    QvTestEnv env("QV_BATTLE_TRACE", "1");
    // The rig was built before the variable was set, so the trace state is reset by hand after
    // each change of it.
    QvBattleTraceTestReset();
    QvBattleHostOpsSet(nullptr);
    testing::internal::CaptureStderr();
    QvBattleCursorBlip(rig.ctx.get(), "11B7", "p");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "battlesfx f0 cursor-blip id=00 pan=80 (C1/11B7) pass=p A013=0\n");
  }
  QvTestEnv off("QV_BATTLE_TRACE", nullptr);
  QvBattleTraceTestReset();
  QvBattleOpsRecorder rec(0);
  testing::internal::CaptureStderr();
  QvBattleCursorBlip(rig.ctx.get(), "11B7", "p");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  // The switch governs just the printed line; the blip itself is still posted.
  EXPECT_EQ(rec.posts.size(), 1u);
}

// One menu state with the six inputs f1 to d, and the routine that the trace line must name for
// it.
struct BlipCase {
  const char* name;
  uint8_t cursor;  // $9609
  int32_t tech, item;
  uint8_t ready;   // $A6DE
  int32_t f1, f2, a, b, c, d;
  const char* routine;  // null: no blip
};

class ReadySwitchBlip : public testing::TestWithParam<BlipCase> {};

TEST_P(ReadySwitchBlip, ChoosesTheRoutineOfTheMenuState) {
  const BlipCase& k = GetParam();
  QvTestEnv env("QV_BATTLE_TRACE", "1");
  QvBattleOpsRecorder rec(0);
  QvBattleFrameRig rig;
  rig.Set(0x9609, k.cursor);
  rig.Set(0xA6DE, k.ready);
  rig.ctx->techMenuOpen = k.tech;
  rig.ctx->itemMenuOpen = k.item;
  testing::internal::CaptureStderr();
  // The state is picked first: a nonzero $9609 is the target cursor, then come the tech window,
  // the item window and, with none of them, the command list. The inputs are looked at within that
  // state alone.
  QvBattleReadySwitchBlip(rig.ctx.get(), k.f1, k.f2, k.a, k.b, k.c, k.d, "x");
  const std::string err = testing::internal::GetCapturedStderr();
  if (!k.routine) {
    EXPECT_TRUE(rec.posts.empty());
    // The search is for the blip's own text, as stderr need not be empty here: the command list
    // prints a ready-switch line even when it gives no blip.
    EXPECT_EQ(err.find("cursor-blip"), std::string::npos) << err;
    return;
  }
  ASSERT_EQ(rec.posts.size(), 1u);
  EXPECT_EQ(rec.posts[0].block[0], 0x19);
  // The frame number and the $A013 value are left out of the match, and a ready-switch line may
  // stand before it.
  EXPECT_NE(err.find(std::string("cursor-blip id=00 pan=80 (C1/") + k.routine + ") pass=x "), std::string::npos)
      << err;
}

// Rows with several inputs set fix the order of precedence, and it differs by state: with a and b
// both set, the target cursor takes b's routine, 1602, but the tech window takes a's, 1350. In the
// command list c and d blip only when $A6DE is at least 2. Row names become part of the test
// names, so they must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    States, ReadySwitchBlip,
    testing::Values(
        // The target cursor is up: it comes before either window.
        BlipCase{"TargetF1", 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, "15EE"},
        BlipCase{"TargetF2", 2, 0, 0, 0, 0, 1, 1, 0, 0, 0, "1574"},
        BlipCase{"TargetBBeforeA", 1, 0, 0, 0, 0, 0, 1, 1, 0, 0, "1602"},
        BlipCase{"TargetD", 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, "1602"},
        BlipCase{"TargetC", 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, "1611"},
        BlipCase{"TargetNone", 1, 0, 0, 3, 0, 0, 0, 0, 0, 0, nullptr},
        // The tech window comes before the item window.
        BlipCase{"TechF1", 0, 1, 1, 0, 1, 0, 0, 0, 0, 0, "1334"},
        BlipCase{"TechF2", 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, "1340"},
        BlipCase{"TechABeforeB", 0, 1, 1, 0, 0, 0, 1, 1, 0, 0, "1350"},
        BlipCase{"TechC", 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, "1350"},
        BlipCase{"TechD", 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, "1360"},
        BlipCase{"TechNone", 0, 1, 0, 3, 0, 0, 0, 0, 0, 0, nullptr},
        BlipCase{"ItemF1", 0, 0, 1, 0, 1, 1, 0, 0, 0, 0, "1443"},
        BlipCase{"ItemF2", 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, "144F"},
        BlipCase{"ItemA", 0, 0, 1, 0, 0, 0, 1, 1, 1, 1, "145F"},
        BlipCase{"ItemB", 0, 0, 1, 0, 0, 0, 0, 1, 1, 1, "146F"},
        BlipCase{"ItemC", 0, 0, 1, 0, 0, 0, 0, 0, 1, 1, "147B"},
        BlipCase{"ItemD", 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, "1487"},
        BlipCase{"ItemNone", 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, nullptr},
        // The command list does not read f2.
        BlipCase{"ListF1", 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, "11D8"},
        BlipCase{"ListF2Only", 0, 0, 0, 3, 0, 1, 0, 0, 0, 0, nullptr},
        BlipCase{"ListA", 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, "11B7"},
        BlipCase{"ListB", 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, "11C3"},
        BlipCase{"ListCWithTwoReady", 0, 0, 0, 2, 0, 0, 0, 0, 1, 1, "11E7"},
        BlipCase{"ListDWithThreeReady", 0, 0, 0, 3, 0, 0, 0, 0, 0, 1, "121E"},
        BlipCase{"ListCWithOneReady", 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, nullptr},
        BlipCase{"ListDWithNoneReady", 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, nullptr}),
    [](const testing::TestParamInfo<BlipCase>& i) { return std::string(i.param.name); });

// The check on $A6DE prints its own line, with routine 11E1, before the blip it may lead to. One
// ready gives blip=0 and no post line; two give blip=1 and then the line for 121E.
TEST(ReadySwitchBlip, TheSwitchCheckIsTracedWithItsOutcome) {
  QvTestEnv env("QV_BATTLE_TRACE", "1");
  QvBattleOpsRecorder rec(0);
  QvBattleFrameRig rig;
  rig.ctx->frame = 77;
  rig.Set(0xA6DE, 1);
  testing::internal::CaptureStderr();
  QvBattleReadySwitchBlip(rig.ctx.get(), 0, 0, 0, 0, 1, 0, "menu");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "battlesfx f77 ready-switch A6DE=1 blip=0 pass=menu (C1/11E1)\n");
  rig.Set(0xA6DE, 2);
  testing::internal::CaptureStderr();
  QvBattleReadySwitchBlip(rig.ctx.get(), 0, 0, 0, 0, 0, 1, "menu");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "battlesfx f77 ready-switch A6DE=2 blip=1 pass=menu (C1/11E1)\n"
            "battlesfx f77 cursor-blip id=00 pan=80 (C1/121E) pass=menu A013=0\n");
  // Other rows print no switch line.
  testing::internal::CaptureStderr();
  // Input f1 is settled without the check, so no ready-switch line appears even though $A6DE is
  // still 2.
  QvBattleReadySwitchBlip(rig.ctx.get(), 1, 0, 0, 0, 0, 0, "menu");
  EXPECT_EQ(testing::internal::GetCapturedStderr().find("ready-switch"), std::string::npos);
}

}  // namespace
