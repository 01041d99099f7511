/*
 * Steps a battle frame by frame through a rig and checks what each frame leaves in the context and
 * in the battle's work memory. Most cases bring a fresh rig to a known frame with Init and StepTo,
 * write the bytes that make up a condition, step on and compare event name, end kind and counters.
 * The context names only the latest event, so cases look at it right after the step that should
 * raise it. Cases that depend on ROM data load a synthetic image first. Others call one pass
 * directly, such as the seat clear, the countdowns or the teardown.
 */
#include "battle/battle_frame.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "battle/battle_module.h"
#include "battle/battle_trace.h"
#include "battle/battle_wram.h"
#include "battle/screen_bits.h"
#include "battle/death_effects.h"
#include "data/rom_image.h"
#include "support/asc_script_rom.h"
#include "support/battle_frame_rig.h"
#include "support/effect_program_rom.h"
#include "support/battle_ops_recorder.h"
#include "support/synthetic_rom.h"
#include "support/temp_files.h"

namespace {

// The search resumes one character after each hit, so overlapping matches count as well: "aa" is
// found twice in "aaa".
int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
  return n;
}

// Every party seat down ($1D bit 7 of its record).
void PartyFalls(QvBattleFrameRig& rig) {
  // Bytes +3 and +4 form one 16-bit word, the one other cases read back with QvBattleRd16, so both
  // have to be zeroed along with setting the down bit.
  for (int s = 0; s < 3; s++) {
    rig.Set(QvBattleCmbOffset(s) + 0x1D, 0x80);
    rig.Set(QvBattleCmbOffset(s) + 0x03, 0);
    rig.Set(QvBattleCmbOffset(s) + 0x04, 0);
  }
}

// No enemy slot in the formation.
void EnemiesGone(QvBattleFrameRig& rig) {
  // Slot k belongs to combatant 3 + k, so the eight slots cover combatants 3 to 10. 0xFF marks a
  // slot as empty.
  for (uint32_t k = 0; k < 8; k++) {
    rig.Set(0xAF02 + k, 0xFF);
    rig.Set(QvBattleCmbOffset(int(3 + k)) + 0x03, 0);  // the down check fells them
    rig.Set(QvBattleCmbOffset(int(3 + k)) + 0x04, 0);
  }
}

TEST(FrameEnd, CapAndRequestInTheSameFramePrintOnceAndExitOnce) {
  QvBattleFrameRig rig;
  rig.Init();
  rig.ctx->frameCap = 10;
  // Stops one frame short of the cap, so the single step below is frame 10, where the cap and the
  // request passed to Step meet.
  rig.StepTo(9);
  // Taken after frame 9, so the check for events + 1 counts only what frame 10 raises; leaving
  // twice would give events + 2.
  const int32_t events = rig.ctx->eventCount;
  testing::internal::CaptureStderr();
  const int32_t done = rig.Step(1);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(done, 1);
  EXPECT_EQ(Count(err, "[battle] frame cap (10) reached with no resolution -- forcing C1/8357 exit\n"), 1);
  EXPECT_EQ(rig.ctx->eventCount, events + 1);
  EXPECT_STREQ(rig.ctx->eventName, "end-debug");
  EXPECT_EQ(rig.ctx->moduleTailRan, 1);
}

// This case sets no cap, so the argument 1 given to Step is what ends the battle on frame 10.
TEST(FrameEnd, RequestAloneEndsWithoutTheCapMessage) {
  QvBattleFrameRig rig;
  rig.Init();
  // The endings checked here leave 0 or 1 as the result, so a 9 that nobody overwrote cannot pass
  // for either of them.
  rig.Set(0x101EC, 9);
  rig.StepTo(9);
  testing::internal::CaptureStderr();
  EXPECT_EQ(rig.Step(1), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr().find("frame cap"), std::string::npos);
  EXPECT_EQ(rig.ctx->endKind, kQvBattleEndUnresolved);
  EXPECT_EQ(rig.Result(), 0);
  // An unresolved end fells the whole enemy side: combatants 3 to 10 each keep only bit 7 in $1D
  // and a zero word at +3.
  for (int32_t c = 3; c <= 10; c++) {
    EXPECT_EQ(rig.Get(QvBattleCmbOffset(c) + 0x1D), 0x80) << c;
    EXPECT_EQ(QvBattleRd16(rig.w, QvBattleCmbOffset(c) + 3), 0) << c;
  }
}

// A negative debugEnd means no debug end, while 0 is already due on the first frame. For cap, both
// 0 and a negative number mean no cap.
struct EndFrameCase {
  int32_t debugEnd, cap, endsAt;  // endsAt 0: still running at frame 300
};

class DebugEnd : public testing::TestWithParam<EndFrameCase> {};

