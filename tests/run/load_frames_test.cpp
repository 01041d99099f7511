// The black frames the transition machine holds after a load when the cost
// model counts them (no cost slot filled).
#include "run/load_frames.h"

#include <gtest/gtest.h>

#include <string>

#include "audio/cpu_timeline.h"
#include "data/rom_image.h"
#include "host/options.h"
#include "oracle/load_cycles.h"
#include "run/run_record.h"
#include "run/transition_hooks.h"
#include "support/temp_files.h"
#include "support/transition_run.h"

namespace {

// Each test asks for one load with a chosen number of cycles and reads how many black frames came
// of it. The run belongs to t; the bare pointer is only a shorthand and is valid as long as t is.
class LoadFrames : public testing::Test {
 protected:
  void SetUp() override {
    QvRunTransitionHooksTestReset();
    QvLoadCyclesReset();
    t = QvTestTransitionRunOpen();
    run = t->run.get();
  }
  void TearDown() override {
    QvLoadCyclesReset();
    QvAudioTimelineTestReset();
  }
  // Loads the standard location with the field loader's cycles before it.
  std::string Load(int64_t cycles) {
    // The request goes in first and the cycles are added before the single frame that performs the
    // load, since that frame takes the total and clears it.
    QvTestTransitionRequest(run, 0x21);
    QvLoadCyclesAdd(cycles);
    testing::internal::CaptureStdout();
    QvTestTransitionFrames(*t, 1);
    return testing::internal::GetCapturedStdout();
  }
  std::unique_ptr<QvTestTransitionRun> t;
  QvRun* run = nullptr;
  QvTestNotes notes;
};

TEST_F(LoadFrames, WithoutARomTheFieldLoadersCyclesAloneAreRoundedUpToBlackFrames) {
  // One black frame is 346888 cycles. Three of them less 4000 is 1036664, about 2.99 frames, so
  // only rounding up gives 3.
  Load(346888 * 3 - 4000);
  ASSERT_NE(run->field, nullptr);
  EXPECT_EQ(run->transition, 3);
  EXPECT_EQ(run->trans.blackFrames, 3);
  EXPECT_EQ(run->pending.kind, 0);
  EXPECT_EQ(run->loadRequest, 0);
  EXPECT_EQ(QvLoadCyclesTotal(), 0);  // taken once
  EXPECT_EQ(notes.Count("NOT PORTED: the load cost model"), 0);
  // The black frames run out into the game's fade-in.
  QvTestTransitionFrames(*t, 3);
  EXPECT_EQ(run->transition, 2);
}

TEST_F(LoadFrames, TheRomFreeRuntimesBlankImageIsNoRomToPrice) {
  ASSERT_TRUE(QvRomBlank());
  Load(346888 * 3 - 4000);
  EXPECT_EQ(run->trans.blackFrames, 3);
  EXPECT_EQ(run->trans.locCostResult, -1);
}

TEST_F(LoadFrames, TheFreeSyncHoldsNoBlackFrame) {
  // Both settings are global, so they are saved here and put back before the checks.
  const int32_t sync = QvOptionsGet()->sync;
  const int interactive = QvHostInteractive();
  QvHostInteractiveSet(1);
  QvOptionsGet()->sync = 1;
  Load(346888 * 3);
  QvOptionsGet()->sync = sync;
  QvHostInteractiveSet(interactive);
  EXPECT_EQ(run->trans.blackFrames, 0);
  EXPECT_EQ(run->transition, 2);
}

TEST_F(LoadFrames, TheLoadBiasMovesTheCountAndSaysSo) {
  QvTestEnv bias("QV_COSTBIAS", "load:-2");
  QvAudioTimelineTestReset();
  const std::string out = Load(346888 * 3 - 4000);
  // The count is 3 before the bias, and 3 - 2 = 1.
  EXPECT_EQ(run->trans.blackFrames, 1);
  EXPECT_NE(out.find(" 3 -> 1\n"), std::string::npos) << out;
  // Position 0 means that the bias line is the first thing the load prints.
  EXPECT_EQ(out.find("costbias: load f"), 0u) << out;
}

TEST_F(LoadFrames, ALoadWithNothingToCountGoesStraightToTheFadeIn) {
  // Zero cycles round up to zero frames, so the black hold, transition 3, is skipped.
  Load(0);
  EXPECT_EQ(run->trans.blackFrames, 0);
  EXPECT_EQ(run->transition, 2);
  EXPECT_EQ(t->loop.fadeInFromGame, 1);
}

TEST_F(LoadFrames, TheLoadCostTraceNamesTheCyclesAndTheFrames) {
  QvTestEnv trace("QV_LOADCOST", "1");
  // An exact multiple, 693776, must give 2 frames and not 3. The requested location $21 is printed
  // in decimal, as scene 33.
  const std::string out = Load(346888 * 2);
  EXPECT_NE(out.find(" -- 693776 cycles + 0 DMA = 2 black frame(s) at f"), std::string::npos) << out;
  EXPECT_NE(out.find("loadcost: scene 33 -- "), std::string::npos) << out;
}

}  // namespace
