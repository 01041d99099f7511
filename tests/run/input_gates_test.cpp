/*
 * Checks how one call of the input gates turns the state of a run into a phase number, two input
 * permissions and a keep-moving flag, all read back from the run's lead record. The fixture builds
 * a fresh field state, run and frame loop for each test, and a test changes one or more of them
 * before calling Gates(). Two parameterized suites cover the phases and the conditions that
 * withdraw input while the phase is still 0; single tests cover the neighbouring values that must
 * leave input open.
 */
#include "run/input_gates.h"

#include <gtest/gtest.h>

#include <memory>

#include "field/field_state.h"
#include "field/wram.h"
#include "run/frame_loop.h"
#include "run/run_record.h"
#include "support/temp_files.h"
#include "support/walk_map.h"

namespace {

class InputGates : public testing::Test {
 protected:
  void SetUp() override {
    QvRunInputGatesTestReset();
    s = QvTestLeadState(2, 15, 15);
    ASSERT_NE(s, nullptr);
    run->field = s;
  }
  void TearDown() override {
    QvFieldStateFree(s);
    QvRunInputGatesTestReset();
  }
  void Gates() { QvRunInputGates(run.get(), &loop); }
  // Owned by the fixture and freed in TearDown; run->field only borrows it, so a test may null
  // that pointer without leaking the state.
  QvFieldState* s = nullptr;
  std::unique_ptr<QvRun> run{new QvRun{}};
  QvFrameLoop loop{};
};

struct PhaseCase {
  const char* name;
  // A plain function pointer, so the lambdas in the list cannot capture and must get the state as
  // an argument.
  void (*set)(QvFieldState*);
  int phase, field, lead;
};

class GatePhases : public InputGates, public testing::WithParamInterface<PhaseCase> {};

TEST_P(GatePhases, FieldInputForPhasesZeroAndOneLeadInputForZeroAndFour) {
  const PhaseCase c = GetParam();
  c.set(s);
  Gates();
  EXPECT_EQ(run->lead.fieldPhase, c.phase);
  EXPECT_EQ(run->lead.fieldInputAllowed, c.field);
  EXPECT_EQ(run->lead.leadInputAllowed, c.lead);
}

// The last two rows expect a phase one above phaseState: 2 gives phase 3 and 3 gives phase 4.
// Phases 1 and 2 are reached through work RAM bytes instead.
INSTANTIATE_TEST_SUITE_P(
    Phases, GatePhases,
    testing::Values(PhaseCase{"running", [](QvFieldState*) {}, 0, 1, 1},
                    PhaseCase{"fading", [](QvFieldState* f) { QvWramWrite8(f->wram, 0x7E0117, 0x20); }, 1, 1, 0},
                    PhaseCase{"aligning", [](QvFieldState* f) { QvWramWrite8(f->wram, 0x7E0138, 1); }, 2, 0, 0},
                    PhaseCase{"three", [](QvFieldState* f) { f->phaseState = 2; }, 3, 0, 0},
                    PhaseCase{"four", [](QvFieldState* f) { f->phaseState = 3; }, 4, 0, 1}),
    [](const testing::TestParamInfo<PhaseCase>& i) { return std::string(i.param.name); });

struct WithdrawCase {
  const char* name;
  void (*set)(QvRun*, QvFrameLoop*, QvFieldState*);
};

class GateWithdrawal : public InputGates, public testing::WithParamInterface<WithdrawCase> {};

// Phase 0 alone would open both gates, as the "running" row shows, so zeros here can only come
// from the condition the case sets.
TEST_P(GateWithdrawal, BothGatesCloseInPhaseZero) {
  GetParam().set(run.get(), &loop, s);
  Gates();
  EXPECT_EQ(run->lead.fieldPhase, 0);
  EXPECT_EQ(run->lead.fieldInputAllowed, 0);
  EXPECT_EQ(run->lead.leadInputAllowed, 0);
}

static int Waiting(void*, const QvRun*) { return 1; }

INSTANTIATE_TEST_SUITE_P(
    Withdrawn, GateWithdrawal,
    testing::Values(WithdrawCase{"hold", [](QvRun*, QvFrameLoop*, QvFieldState* f) { f->soundHoldFrames = 2; }},
                    WithdrawCase{"black", [](QvRun* r, QvFrameLoop*, QvFieldState*) { r->transition = 3; }},
                    WithdrawCase{"menuFade", [](QvRun*, QvFrameLoop* l, QvFieldState*) { l->menuFadeHold = 1; }},
                    WithdrawCase{"battleReturn",
                                 [](QvRun*, QvFrameLoop*, QvFieldState*) {
                                   const QvRunInputGatesHooks h{nullptr, Waiting};
                                   QvRunInputGatesHooksSet(&h);
                                 }},
                    WithdrawCase{"battleReturnHold",
                                 [](QvRun* r, QvFrameLoop*, QvFieldState*) { r->fieldFrame.holdCount = 1; }}),
    [](const testing::TestParamInfo<WithdrawCase>& i) { return std::string(i.param.name); });

TEST_F(InputGates, OtherTransitionStatesKeepTheGatesOpen) {
  // The "black" case covers 3, the value that closes the gates.
  for (int32_t t : {0, 1, 2}) {
    run->transition = t;
    Gates();
    EXPECT_EQ(run->lead.leadInputAllowed, 1) << t;
  }
}

TEST_F(InputGates, WithoutALocationThePhaseIsZeroAndBothAreOpen) {
  run->field = nullptr;
  Gates();
  EXPECT_EQ(run->lead.fieldPhase, 0);
  EXPECT_EQ(run->lead.fieldInputAllowed, 1);
  EXPECT_EQ(run->lead.leadInputAllowed, 1);
}

// The return's wait is over once its hold has counted down.
TEST_F(InputGates, AFinishedBattleReturnHoldKeepsTheGatesOpen) {
  run->fieldFrame.holdCount = 0;
  // Constructed before Gates() so that it can catch what that call writes; none is expected.
  QvTestNotes notes;
  Gates();
  EXPECT_EQ(run->lead.leadInputAllowed, 1);
  EXPECT_EQ(notes.text, "");
}

TEST_F(InputGates, TheFieldKeepsMovingWhenFadingInOrFadingOutUnderTheScriptsScreen) {
  loop.menuFadeHold = loop.menuFadeInHold = 1;
  Gates();
  EXPECT_EQ(run->lead.keepMoving, 1);
  loop.menuFadeInHold = 0;
  loop.menuFadeOutHold = 1;  // the player's own menu
  Gates();
  EXPECT_EQ(run->lead.keepMoving, 0);
  s->specialPending = 1;  // a shop
  s->specialCode = 0x83;
  Gates();
  EXPECT_EQ(run->lead.keepMoving, 1);
  s->specialPending = 0;
  s->namingPending = 1;
  s->namingMember = 2;
  Gates();
  EXPECT_EQ(run->lead.keepMoving, 1);
  // namingPending is still 1 here, so a pending script screen without a menu fade hold must not
  // keep the field moving.
  loop.menuFadeOutHold = loop.menuFadeHold = 0;
  Gates();
  EXPECT_EQ(run->lead.keepMoving, 0);
}

}  // namespace