TEST_P(DebugEnd, AnUnresolvedBattleEndsAtItsFrame) {
  QvBattleFrameRig rig;
  rig.Init();
  rig.ctx->debugEndFrame = GetParam().debugEnd;
  rig.ctx->frameCap = GetParam().cap;
  // Captured only to keep the cap message out of the test output; the text is dropped unread.
  testing::internal::CaptureStderr();
  // Stepping stops with the battle, so ctx->frame still names the ending frame when 300 was not
  // reached.
  const int32_t done = rig.StepTo(300);
  testing::internal::GetCapturedStderr();
  if (GetParam().endsAt) {
    EXPECT_EQ(done, 1);
    EXPECT_EQ(rig.ctx->frame, GetParam().endsAt);
    EXPECT_EQ(rig.ctx->endKind, kQvBattleEndUnresolved);
  } else {
    EXPECT_EQ(done, 0);
    EXPECT_EQ(rig.ctx->frame, 300);
  }
}

// With both limits set, the earlier one decides: {200, 150, 150} ends through the cap 50 frames
// before the debug end. {0, 0, 1} ends on frame 1, since no step runs as frame 0.
INSTANTIATE_TEST_SUITE_P(Cases, DebugEnd,
                         testing::Values(EndFrameCase{5, 0, 5}, EndFrameCase{0, 0, 1}, EndFrameCase{-1, 0, 0},
                                         EndFrameCase{-1, -3, 0}, EndFrameCase{-1, 140, 140},
                                         EndFrameCase{200, 150, 150}));

// Both sides are felled before the same step, so neither check gets a head start. victoryFrames
// staying 0 shows that the victory path was not entered at all, not merely overruled later.
TEST(FrameOutcome, DefeatWinsWhenBothSidesFallInTheSameFrame) {
  QvBattleFrameRig rig;
  rig.Init();
  rig.StepTo(rig.AfterSettle());
  PartyFalls(rig);
  EnemiesGone(rig);
  rig.Set(0x101EC, 9);
  // Up to four steps are allowed for the down checks to notice. The loop leaves on the first frame
  // with defeatFrames set, while "defeat" is still the latest event. Each step returns 0, because
  // an outcome does not end the battle in its own frame.
  for (int i = 0; i < 4 && !rig.ctx->defeatFrames; i++) EXPECT_EQ(rig.Step(), 0);
  EXPECT_STREQ(rig.ctx->eventName, "defeat");
  EXPECT_EQ(rig.ctx->endKind, kQvBattleEndDefeat);
  EXPECT_EQ(rig.Result(), 1);
  EXPECT_EQ(rig.ctx->victoryFrames, 0);
  EXPECT_EQ(rig.Get(0xA10E), 1);
}

TEST(FrameOutcome, VictoryFrameReturnsZeroAndStartsTheResults) {
  QvBattleFrameRig rig;
  rig.Init();
  rig.StepTo(rig.AfterSettle());
  EnemiesGone(rig);
  rig.Set(0x101EC, 9);
  // 0x85 is bit 7 together with bits 2 and 0. Finding 0x80 afterwards shows that the low bits went
  // and the down bit stayed.
  rig.Set(QvBattleCmbOffset(1) + 0x1D, 0x85);
  rig.Set(QvBattleCmbOffset(1) + 0x03, 0);  // fallen: the down check keeps bit 7
  for (int i = 0; i < 4 && !rig.ctx->victoryFrames; i++) EXPECT_EQ(rig.Step(), 0);
  EXPECT_STREQ(rig.ctx->eventName, "victory");
  EXPECT_EQ(rig.ctx->endKind, kQvBattleEndVictory);
  EXPECT_EQ(rig.Result(), 0);
  EXPECT_EQ(rig.ctx->victoryFrames, 1);
  EXPECT_EQ(rig.Get(0xA5A9), 0xFF);
  EXPECT_EQ(rig.Get(QvBattleCmbOffset(1) + 0x1D), 0x80);  // the seat clear keeps bit 7 only
  EXPECT_EQ(rig.ctx->actor, -1);
  // The end teardown follows over the next frames, once.
  for (int i = 0; i < 6; i++) EXPECT_EQ(rig.Step(), 0);
  // Six steps run on past the victory frame, so this also covers the frames after the teardown:
  // tornDown does not climb above 1.
  EXPECT_EQ(rig.ctx->tornDown, 1);
  EXPECT_EQ(rig.Get(0x95D5), 0xFF);
}

