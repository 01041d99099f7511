/*
 * Checks how a finished battle effect is taken off the screen over several frames. Entering a
 * teardown starts its step counter, and each step call does one frame's work and returns 0 on the
 * last one. The vblank routine starts a teardown when the battle is quiet enough and then steps
 * it, while another entry point starts one after a counterattack. In the vblank phase the work is
 * recorded in a shared request record instead of being done at once, so the fixture clears that
 * record before and after each test.
 */
#include <gtest/gtest.h>

#include <string>

#include "battle/battle_frame.h"
#include "battle/battle_trace.h"
#include "battle/battle_vblank.h"
#include "battle/context_none.h"
#include "support/battle_frame_rig.h"
#include "support/temp_files.h"

namespace {

// An effect left on screen in a quiet battle.
struct TeardownRig {
  QvBattleFrameRig rig;
  QvBattleContext* ctx = rig.ctx.get();
  TeardownRig() {
    QvBattleNoneValues(ctx);  // no counterattack slot, no dissolve: nothing keeps the effect
    ctx->frame = 300;
    // The bytes a teardown must clear start nonzero, so a zero afterwards proves that it ran.
    rig.Set(0xCCEA, 1);
    rig.Set(0xCCA2, 0x40);
    rig.Set(0xCCA3, 0x41);
    rig.Set(0xCD0C, 1);
    rig.Set(0xCA92, 1);
    rig.Set(0x2C58, 0x5C);  // the field's video settings the full path copies back
    // The record outlives the rig, so a phase or request left by another test would change this
    // one's path.
    QvBattleTeardownRequests* r = QvBattleTeardownRequestsGet();
    *r = QvBattleTeardownRequests{};
  }
  ~TeardownRig() { *QvBattleTeardownRequestsGet() = QvBattleTeardownRequests{}; }
  // Steps the entered teardown to its end; the number of steps.
  int32_t Run() {
    QvBattleFxTeardownEnter(ctx);
    // The count starts at 1 because the loop body is skipped for the final step, the one that
    // returns 0.
    int32_t n = 1;
    while (QvBattleFxTeardownStep(ctx)) n++;
    return n;
  }
};

struct PathCase {
  const char* what;
  // Bit 7 in either of the last two bytes selects the short path; with both clear the full path
  // runs.
  uint8_t ce0f, b99d2, cd07;
  // The short path takes 1 or 4 frames plus the ending step, so 2 or 5; the full path adds 16 to
  // each, giving 18 or 21.
  int32_t steps, full;
};

class FxTeardownPaths : public ::testing::TestWithParam<PathCase> {};

// The first step lasts 1 frame while $CE0F is set, else 4; the short path
// ends right after it, the full one 16 steps later.
TEST_P(FxTeardownPaths, EndsAfterItsStepsWithTheEffectCleared) {
  const PathCase& c = GetParam();
  TeardownRig t;
  t.rig.Set(0xCE0F, c.ce0f);
  t.rig.Set(0x99D2, c.b99d2);
  t.rig.Set(0xCD07, c.cd07);
  EXPECT_EQ(t.Run(), c.steps);
  EXPECT_EQ(t.ctx->fxTeardownStep, 0);
  EXPECT_EQ(t.ctx->fxTeardownFull, c.full);
  EXPECT_EQ(t.ctx->fxTeardownCount, 1);
  EXPECT_EQ(t.rig.Get(0xCCEA), 0);
  EXPECT_EQ(t.rig.Get(0xCCA2), 0);
  EXPECT_EQ(t.rig.Get(0xCCA3), 0);
  EXPECT_EQ(t.rig.Get(0xCD0C), 0);
  EXPECT_EQ(t.rig.Get(0xCA92), 0);
  // Only the full path copies the settings, so after a short one the byte keeps its initial 0.
  EXPECT_EQ(t.rig.Get(0xBC87), c.full ? 0x5C : 0);  // the field's video settings again
}

INSTANTIATE_TEST_SUITE_P(Cases, FxTeardownPaths,
                         ::testing::Values(PathCase{"shortHeld", 1, 0x80, 0, 2, 0},
                                           PathCase{"short", 0, 0x80, 0, 5, 0},
                                           PathCase{"shortCd07", 0, 0, 0x80, 5, 0},
                                           PathCase{"fullHeld", 1, 0, 0, 18, 1},
                                           PathCase{"full", 0, 0, 0, 21, 1}),
                         [](const ::testing::TestParamInfo<PathCase>& i) { return std::string(i.param.what); });

// Follows the full path frame by frame: calls 1 to 4 wait, 5 clears the tint, 6 copies the video
// settings, and the effect itself goes only with call 21. The checks between calls pin this order.
TEST(FxTeardown, EachStepDoesItsWorkOnItsOwnFrame) {
  TeardownRig t;
  QvBattleFxTeardownEnter(t.ctx);
  for (int a = 1; a <= 4; a++) EXPECT_EQ(QvBattleFxTeardownStep(t.ctx), 1) << a;
  EXPECT_EQ(t.rig.Get(0xCD0C), 1);
  EXPECT_EQ(QvBattleFxTeardownStep(t.ctx), 1);  // a = 5: the tint step
  EXPECT_EQ(t.rig.Get(0xCD0C), 0);
  EXPECT_EQ(t.rig.Get(0xBC87), 0);
  EXPECT_EQ(QvBattleFxTeardownStep(t.ctx), 1);  // a = 6: the video settings
  EXPECT_EQ(t.rig.Get(0xBC87), 0x5C);
  for (int a = 7; a <= 20; a++) EXPECT_EQ(QvBattleFxTeardownStep(t.ctx), 1) << a;
  EXPECT_EQ(t.rig.Get(0xCCEA), 1);
  // The ending step's output to stderr is captured and dropped, since only the state matters here.
  testing::internal::CaptureStderr();
  EXPECT_EQ(QvBattleFxTeardownStep(t.ctx), 0);  // a = 21: the end
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(t.rig.Get(0xCCEA), 0);
  EXPECT_EQ(QvBattleFxTeardownStep(t.ctx), 0);  // none runs
}

TEST(FxTeardown, LaterStepsReleaseAWaitingInputPass) {
  TeardownRig t;
  QvBattleFxTeardownEnter(t.ctx);
  t.rig.Set(0x993A, 1);
  // Both bytes start nonzero, so the second step is seen to clear them together.
  t.rig.Set(0x00E5, 3);
  QvBattleFxTeardownStep(t.ctx);  // the first step leaves it
  EXPECT_EQ(t.rig.Get(0x993A), 1);
  QvBattleFxTeardownStep(t.ctx);
  EXPECT_EQ(t.rig.Get(0x993A), 0);
  EXPECT_EQ(t.rig.Get(0x00E5), 0);
}

TEST(FxTeardown, InTheVblankPhaseTheWorkIsLeftAsRequests) {
  TeardownRig t;
  QvBattleTeardownRequests* r = QvBattleTeardownRequestsGet();
  // Set after the rig is built, because its constructor clears the whole record.
  r->phase = 1;
  t.rig.Set(0x993A, 1);
  // Deferring the work does not change the timing: it is still 21 steps, but the effect, settings
  // and input bytes keep their values and three request flags are raised.
  EXPECT_EQ(t.Run(), 21);
  EXPECT_EQ(r->videoCopy, 1);
  EXPECT_EQ(r->fxEnd, 1);
  EXPECT_EQ(r->frozenPass, 1);
  EXPECT_EQ(t.rig.Get(0x993A), 1);  // the frame machine releases it
  EXPECT_EQ(t.rig.Get(0xBC87), 0);
  EXPECT_EQ(t.rig.Get(0xCCEA), 1);
}

struct DueCase {
  const char* what;
  // Breaks a single condition of an otherwise quiet battle. A plain function pointer is enough
  // because the lambdas capture nothing.
  void (*set)(TeardownRig&);
};

class FxTeardownDue : public ::testing::TestWithParam<DueCase> {};

TEST_P(FxTeardownDue, ABusyBattleKeepsItsEffect) {
  TeardownRig t;
  // Being due beforehand shows that the one change below is what holds the teardown back.
  EXPECT_EQ(QvBattleFxTeardownDue(t.ctx), 1);
  GetParam().set(t);
  EXPECT_EQ(QvBattleFxTeardownDue(t.ctx), 0);
  // The vblank routine obeys the same test and must not enter a teardown, which the step of 0
  // confirms.
  EXPECT_EQ(QvBattleFxTeardownVblank(t.ctx), 0);
  EXPECT_EQ(t.ctx->fxTeardownStep, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FxTeardownDue,
    ::testing::Values(DueCase{"noEffect", [](TeardownRig& t) { t.rig.Set(0xCCEA, 0); }},
                      DueCase{"ce11", [](TeardownRig& t) { t.rig.Set(0xCE11, 1); }},
                      DueCase{"action", [](TeardownRig& t) { t.rig.Set(0xA013, 1); }},
                      DueCase{"victory", [](TeardownRig& t) { t.ctx->victoryFrames = 1; }},
                      DueCase{"exit", [](TeardownRig& t) { t.ctx->exitState = 2; }},
                      DueCase{"demo", [](TeardownRig& t) { t.ctx->demoBattle = 1; }}),
    [](const ::testing::TestParamInfo<DueCase>& i) { return std::string(i.param.what); });

TEST(FxTeardown, TheVblankStartsOneWhenDueAndStepsItEachFrame) {
  TeardownRig t;
  // A pending exit wait blocks the start even though the effect is otherwise due.
  t.ctx->exitWait = 5;
  EXPECT_EQ(QvBattleFxTeardownVblank(t.ctx), 0);
  t.ctx->exitWait = 0;
  // These two settings pick the shortest teardown of two steps, so the second call already ends
  // it.
  t.rig.Set(0xCE0F, 1);
  t.rig.Set(0x99D2, 0x80);
  EXPECT_EQ(QvBattleFxTeardownVblank(t.ctx), 1);
  // The call that starts a teardown also performs its first step, so the counter already stands at
  // 2.
  EXPECT_EQ(t.ctx->fxTeardownStep, 2);
  EXPECT_EQ(t.ctx->fxTeardownCount, 1);
  EXPECT_EQ(QvBattleFxTeardownVblank(t.ctx), 1);  // the last step
  EXPECT_EQ(t.ctx->fxTeardownStep, 0);
  EXPECT_EQ(t.rig.Get(0xCCEA), 0);
  EXPECT_EQ(QvBattleFxTeardownVblank(t.ctx), 0);  // nothing shows any more
  // The count goes up once per teardown entered, not per step, and the idle call adds nothing.
  EXPECT_EQ(t.ctx->fxTeardownCount, 1);
}

TEST(FxTeardown, AfterACounterOnlyAnIdleEffectStarts) {
  TeardownRig t;
  t.rig.Set(0xA013, 1);
  EXPECT_EQ(QvBattleFxTeardownAfterCounter(t.ctx), 0);
  t.rig.Set(0xA013, 0);
  EXPECT_EQ(QvBattleFxTeardownAfterCounter(t.ctx), 1);
  EXPECT_EQ(t.ctx->fxTeardownStep, 2);
  // Unlike the vblank routine, this one only starts teardowns: with one running it returns 0 and
  // leaves the stepping to others.
  EXPECT_EQ(QvBattleFxTeardownAfterCounter(t.ctx), 0);  // one runs already
}

TEST(FxTeardown, TheTraceSaysTheEntryAndThePath) {
  QvTestEnv trace("QV_BATTLE_TRACE", "1");
  // The reset must come after the variable is set, so that the trace switch is read again.
  QvBattleTraceTestReset();
  TeardownRig t;
  // Differs from the rig's 0x40, so the entry line is shown to print the byte's current value.
  t.rig.Set(0xCCA2, 0x86);
  t.rig.Set(0x99D2, 0x80);
  QvTestNotes notes;  // the routines it calls that stand in say so there
  testing::internal::CaptureStderr();
  t.Run();
  const std::string err = testing::internal::GetCapturedStderr();
  QvBattleTraceTestReset();
  // The whole output is compared, so an extra trace line would fail too. Bit 7 of 0x99D2 is what
  // makes the second line name the short path.
  EXPECT_EQ(err,
            "battle-fx-teardown f300 enter CCA2=86 99D2=80 CD07=00\n"
            "battle-fx-teardown f300 done (short path)\n");
}

}  // namespace