// The run-off's ROM: its run-away sound id, its effect's programs and, with
// scriptSteps of 0 or more, its animation script: the party tech script of
// selector 0 ($9877 as the rig leaves it), one track of that many one-frame
// steps and then its end-action op.
constexpr int32_t kNoScript = -1;
// Holds the ROM image for the life of one test. The destructor's body runs before the member dir
// is destroyed, so the loader is reset while the directory still exists. The cases declare it
// ahead of their rig, which makes the rig go first at the end of the scope.
struct FleeRom {
  QvTestDir dir;
  explicit FleeRom(uint8_t id, int32_t scriptSteps = 30) {
    QvTestRom rom = QvTestRomMake();
    QvTestRomPut8(rom, 0x11EEA1, id);
    // The run-off's effect names program 0 for both slots (a zeroed header):
    // a divider of 1, then its end.
    QvTestBfxProgram(rom, 0, 0x0000, 1, {0xFF});
    // kNoScript is negative and leaves the image without any script. A count of 0 would still
    // build one, consisting of the end-action op alone.
    if (scriptSteps >= 0) {
      QvTestAscOpSet(rom);
      const uint16_t starts[] = {0x9010};
      QvTestAscScript(rom, kQvTestAscPartyTechs, 0, kQvTestAscPartyBank, 0x9000, 0x8000, 0, starts);
      std::vector<uint8_t> ops;
      // Each step takes two bytes, the op and a 0, so 30 steps and the closing op make 61 bytes.
      // They are stored where starts[0] points within the bank.
      for (int32_t i = 0; i < scriptSteps; i++) ops.insert(ops.end(), {kQvTestOpStep, 0});
      ops.push_back(kQvTestOpActionEnd);
      QvTestRomPutBlock(rom, kQvTestAscPartyBank + 0x9010, ops);
    }
    // The reset comes before the load, so an image from an earlier test does not stand in for this
    // one.
    QvRomTestReset();
    QvTestRomTrust(rom);
    QvRomLoad(QvTestWriteFile(dir.File("flee.sfc"), rom).c_str());
  }
  ~FleeRom() { QvRomTestReset(); }
};

TEST(FrameFlee, TriggerFiresOnceAndPostsTheRomsRunAwaySound) {
  FleeRom rom(0x4C);
  QvBattleOpsRecorder rec(0);
  QvBattleFrameRig rig;
  rig.Init();
  rig.StepTo(rig.AfterSettle());
  // The flee cases that do not hold the buttons write $99CD directly, which spares them the 120
  // frames of holding.
  rig.Set(0x99CD, 1);
  rig.Set(0x101EC, 9);
  // A nonzero marker: the check for 0 below shows that the trigger clears this byte.
  rig.Set(0xB400, 0x55);
  for (int i = 0; i < 4 && !rig.ctx->fleeTriggered; i++) EXPECT_EQ(rig.Step(), 0);
  // The loop also ends after four steps without a trigger. The assertion then stops the test,
  // since the checks below would describe a flight that never began.
  ASSERT_EQ(rig.ctx->fleeTriggered, 1);
  EXPECT_STREQ(rig.ctx->eventName, "ranaway-post");
  EXPECT_EQ(rig.ctx->exitState, 1);
  EXPECT_EQ(rig.Result(), 0);
  EXPECT_EQ(rig.Get(0x020D), 0x11);
  EXPECT_EQ(rig.Get(0x020E), 0xEF);
  EXPECT_EQ(rig.Get(0x020F), 0xCE);
  EXPECT_EQ(rig.Get(0x0211), 0xB4);
  EXPECT_EQ(rig.Get(0xB400), 0);
  for (int32_t c = 3; c <= 10; c++) EXPECT_EQ(rig.Get(QvBattleCmbOffset(c) + 0x1D), 0x80);
  EXPECT_EQ(rec.Count(0x18, 0x4C), 1);
  // The conditions hold again once the exit is out of the way: no second run.
  rig.ctx->exitState = 0;
  // The trigger marked the enemies as down and set exitState. Both are undone here, so that
  // neither can be the reason why no second run starts; what remains is the mark that the flight
  // was already triggered.
  for (uint32_t c = 3; c <= 10; c++) rig.Set(QvBattleCmbOffset(int32_t(c)) + 0x1D, 0);
  const int32_t events = rig.ctx->eventCount;
  for (int i = 0; i < 8; i++) rig.Step();
  EXPECT_EQ(rec.Count(0x18, 0x4C), 1);
  EXPECT_EQ(rig.ctx->exitState, 0);
  EXPECT_EQ(rig.ctx->eventCount, events);
}

// The run-off's bare action closes (here with no script to wait for: two
// frames after its lead); the exit then ends the battle as a flight, and a
// ROM holding 0xFF for the run-away sound posts no sound command 0x18.
TEST(FrameFlee, NoSoundWhenTheRomHoldsFFAndTheExitEndsTheBattle) {
  FleeRom rom(0xFF, kNoScript);
  QvBattleOpsRecorder rec(0);
  QvBattleFrameRig rig;
  rig.Init();
  rig.StepTo(rig.AfterSettle());
  rig.Set(0x99CD, 1);
  int32_t done = 0;
  // The run-off, its results' end, the hand-off and the exit: a few hundred frames.
  for (int i = 0; i < 600 && !done; i++) done = rig.Step();
  EXPECT_EQ(done, 1);
  EXPECT_EQ(rec.Count(0x18, 0xFF), 0);
  EXPECT_EQ(rig.ctx->endKind, kQvBattleEndFlight);
}

// The frame of the first event of that name from the frame rig's first
// step on, -1 when none came before the battle ended or limit frames ran.
struct FleeRun {
  int32_t done = 0, openFrame = -1, endFrame = -1, thresholdFrame = -1;
};
// An unchanged eventCount means that eventName still holds an old event, so such frames are
// skipped. Only the last event of a frame can be seen, because the context keeps just one. The
// tests for a negative field make the first occurrence win when a name comes up again.
FleeRun RunFlee(QvBattleFrameRig& rig, int32_t limit) {
  FleeRun r;
  int32_t events = rig.ctx->eventCount;
  for (int i = 0; i < limit && !r.done; i++) {
    // Stored before the skip below, so the loop also stops when the final step raises no event.
    r.done = rig.Step();
    if (rig.ctx->eventCount == events) continue;
    events = rig.ctx->eventCount;
    const std::string name = rig.ctx->eventName;
    if (name == "run-off-open" && r.openFrame < 0) r.openFrame = rig.ctx->eventFrame;
    if (name == "run-off-end" && r.endFrame < 0) r.endFrame = rig.ctx->eventFrame;
    if (name == "threshold" && r.thresholdFrame < 0) r.thresholdFrame = rig.ctx->eventFrame;
  }
  return r;
}

// The bare run-off arms its tech's script at its lead (21 frames) like any
// tech: a script of 30 steps closes the action only after its end-action
// op; without a script the action closes two frames after the lead.
TEST(FrameFlee, TheRunOffsScriptTimesItsAction) {
  // The lower bound is the lead plus one frame per script step: 21 + 30 = 51, with 8 frames of
  // slack up to 59. Without a script, the range is 21 to 25. The two ranges do not overlap, so an
  // ignored script fails the first row.
  const struct {
    int32_t steps;
    int32_t least, most;  // run-off-end - run-off-open
  } cases[] = {{30, 21 + 30, 21 + 30 + 8}, {kNoScript, 21, 21 + 4}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.steps);
    // Built anew for each row. Its destructor runs at the end of the loop body, so the 30-step
    // script is gone before the row without one.
    FleeRom rom(0xFF, k.steps);
    QvBattleFrameRig rig;
    rig.Init();
    rig.StepTo(rig.AfterSettle());
    rig.Set(0x99CD, 1);
    const FleeRun r = RunFlee(rig, 800);
    EXPECT_EQ(r.done, 1);
    // A missing event would leave -1, and the difference of the two frames would mean nothing.
    ASSERT_GE(r.openFrame, 0);
    ASSERT_GE(r.endFrame, 0);
    EXPECT_GE(r.endFrame - r.openFrame, k.least);
    EXPECT_LE(r.endFrame - r.openFrame, k.most);
    EXPECT_EQ(rig.ctx->endKind, kQvBattleEndFlight);
  }
}

// End to end: L and R injected through QV_HOLDBTN from battle frame 200 on
// reach the flee threshold 120 frames later, and the battle is fled.
TEST(FrameFlee, HoldingLAndRFor120FramesFlees) {
  FleeRom rom(0xFF);
  // The variable is set before the reset, so the injection starts from the new value. The same
  // pair after the run, unset and then reset, keeps later cases from inheriting held buttons.
  setenv("QV_HOLDBTN", "30@200:400", 1);
  QvBattleHoldBtnTestReset();
  QvBattleFrameRig rig;
  rig.Init();
  const FleeRun r = RunFlee(rig, 1200);
  unsetenv("QV_HOLDBTN");
  QvBattleHoldBtnTestReset();
  EXPECT_EQ(r.done, 1);
  // The hold begins on frame 200 and has to last 120 frames, so the threshold event is due on
  // frame 320 exactly. The run-off may open only after it.
  EXPECT_EQ(r.thresholdFrame, 200 + 120);
  EXPECT_GT(r.openFrame, r.thresholdFrame);
  EXPECT_EQ(rig.ctx->endKind, kQvBattleEndFlight);
  EXPECT_EQ(rig.Result(), 0);
}

// The same start as the trigger case, with bit 5 of $2989 added. That case allows the trigger four
// frames; eight pass here, so a flag still at 0 means the flight is held back, not late.
TEST(FrameFlee, HeldWhileTheFieldForbidsTheFlight) {
  QvBattleFrameRig rig;
  rig.Init();
  rig.StepTo(rig.AfterSettle());
  rig.Set(0x99CD, 1);
  rig.Set(0x2989, 0x20);
  rig.StepTo(rig.ctx->frame + 8);
  EXPECT_EQ(rig.ctx->fleeTriggered, 0);
}

TEST(FrameWait, LiveTickAdvancesTheGameCounterOnlyOnEvenTicks) {
  QvBattleFrameRig rig;
  rig.Init();
  const int32_t s = QvBattleSettleFrame(rig.ctx.get());
  rig.StepTo(s);
  EXPECT_EQ(rig.ctx->liveTick, -1);  // the start-up's value: the first tick is even
  // Starting from 0 instead of -1 makes the next tick 1, so the odd half is seen first.
  rig.ctx->liveTick = 0;
  const uint8_t loops = rig.Get(0x0027);
  // A leftover that the odd tick has to clear. The even tick then leaves 1, not 0x11, which shows
  // that the counter is cleared before it advances.
  rig.Set(0x00E5, 0x10);
  rig.Step();  // tick 1: odd
  EXPECT_EQ(rig.ctx->liveTick, 1);
  EXPECT_EQ(rig.Get(0x00E5), 0);
  rig.Step();  // tick 2: even
  EXPECT_EQ(rig.ctx->liveTick, 2);
  EXPECT_EQ(rig.Get(0x00E5), 1);
  EXPECT_EQ(rig.ctx->frameAdvanced, 0);  // the step consumed it
  // The subtraction is done in int, so the cast brings it back to one byte: a loop counter that
  // wraps from 0xFF to 0 still gives 1, not -255.
  EXPECT_EQ(uint8_t(rig.Get(0x0027) - loops), 1);
  rig.Step();
  EXPECT_EQ(rig.Get(0x00E5), 0);
  rig.Step();
  EXPECT_EQ(rig.Get(0x00E5), 1);
  EXPECT_EQ(uint8_t(rig.Get(0x0027) - loops), 2);
}

// A running enemy message makes the battle busy. The step still counts the message down from 5 to
// 4, but the tick stays at its starting -1.
TEST(FrameWait, BusyBattleHoldsTheTick) {
  QvBattleFrameRig rig;
  rig.Init();
  rig.StepTo(QvBattleSettleFrame(rig.ctx.get()));
  rig.ctx->enemyMsgTimer[2] = 5;
  rig.Step();
  EXPECT_EQ(rig.ctx->liveTick, -1);
  EXPECT_EQ(rig.ctx->enemyMsgTimer[2], 4);
}

TEST(FrameWait, EnemyMessageEndMarksItsFrameAndStepsTheLoop) {
  QvBattleFrameRig rig;
  rig.Init();
  rig.StepTo(QvBattleSettleFrame(rig.ctx.get()));
  // A timer of 1 runs out within the next step, so the end of the message falls on a known frame.
  rig.ctx->enemyMsgTimer[1] = 1;
  const uint8_t loops = rig.Get(0x0027);
  rig.Step();
  EXPECT_EQ(rig.ctx->enemyMsgEndFrame, rig.ctx->frame);
  EXPECT_STREQ(rig.ctx->eventName, "enemy-message-e");  // names are kept to 15 characters
  EXPECT_EQ(uint8_t(rig.Get(0x0027) - loops), 1);
  EXPECT_EQ(rig.ctx->liveTick, 0);  // the message's own frame does not tick
}

TEST(FrameWait, SettleFrameStartsTheGaugesAndStepsTheLoopOnce) {
  QvBattleFrameRig rig;
  rig.Init();
  const int32_t s = QvBattleSettleFrame(rig.ctx.get());
  // Stops one frame early, so that the single step below is the settle frame itself.
  rig.StepTo(s - 1);
  const uint8_t loops = rig.Get(0x0027);
  rig.Step();
  EXPECT_EQ(uint8_t(rig.Get(0x0027) - loops), 1);
  EXPECT_EQ(rig.ctx->liveTick, -1);
}

TEST(FrameWait, FelledEnemiesAreBookedOnceEach) {
  QvBattleFrameRig rig;
  rig.Init();
  rig.StepTo(QvBattleSettleFrame(rig.ctx.get()));
  qvBattleFelled[4] = 1;
  qvBattleFelled[1] = 1;  // a seat is never booked here
  rig.Step();
  EXPECT_EQ(qvBattleFelled[4], 0);
  EXPECT_EQ(qvBattleFelled[1], 1);
  // The array is global and outlives the rig. The step leaves the seat's mark standing, so the
  // test has to clear it, or a later case would begin with seat 1 marked.
  qvBattleFelled[1] = 0;
}

TEST(FrameLive, StatusActionOpensAsTheLiveActionAtItsFrame) {
  QvBattleFrameRig rig;
  rig.Init();
  rig.StepTo(rig.AfterSettle());
  // Two frames ahead: the first step must leave the action closed, and the second reaches the
  // frame and opens it. Opening puts -1 back, so the same request cannot open twice.
  rig.ctx->statusOpenFrame = rig.ctx->frame + 2;
  rig.Set(0xAE91, 5);
  rig.Set(0xAE96, 0x40);  // the target mask: combatant 1
  rig.Set(0xAE93, 0x2A);
  rig.Step();
  EXPECT_EQ(rig.ctx->actionLive, 0);
  rig.Step();
  EXPECT_EQ(rig.ctx->statusOpenFrame, -1);
  EXPECT_EQ(rig.ctx->actionLive, 1);
  EXPECT_EQ(rig.ctx->actor, 5);
  EXPECT_EQ(rig.ctx->target, 1);
  EXPECT_EQ(rig.ctx->actionTechId, 0x2A);
  EXPECT_EQ(rig.ctx->actionSpan, 0x7FFF);
  EXPECT_EQ(rig.ctx->actionStart, rig.ctx->frame);
  EXPECT_EQ(rig.ctx->weaponSfxState, 2);
  EXPECT_STREQ(rig.ctx->eventName, "status-act-open");
}

// $A013 makes the frames live. The first step finds $993A clear and leaves the latch free, the
// next one clears $993A and sets the latch, and after that a new $993A is left alone until the
// action ends.
TEST(FrameLive, FrozenInputPassRunsOncePerLiveAction) {
  QvBattleFrameRig rig;
  rig.Init();
  rig.StepTo(rig.AfterSettle());
  rig.Set(0xA013, 1);
  rig.ctx->liveTick = 7;
  const uint8_t loops = rig.Get(0x0027);
  rig.Step();
  EXPECT_EQ(rig.ctx->liveTick, 7);  // a live frame leaves the tick alone
  rig.Set(0x993A, 1);
  rig.Step();
  EXPECT_EQ(rig.Get(0x993A), 0);
  EXPECT_EQ(rig.ctx->liveLatch, 1);
  rig.Set(0x993A, 1);
  rig.Step();
  EXPECT_EQ(rig.Get(0x993A), 1);  // not twice in one action
  EXPECT_EQ(rig.Get(0x0027), loops);
  // The action ends: the tick restarts and the loop steps once.
  rig.Set(0xA013, 0);
  rig.Step();
  EXPECT_EQ(rig.ctx->liveLatch, 0);
}

// Every byte starts at 0xFF, so each cleared bit shows. The clear covers $1E to $26 and stops
// short of $27, while byte +2 loses bit 0 alone.
TEST(FrameSeats, SeatClearKeepsOnlyTheDownBitAndTheLowBitsOfTheFlags) {
  QvBattleFrameRig rig;
  for (int32_t s = 0; s < 3; s++) {
    const uint32_t r = QvBattleCmbOffset(s);
    for (uint32_t i = 0x1D; i <= 0x27; i++) rig.Set(r + i, 0xFF);
    rig.Set(r + 0x02, 0xFF);
    rig.Set(0xAE51 + uint32_t(s), 3);
  }
  QvBattleSeatClear(rig.ctx.get());
  for (int32_t s = 0; s < 3; s++) {
    const uint32_t r = QvBattleCmbOffset(s);
    EXPECT_EQ(rig.Get(r + 0x1D), 0x80);
    for (uint32_t i = 0x1E; i <= 0x26; i++) EXPECT_EQ(rig.Get(r + i), 0) << i;
    EXPECT_EQ(rig.Get(r + 0x27), 0xFF);
    EXPECT_EQ(rig.Get(r + 0x02), 0xFE);
    EXPECT_EQ(rig.Get(0xAE51 + uint32_t(s)), 0);
  }
}

// The same call is made twice. While enemies stand, it must leave $9609 at 1, so the later drop
// can only come from the emptied side.
TEST(FrameSeats, TargetCursorDropsOnceNoEnemyStands) {
  QvBattleFrameRig rig;
  rig.Set(0x9609, 1);
  rig.Set(0x960E, 4);
  rig.Set(0x960D, 7);  // an enemy's cursor: a party area keeps its cursor
  QvBattleTargetEmptyCheck(rig.ctx.get());
  EXPECT_EQ(rig.Get(0x9609), 1);
  EnemiesGone(rig);
  QvBattleTargetEmptyCheck(rig.ctx.get());
  EXPECT_EQ(rig.Get(0x9609), 0);
  EXPECT_EQ(rig.Get(0x960E), 0);
  EXPECT_STREQ(rig.ctx->eventName, "target-empty");
}

// Object 2 uses index 2 in the byte arrays and 4 in the word arrays. Its x is 0x0100 + 0xFFF0, cut
// to 16 bits as 0x00F0, while the offset alone reads as -16. Its y is 0x20 + 3 = 0x23. palSelect
// joins 0x04 and 0x02 into 0x06.
TEST(FrameLatch, VideoLatchCopiesTheEffectObjectsWithTheirOffsets) {
  QvBattleFrameRig rig;
  rig.Set(0xA1D8 + 2, 1);
  rig.Set(0xA1B0 + 2, 1);
  rig.Set(0xA2C0 + 2, 0xC5);
  QvBattleWr16(rig.w, 0xA240 + 4, 0x0100);
  QvBattleWr16(rig.w, 0xA260 + 4, 0xFFF0);
  QvBattleWr16(rig.w, 0xA250 + 4, 0x0020);
  QvBattleWr16(rig.w, 0xA270 + 4, 0x0003);
  rig.Set(0xA1D8 + 3, 1);  // $A1B0 + 3 clear: not shown
  rig.Set(0xA013, 1);
  rig.Set(0xA5E3, 0x04);
  rig.Set(0x9F46, 0x02);
  QvBattleVideoLatchRefresh(rig.ctx.get());
  const QvBattleVideoLatch& l = rig.ctx->latch;
  EXPECT_EQ(l.fxObj[2].shown, 1);
  EXPECT_EQ(l.fxObj[3].shown, 0);
  EXPECT_EQ(l.fxObj[2].tile, 0x05);
  EXPECT_EQ(l.fxObj[2].x, 0x00F0);
  EXPECT_EQ(l.fxObj[2].y, 0x0023);
  EXPECT_EQ(l.fxObj[2].offX, -16);
  EXPECT_EQ(l.palSelect, 0x06);
  EXPECT_EQ(l.lineMode, 3);
}

}  // namespace

namespace {

TEST(FrameTrace, StartSoundAndExitPollLinesUnderTheTraceSwitch) {
  QvTestEnv env("QV_BATTLE_TRACE", "1");
  QvBattleOpsRecorder rec(1);
  // The recorder answers for the sound ports: the value put into port 1 comes back in the poll
  // line as $2141=3C.
  rec.ports[1] = 0x3C;
  QvBattleFrameRig rig;
  rig.Init();
  rig.StepTo(56);
  testing::internal::CaptureStderr();
  rig.Step();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("battlesfx f57 battle-start id=08 pan=80 (CD/04FD)\n"), std::string::npos) << err;
  testing::internal::CaptureStderr();
  EXPECT_EQ(QvBattleExitPoll(rig.ctx.get()), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "exitpoll f57 $2141=3C\n");
}

TEST(FrameTrace, EventLineNamesTheEventAndTheFlowState) {
  QvTestEnv env("QV_BATTLE_TRACE", "1");
  QvBattleFrameRig rig;
  rig.ctx->frame = 12;
  rig.Set(0x95D5, 0xFF);
  rig.Set(0x2981, 0x80);  // seat 1 absent
  QvBattleWr16(rig.w, 0x5E30, 321);
  testing::internal::CaptureStderr();
  QvBattleTrace(rig.ctx.get(), "victory");
  const std::string err = testing::internal::GetCapturedStderr();
  // rfind with position 0 can match only at the very start, so this tests the beginning of the
  // line without searching the rest.
  EXPECT_EQ(err.rfind("battletrace f12 victory       cur=-1 A013=0 ", 0), 0u) << err;
  // The word written to $5E30 appears as the first seat's value, the absent seat prints -1, and
  // the untouched third seat prints 0.
  EXPECT_NE(err.find(" tavinHP=321 ysoltHP=-1 bruxHP=0 "), std::string::npos) << err;
  EXPECT_EQ(err.back(), '\n');
}

// The anchor equals the cut form of "enemy-message-end". That event is stored under the same 15
// characters and yet gives no hit, so the comparison uses the name as passed. Both calls count as
// events.
TEST(FrameTrace, EventsAreCutTo15AndTheAnchorCountsOnlyWholeNames) {
  QvBattleFrameRig rig;
  snprintf(rig.ctx->shotAnchorName, sizeof rig.ctx->shotAnchorName, "%s", "enemy-message-e");
  rig.ctx->shotAnchorFrame = -1;
  rig.ctx->frame = 40;
  QvBattleTrace(rig.ctx.get(), "enemy-message-end");
  EXPECT_STREQ(rig.ctx->eventName, "enemy-message-e");
  EXPECT_EQ(rig.ctx->shotAnchorHits, 0);
  QvBattleTrace(rig.ctx.get(), "enemy-message-e");
  EXPECT_EQ(rig.ctx->shotAnchorHits, 1);
  EXPECT_EQ(rig.ctx->shotAnchorFrame, 40);
  EXPECT_EQ(rig.ctx->eventCount, 2);
  EXPECT_EQ(rig.ctx->eventFrame, 40);
}

}  // namespace

namespace {

// make changes a single field of an idle context. A lambda without captures converts to this plain
// function pointer.
struct BusyCase {
  const char* name;
  void (*make)(QvBattleContext*);
};

class Busy : public testing::TestWithParam<BusyCase> {};

TEST_P(Busy, EachPendingStepKeepsTheBattleBusy) {
  QvBattleFrameRig rig;
  rig.Init();
  // Proves that the context is idle after Init, so the 1 below can only come from the one field
  // the case sets.
  ASSERT_EQ(QvBattleBusy(rig.ctx.get()), 0);
  GetParam().make(rig.ctx.get());
  EXPECT_EQ(QvBattleBusy(rig.ctx.get()), 1);
}

// statusOpenFrame, cmdMsgStep and counterSlot are pending even at 0, so zeroing them does not make
// the battle idle. The last argument turns the case names into test names, which Google Test
// restricts to letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, Busy,
    testing::Values(BusyCase{"dispatch", [](QvBattleContext* c) { c->dispatchWait = 1; }},
                    BusyCase{"approach", [](QvBattleContext* c) { c->enemyApproach[7] = 2; }},
                    BusyCase{"message", [](QvBattleContext* c) { c->enemyMsgTimer[0] = 1; }},
                    BusyCase{"status", [](QvBattleContext* c) { c->statusOpenFrame = 0; }},
                    BusyCase{"lifeline", [](QvBattleContext* c) { c->lifelineSeat = 2; }},
                    BusyCase{"cmdMsg", [](QvBattleContext* c) { c->cmdMsgStep = 0; }},
                    BusyCase{"counter", [](QvBattleContext* c) { c->counterSlot = 0; }}),
    [](const testing::TestParamInfo<BusyCase>& i) { return std::string(i.param.name); });

// The first pass goes from 2 to 1 and clears $00E5 without touching schedDelay. The second goes
// from 1 to 0 and runs the scheduler, which empties the queue.
TEST(Countdowns, DispatchWaitClearsTheCounterAtTwoAndSchedulesAtOne) {
  QvBattleFrameRig rig;
  rig.Init();
  rig.ctx->dispatchWait = 2;
  rig.ctx->schedDelay = 9;
  rig.Set(0x00E5, 5);
  QvBattleTurnCountdowns(rig.ctx.get());
  EXPECT_EQ(rig.ctx->dispatchWait, 1);
  EXPECT_EQ(rig.Get(0x00E5), 0);
  EXPECT_EQ(rig.ctx->schedDelay, 9);
  rig.ctx->scanResume = 1;
  // A void command waits: the scheduler pops it at once, the delay cleared.
  rig.ctx->cmdQueueCount = 1;
  const int32_t entry[6] = {0, -1, 0, 0, -1, 1};
  for (int32_t i = 0; i < 6; i++) rig.ctx->cmdQueue[0][i] = entry[i];
  QvBattleTurnCountdowns(rig.ctx.get());
  EXPECT_EQ(rig.ctx->dispatchWait, 0);
  EXPECT_EQ(rig.ctx->cmdQueueCount, 0);
  EXPECT_EQ(rig.ctx->scanResume, 0);
}

// Each pass has just one of the two blockers set, so each must hold the wait by itself; an
// unblocked pass would count it down from 3.
TEST(Countdowns, DispatchWaitHoldsWhileAnActionOrACounterRuns) {
  QvBattleFrameRig rig;
  rig.Init();
  rig.ctx->dispatchWait = 3;
  rig.ctx->actionLive = 1;
  QvBattleTurnCountdowns(rig.ctx.get());
  rig.ctx->actionLive = 0;
  rig.ctx->counterSlot = 2;
  QvBattleTurnCountdowns(rig.ctx.get());
  EXPECT_EQ(rig.ctx->dispatchWait, 3);
}

TEST(Countdowns, GivenUpEnemyTurnResetsItsSlot) {
  QvBattleFrameRig rig;
  rig.Init();
  rig.ctx->enemyMsgTimer[2] = 1;
  rig.ctx->enemyMsgThen[2] = 1;
  // Enemy slot 2 is combatant 3 + 2 = 5, and the field holds that number plus one, so 0 is free to
  // mean that nothing is deferred.
  rig.ctx->scanDeferred = 3 + 2 + 1;
  rig.Set(0xAD8E, 0x44);
  // A reaction holds the enemies' think, whose idle pass would reset $AECC.
  rig.ctx->counterState[7] = 1;
  QvBattleTurnCountdowns(rig.ctx.get());
  EXPECT_EQ(rig.ctx->enemyMsgThen[2], 0);
  EXPECT_EQ(rig.ctx->scanDeferred, 0);
  EXPECT_EQ(rig.Get(0xAECC), 0x44);
  EXPECT_EQ(rig.Get(0x5E0A + 5), 4);
  EXPECT_EQ(rig.Get(0xB242 + 2), 0xFF);
}

// The first pass goes from 3 to 2 and begins the pending header, the second clears $00E5 on
// reaching 1, and the third arrives at 0. The fourth checks that the count stays there and does
// not run below zero.
TEST(Countdowns, ApproachCountsDownAndArrives) {
  QvBattleFrameRig rig;
  rig.Init();
  rig.ctx->enemyApproach[0] = 3;
  rig.ctx->enemyPendingHeader = 1;
  rig.ctx->enemyPendingActor = 3;
  QvBattleTurnCountdowns(rig.ctx.get());
  EXPECT_EQ(rig.ctx->enemyApproach[0], 2);
  EXPECT_EQ(rig.ctx->enemyPendingBegun, 1);
  rig.Set(0x00E5, 7);
  QvBattleTurnCountdowns(rig.ctx.get());
  EXPECT_EQ(rig.Get(0x00E5), 0);
  QvBattleTurnCountdowns(rig.ctx.get());
  EXPECT_EQ(rig.ctx->enemyApproach[0], 0);
  QvBattleTurnCountdowns(rig.ctx.get());
  EXPECT_EQ(rig.ctx->enemyApproach[0], 0);
}

// Calls the teardown directly with chosen victoryFrames: 2 and 3 only set $00A1 to 1 and 2, and 4
// does the teardown. The event count is taken before all three calls, so exactly one event may
// come from them together.
TEST(Teardown, SeatsLeaveTheReadyStateThenTheTeardownRunsOnce) {
  QvBattleFrameRig rig;
  rig.Init();
  const int32_t events = rig.ctx->eventCount;
  for (int32_t v = 2; v <= 3; v++) {
    rig.ctx->victoryFrames = v;
    QvBattleEndTeardown(rig.ctx.get());
    EXPECT_EQ(rig.Get(0x00A1), v - 1);
    EXPECT_EQ(rig.ctx->tornDown, 0);
  }
  rig.ctx->victoryFrames = 4;
  QvBattleEndTeardown(rig.ctx.get());
  EXPECT_EQ(rig.ctx->tornDown, 1);
  EXPECT_EQ(rig.Get(0x95D5), 0xFF);
  EXPECT_EQ(rig.ctx->eventCount, events + 1);
  EXPECT_STREQ(rig.ctx->eventName, "end-teardown");
}

}  // namespace
