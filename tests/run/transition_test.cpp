/*
 * Steps the run's transition machine frame by frame through fade-out (state 1), load, black frames
 * (3), fade-in (2) and idle (0), and checks the brightness, counters, work RAM and sound posts
 * left behind. A test fills run->pending or calls LoadStandard(), installs hook tables where it
 * needs a fixed black-frame count or a log of calls, then advances with QvTestTransitionFrames.
 * Hooks, tapes, g_cost and g_audio are global, so they are reset between tests or cases, and hooks
 * must be in place before the load that calls them. The frame counter has already moved on after a
 * step, so the frame just run is Frame() - 1.
 */
#include "run/transition.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/audio_host.h"
#include "audio/snes_apu.h"
#include "field/field_scene_ops.h"
#include "field/field_sound_hooks.h"
#include "field/field_state.h"
#include "field/host_field.h"
#include "field/host_objects.h"
#include "field/location_load.h"
#include "field/vm_requests.h"
#include "field/wram.h"
#include "run/run_flags.h"
#include "run/run_tapes.h"
#include "run/transition_hooks.h"
#include "support/audio_host_rig.h"
#include "support/temp_files.h"
#include "support/transition_run.h"

namespace {

// What the injected cost model answers for the next load.
struct CostAnswer {
  // Above 0, the number of black frames; 0 or less hands the load to QvRunCostLoadFramesNone.
  int32_t black = 0;
  int32_t skipRamp = 0;
  // The load's length in cycles. At 0 there is no budget, and queued sound commands are then timed
  // in whole frames.
  int32_t budget = 0;
};
CostAnswer g_cost;

// Takes the place of the cost step at the end of a load. With a positive count it enters the black
// state itself, so tests can choose the count instead of depending on what a location costs.
void InjectedCost(void*, QvRun* run, QvFrameLoop* loop) {
  if (g_cost.black <= 0) {
    QvRunCostLoadFramesNone(run, loop);
  } else {
    run->trans.blackFrames = g_cost.black;
    run->trans.loadBudget = g_cost.budget;
    run->trans.budgetFrames = QvRunBudgetFrames(g_cost.budget);
    run->transition = 3;
    // Consuming the request is part of the cost step, so the replacement has to do it too. A kind
    // left set would still stand as a request once the load is over.
    run->pending.kind = 0;
    run->loadRequest = 0;
  }
  // Written after both branches, so it also overrides whatever the fallback left in the flag.
  run->trans.skipRamp = g_cost.skipRamp;
}

std::string WriteText(const QvTestDir& dir, const char* name, const std::string& text) {
  return QvTestWriteFile(dir.File(name), {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

class Transition : public testing::Test {
 protected:
  void SetUp() override { Open(); }
  // Runs before the fixture's members are destroyed, so the hooks are gone before the sound log
  // and the run they work on.
  void TearDown() override {
    QvFieldSoundHooksSet(nullptr);
    QvRunTransitionHooksTestReset();
    QvRunTapesTestReset();
  }
  void Open() {
    // The old run must close before the new one opens. Assignment alone would build the new run
    // first and destroy the old one afterwards, over global state such as the work RAM that both
    // use.
    t.reset();
    t = QvTestTransitionRunOpen();
    // A plain pointer into t: it goes stale with every Open(), so a test that reopens must use the
    // member and keep no copy.
    run = t->run.get();
    g_cost = CostAnswer{};
  }
  // Leaves g_cost.budget alone, which is 0 after Open(). A test that wants a budget sets it
  // directly and installs its own hook table.
  void InjectCost(int32_t black, int32_t skipRamp = 0) {
    g_cost.black = black;
    g_cost.skipRamp = skipRamp;
    QvRunTransitionHooks h{};
    h.costLoadFrames = InjectedCost;
    QvRunTransitionHooksSet(&h);
  }
  // The standard location loaded through the machine.
  void LoadStandard() {
    // This request loads within a single frame, unlike a fade-out from brightness 15, which takes
    // fifteen.
    QvTestTransitionRequest(run, 0x21);
    QvTestTransitionFrames(*t, 1);
    // A failed ASSERT leaves just this helper, not the calling test, so callers still check the
    // state they depend on.
    ASSERT_NE(run->field, nullptr);
  }
  QvWram* W() const { return QvWramGet(); }
  int32_t Frame() const { return int32_t(run->frame); }

  QvTestNotes notes;
  QvTestDir dir;
  std::unique_ptr<QvTestTransitionRun> t;
  QvRun* run = nullptr;
};

// Brightness drops by one a frame, 15 to 1 over fourteen frames; the fifteenth reaches 0 and
// performs the load in that same frame. Arrival and tile of -1 name no spot, so the lead ends up
// at the scene's start position.
TEST_F(Transition, AFadeOutFromFifteenLoadsOnItsFifteenthFrame) {
  run->pending.kind = 1;
  run->pending.location = 0x21;
  run->pending.arrivalX = run->pending.arrivalY = -1.0;
  run->pending.tileX = run->pending.tileY = -1;
  run->loadRequest = 1;
  for (int k = 1; k <= 14; k++) {
    QvTestTransitionFrames(*t, 1);
    ASSERT_EQ(run->transition, 1) << k;
    ASSERT_EQ(run->brightness, 15 - k) << k;
    ASSERT_EQ(run->field, nullptr) << k;
  }
  QvTestTransitionFrames(*t, 1);
  ASSERT_NE(run->field, nullptr);
  EXPECT_EQ(run->field, run->scene.state);
  EXPECT_EQ(run->drawScene, &run->scene);
  EXPECT_EQ(run->brightness, 0);
  EXPECT_EQ(run->trans.currentLocation, 0x21);
  EXPECT_EQ(run->leadX, run->scene.startX);
  EXPECT_EQ(run->leadY, run->scene.startY);
  EXPECT_EQ(run->overworld, 0);
  // The cost model counts no black frame here: the game's fade-in begins.
  EXPECT_EQ(run->transition, 2);
  EXPECT_EQ(t->loop.fadeInStarted, 1);
  EXPECT_EQ(t->loop.fadeInFromGame, 1);
  EXPECT_EQ(run->pending.kind, 0);
  EXPECT_EQ(run->loadRequest, 0);
  EXPECT_EQ(notes.Count("NOT PORTED: the load cost model"), 0);
}

// No field is loaded, so brightness is counted up by the machine itself: 1 after the first frame,
// 14 after the fourteenth, and 15 together with the idle state on the fifteenth. Neither the
// overworld flag nor fadeInFromGame changes that count.
TEST_F(Transition, AFadeInWithoutTheGamesRampReachesFifteenOnItsFifteenthFrame) {
  struct Case {
    int32_t overworld, fromGame;
  } cases[] = {{0, 0}, {0, 1}, {1, 1}};  // no location loaded in any
  for (const Case& c : cases) {
    run->overworld = c.overworld;
    t->loop.fadeInFromGame = c.fromGame;
    run->transition = 2;
    run->brightness = 0;
    for (int k = 1; k <= 14; k++) {
      QvTestTransitionFrames(*t, 1);
      ASSERT_EQ(run->transition, 2) << k;
      ASSERT_EQ(run->brightness, k) << k;
    }
    QvTestTransitionFrames(*t, 1);
    EXPECT_EQ(run->transition, 0) << c.overworld << c.fromGame;
    EXPECT_EQ(run->brightness, 15);
  }
}

// The model says 10 black frames. An entry lying d frames ahead replaces that count when d is from
// 7 to 13, and the frame then takes one off: 13 leaves 12, while 14 is ignored and leaves 10 - 1 =
// 9.
TEST_F(Transition, ATapeEntryWithinThreeFramesOfTheModelsCountReplacesIt) {
  struct Case {
    int32_t litAhead, clkAhead;  // 0: no entry on that tape
    int32_t left;                // the count after the first black frame
  } cases[] = {
      {0, 14, 9},   // 4 frames over: ignored
      {0, 13, 12},  // 3 over: taken
      {0, 7, 6},    // 3 under: taken
      {0, 6, 9},    // 4 under: ignored
      {12, 8, 11},  // the lit tape comes first
      {15, 8, 7},   // a lit entry too far leaves the clock tape its turn
      {0, 1, 9},    // one frame ahead, 9 from the count
  };
  for (const Case& c : cases) {
    Open();
    InjectCost(10);
    LoadStandard();
    ASSERT_EQ(run->transition, 3);
    // The number of the black frame about to run, since the counter moved on after the load. Tape
    // entries are absolute frame numbers, so they are built from it.
    const int32_t f = Frame();
    // A case with 0 gets an empty file, not a missing one: the tape is there but has no entry.
    const std::string lit = WriteText(dir, "lit.txt", c.litAhead ? std::to_string(f + c.litAhead) : "");
    const std::string clk = WriteText(dir, "clk.txt", c.clkAhead ? std::to_string(f + c.clkAhead) : "");
    QvTestEnv a("QV_LITTAPE", lit.c_str());
    QvTestEnv b("QV_CLKTAPE", clk.c_str());
    QvTestTransitionFrames(*t, 1);
    EXPECT_EQ(run->trans.blackFrames, c.left) << c.litAhead << " " << c.clkAhead;
    EXPECT_EQ(run->transition, 3);
  }
}

TEST_F(Transition, ATapeEntryBeforeFrameZeroCountsInTheFreshStartsFrames) {
  // The fresh start counts from -91: its tapes hold negative frame numbers.
  struct Case {
    const char* tape;
    int32_t ahead;  // the entry, frames ahead of the black frame
    int32_t left;
  } cases[] = {{"QV_LITTAPE", 12, 11}, {"QV_CLKTAPE", 8, 7}};
  for (const Case& c : cases) {
    Open();
    // The counter is unsigned, so -60 is stored wrapped and Frame() casts it back. The load runs
    // in frame -60 and the black frame is -59, so an entry 12 ahead is written as -47 and must be
    // read as negative.
    run->frame = uint32_t(-60);
    InjectCost(10);
    LoadStandard();
    ASSERT_EQ(run->transition, 3);
    const int32_t f = Frame();
    const std::string path = WriteText(dir, "tape.txt", std::to_string(f + c.ahead));
    QvTestEnv env(c.tape, path.c_str());
    QvTestTransitionFrames(*t, 1);
    EXPECT_EQ(run->trans.blackFrames, c.left) << c.tape;
  }
}

// The last black frame is also the one that starts the fade-in, with brightness still 0. With n =
// 1 a single step therefore goes from state 3 to state 2; with n = 5 the first four steps must
// leave fadeInStarted at 0.
TEST_F(Transition, ACountOfNGivesNBlackFramesAndTheFadeInBeginsInTheNth) {
  for (int32_t n : {1, 2, 5}) {
    Open();
    InjectCost(n);
    LoadStandard();
    for (int32_t k = 1; k <= n; k++) {
      ASSERT_EQ(run->transition, 3) << n << " frame " << k;
      // Read afresh before each step, so the comparison below covers the last black frame alone
      // and not flips from earlier ones.
      const uint8_t window = QvWramRead8(W(), 0x7E0153);
      QvTestTransitionFrames(*t, 1);
      if (k < n) {
        EXPECT_EQ(t->loop.fadeInStarted, 0) << n << " frame " << k;
        continue;
      }
      EXPECT_EQ(run->transition, 2) << n;
      EXPECT_EQ(run->brightness, 0);
      EXPECT_EQ(t->loop.fadeInStarted, 1);
      EXPECT_EQ(t->loop.fadeInFromGame, 1);
      // The start is recorded under the number of the frame that just ran.
      EXPECT_EQ(run->trans.fadeInStartFrame, Frame() - 1);
      // The first lit frame has its window table: bit 0 of $0153 flipped.
      EXPECT_EQ((QvWramRead8(W(), 0x7E0153) ^ window) & 1, 1);
    }
  }
}

// Kind 2 is a load onto the overworld. Its three black frames count down 3, 2, 1 as the model
// says, and the last goes straight to idle at full brightness instead of through state 2.
TEST_F(Transition, OnTheOverworldTheTapesAreNotReadAndNoFadeInFollows) {
  const std::string lit = WriteText(dir, "lit.txt", "1 2 3 4 5 6");
  QvTestEnv a("QV_LITTAPE", lit.c_str());
  QvTestEnv b("QV_CLKTAPE", lit.c_str());
  InjectCost(3);
  run->pending.worldX = 40;
  run->pending.worldY = 48;
  QvTestTransitionRequest(run, 0, 2);
  QvTestTransitionFrames(*t, 1);
  EXPECT_EQ(run->overworld, 1);
  EXPECT_EQ(run->field, nullptr);
  EXPECT_EQ(QvWramRead8(W(), 0x7E001C), 0x80);
  EXPECT_EQ(QvWramRead8(W(), 0x7E001D), 0x00);
  ASSERT_EQ(run->transition, 3);
  QvTestTransitionFrames(*t, 2);
  // Two of the three frames are used up, so one is left and the state must not have changed yet.
  EXPECT_EQ(run->transition, 3);
  EXPECT_EQ(run->trans.blackFrames, 1);
  QvTestTransitionFrames(*t, 1);
  EXPECT_EQ(run->transition, 0);
  EXPECT_EQ(run->brightness, 15);
  EXPECT_EQ(t->loop.fadeInStarted, 0);
  EXPECT_EQ(t->loop.fadeInFromGame, 0);
  // The tape is read on its first use, so it sees what the file holds now.
  WriteText(dir, "lit.txt", "77");
  // A read during the black frames would have kept the old entries 1 to 6, and the answer would
  // not be 77.
  EXPECT_EQ(QvRunLitTapeNext(0), 77);
  // The world steps are the world module's own: none says it is not ported.
  EXPECT_EQ(notes.Count("[run] NOT PORTED: the overworld load (only the overworld flag is set)\n"), 0);
}

// From brightness 3 the picture is dark after three frames. The other seven show that the state
// holds at 0 without wrapping below it and without loading anything.
TEST_F(Transition, AFadeOutWithoutARequestStaysDarkUntilOneArrives) {
  run->transition = 1;
  run->brightness = 3;
  QvTestTransitionFrames(*t, 10);
  EXPECT_EQ(run->transition, 1);
  EXPECT_EQ(run->brightness, 0);
  EXPECT_EQ(run->field, nullptr);
  run->pending.kind = 1;
  run->pending.location = 0x21;
  run->pending.arrivalX = run->pending.arrivalY = -1.0;
  run->pending.tileX = run->pending.tileY = -1;
  // One frame is enough, because the fade is already at 0. The test sets pending.kind and never
  // touches loadRequest, so the kind alone starts the load from the dark.
  QvTestTransitionFrames(*t, 1);
  EXPECT_NE(run->field, nullptr);
}

// With skipRamp set the fade-in is over after one frame: the screen goes to 15 although the game's
// byte at $0119 still says 3, and that 3 is handed to the field's own brightness value.
TEST_F(Transition, TheSkipRampFlagEndsTheFadeInInItsFirstFrame) {
  run->cl.headless = 1;
  InjectCost(0, 1);
  LoadStandard();
  ASSERT_EQ(run->transition, 2);
  QvWramWrite8(W(), 0x7E0119, 0x03);
  // Both bytes are planted non-zero so that the zeros checked below show the skipped ramp still
  // does its clearing.
  QvWramWrite8(W(), 0x7E011E, 1);
  QvWramWrite8(W(), 0x7E0407, 1);
  testing::internal::CaptureStdout();
  QvTestTransitionFrames(*t, 1);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(run->transition, 0);
  EXPECT_EQ(run->brightness, 15);
  EXPECT_EQ(t->loop.fadeInFromGame, 0);
  EXPECT_EQ(QvWramRead8(W(), 0x7E011E), 0);
  EXPECT_EQ(QvWramRead8(W(), 0x7E0407), 0);
  EXPECT_EQ(QvFieldVmBrightness(run->field), 3);
  EXPECT_EQ(out, "loadfade: C0/2848 skipped ($011E) -- $0119=03 vmb=3, main loop resumes at f" +
                     std::to_string(Frame() - 1) + "\n");
}

// With a field loaded, the fade-in follows the game's byte at $0119. The byte reaches 15 on the
// fifteenth frame, but the state stays 2 until a sixteenth frame finds the ramp finished, so this
// fade is one frame longer than the machine's own.
TEST_F(Transition, TheGamesRampStepsItsBrightnessByteToFifteenAndEnds) {
  QvTestEnv cost("QV_LOADCOST", "1");
  LoadStandard();
  // The frame that performed the load. The ramp's sixteen frames are entry + 1 to entry + 16,
  // which is where the log line says the main loop resumes.
  const int32_t entry = Frame() - 1;
  QvWramWrite8(W(), 0x7E0119, 0x00);
  testing::internal::CaptureStdout();
  for (int k = 1; k <= 15; k++) {
    QvTestTransitionFrames(*t, 1);
    ASSERT_EQ(QvWramRead8(W(), 0x7E0119), k);
    ASSERT_EQ(run->brightness, k);
    ASSERT_EQ(run->transition, 2);
  }
  // Set just before the closing frame, so the 0 checked afterwards can come from that frame only.
  QvWramWrite8(W(), 0x7E011E, 1);
  QvTestTransitionFrames(*t, 1);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(run->transition, 0);
  EXPECT_EQ(run->brightness, 15);
  EXPECT_EQ(t->loop.fadeInFromGame, 0);
  EXPECT_EQ(QvWramRead8(W(), 0x7E011E), 0);
  EXPECT_EQ(out, "loadfade: C0/2848 ramp done -- $0119 01->0F, main loop resumes at f" + std::to_string(entry + 16) +
                     " (entry f" + std::to_string(entry) + ", 16 frames)\n");
}

TEST_F(Transition, AFailedLocationLoadEndsTheRun) {
  // Scene operations that make no picture: the load fails.
  QvFieldSceneOps ops = *QvFieldSceneOpsGet();
  ops.bake = nullptr;
  ops.pictureBuild = nullptr;
  QvFieldSceneOpsSet(&ops);
  QvTestTransitionRequest(run, 0x21);
  QvTestTransitionFrames(*t, 1);
  EXPECT_EQ(run->running, 0);
  EXPECT_EQ(run->scene.picture, nullptr);
  EXPECT_EQ(run->field, nullptr);
  EXPECT_EQ(run->trans.palSweepPending, 0);  // the rest of the load was skipped
  EXPECT_EQ(run->pending.kind, 0);           // the cost step still ran
}

// Adds a queue of deferred sound commands and a log of what gets posted. A command's stamp counts
// cycles from the load's end, negative before it, and decides during the black frames whether the
// command is due.
class DeferredSound : public Transition {
 protected:
  void Queue(std::initializer_list<QvFieldDeferredSound> cmds) {
    QvFieldEngine* e = QvFieldEngineGet();
    // Count and cursor go back together: a cursor left from an earlier queue would skip commands
    // of the new one.
    e->deferredCount = 0;
    e->deferredCursor = 0;
    for (const QvFieldDeferredSound& d : cmds) e->deferred[e->deferredCount++] = d;
  }
  void Record() {
    // Each logged post reports one vertical blank crossed, so n posts add n frames to the wait.
    log.nmis = 1;
    hooks = QvFieldSoundLogHooks(&log);
    QvFieldSoundHooksSet(&hooks);
  }
  // The hooks hold this log's address and are called long after Record() returns, so both belong
  // to the fixture and not to that function.
  QvFieldSoundLog log{};
  QvFieldSoundHooks hooks{};
};

// In the idle state the stamps do not matter: both lie after the load's end, yet one frame posts
// both, in queue order. A command is packed low byte first, so 0x00FF0310 arrives as 10, 03, FF.
TEST_F(DeferredSound, OutsideTheBlackFramesEveryWaitingCommandIsPosted) {
  QvTestEnv cost("QV_LOADCOST", "1");
  LoadStandard();
  run->transition = 0;
  run->brightness = 15;
  Record();
  Queue({{1000, 0x00FF0310u}, {2000, 0x00000214u}});
  testing::internal::CaptureStdout();
  QvTestTransitionFrames(*t, 1);
  const std::string out = testing::internal::GetCapturedStdout();
  ASSERT_EQ(log.count, 2);
  EXPECT_EQ(log.posts[0].bytes[0], 0x10);
  EXPECT_EQ(log.posts[0].bytes[1], 0x03);
  EXPECT_EQ(log.posts[0].bytes[2], 0xFF);
  EXPECT_EQ(log.posts[1].bytes[0], 0x14);
  EXPECT_EQ(QvFieldDeferredSoundCount(), 0);
  EXPECT_EQ(out, "loadpost: f" + std::to_string(Frame() - 1) +
                     " 2 JSL(s), 0 frame(s) before the load's end, 2 crossed\n");
}

// The first stamp gives 1,400,000 / 346,888 = 4 whole frames, which meets the 4 left, so it is
// posted. The second gives 1 and has to wait in the queue.
TEST_F(DeferredSound, InTheBlackFramesOnlyTheDueCommandsArePostedAndTheirFramesAdded) {
  QvTestEnv cost("QV_LOADCOST", "1");
  InjectCost(5);
  LoadStandard();
  Record();
  // Without a budget: command i is due while -stamp / 346,888 is at least
  // the frames left (4 after this frame's black step).
  Queue({{-1400000, 0x11u}, {-346888, 0x12u}});
  testing::internal::CaptureStdout();
  QvTestTransitionFrames(*t, 1);
  const std::string out = testing::internal::GetCapturedStdout();
  ASSERT_EQ(log.count, 1);
  EXPECT_EQ(log.posts[0].bytes[0], 0x11);
  EXPECT_EQ(QvFieldDeferredSoundCount(), 1);
  EXPECT_EQ(run->trans.blackFrames, 5);  // 4 left, and the blank the post crossed
  EXPECT_EQ(out, "loadpost: f" + std::to_string(Frame() - 1) +
                     " 1 JSL(s), 5 frame(s) before the load's end, 1 crossed\n");
}

// The audio host's timeline as the machine drives it.
struct AudioRecord {
  std::vector<std::string> calls;
  std::vector<int32_t> postLines;
};
// The hook slots are plain function pointers, so the lambdas put in them cannot capture a local;
// what they record has to go through a global. It outlives a test, so each user clears it first.
AudioRecord g_audio;

// Every audio slot for a stand-in host (the host's own functions would read
// it): inert until a test sets its own.
QvRunTransitionHooks FakeHostHooks() {
  QvRunTransitionHooks h{};
  h.audioApuCycles = [](void*, void*) { return uint32_t(0); };
  h.audioRunMaster = [](void*, void*, int32_t) {};
  h.audioRunTo = [](void*, void*, uint32_t) {};
  h.audioSetCallMode = [](void*, void*, int32_t) {};
  h.audioLastCallCycles = [](void*, void*) { return int32_t(0); };
  h.audioHeldKind = [](void*) { return int32_t(0); };
  h.audioHeldKindClear = [](void*) {};
  h.audioPostLineSet = [](void*, int32_t) {};
  return h;
}

// With a budget, a command's time is W = budget + stamp, in cycles from the load's start. One that
// falls in the current frame is posted with the sound side first run up to that time, and the
// cycles the post takes lengthen the load.
TEST_F(DeferredSound, InTheBlackFramesACommandIsReplayedAtItsTimeAndItsCostMovesTheFadeIn) {
  QvTestEnv cost("QV_LOADCOST", "1");
  g_audio = AudioRecord{};
  // A process-wide switch the fixture does not put back, so the test sets it to 0 again at its
  // end.
  QvRunFrameTimingSet(1);
  int host = 0;
  run->audioHost = &host;
  // The 50,000 left over is above the 48,970 that a last whole frame needs, so this counts as 5.
  // With a post's 346,888 added it is 6 x 346,886 + 50,002, which counts as 6.
  const int32_t budget = 346886 * 5 + 50000;  // 5 whole frames
  QvRunTransitionHooks h = FakeHostHooks();
  h.costLoadFrames = InjectedCost;
  h.audioHeldKind = [](void*) { return int32_t(1); };
  h.audioHeldKindClear = [](void*) { g_audio.calls.push_back("kind cleared"); };
  h.audioApuCycles = [](void*, void*) { return uint32_t(1000); };
  h.audioRunMaster = [](void*, void*, int32_t c) { g_audio.calls.push_back("master " + std::to_string(c)); };
  h.audioRunTo = [](void*, void*, uint32_t t) { g_audio.calls.push_back("to " + std::to_string(t)); };
  h.audioSetCallMode = [](void*, void*, int32_t m) { g_audio.calls.push_back("mode " + std::to_string(m)); };
  h.audioLastCallCycles = [](void*, void*) { return int32_t(357368); };  // one frame with the refresh
  h.audioPostLineSet = [](void*, int32_t line) { g_audio.postLines.push_back(line); };
  QvRunTransitionHooksSet(&h);
  g_cost.black = 5;
  g_cost.budget = budget;
  LoadStandard();
  EXPECT_EQ(run->trans.loadSoundValid, 1);
  // The APU clock as it stood at the load, the origin from which the times of later posts are
  // counted.
  EXPECT_EQ(run->trans.loadSoundApu, 1000u);
  Record();
  // W = 1,000 for the first; the second lies ten frames on.
  Queue({{-budget + 1000, 0x21u}, {-budget + 346888 * 10, 0x22u}});
  // The load made audio calls of its own; dropping them leaves the post's calls alone to compare.
  g_audio.calls.clear();
  testing::internal::CaptureStdout();
  QvTestTransitionFrames(*t, 1);
  const std::string out = testing::internal::GetCapturedStdout();
  ASSERT_EQ(log.count, 1);
  EXPECT_EQ(log.posts[0].bytes[0], 0x21);
  // The order matters: the sound side must reach the post's time before the command is sent, and
  // the call mode is raised around the post and then put back to 0.
  EXPECT_EQ(g_audio.calls, (std::vector<std::string>{"to 1290", "mode 2", "mode 0"}));
  // W = 1,000 scales to 1,030 with the refresh, and (5,035 + 1,030) / 1,364 + 225 is 229. The -1
  // afterwards takes the line away again, so it holds for this post alone.
  EXPECT_EQ(g_audio.postLines, (std::vector<int32_t>{229, -1}));
  // 4 frames left, and the post's 346,888 cycles make the budget 6 frames.
  EXPECT_EQ(run->trans.loadBudget, budget + 346888);
  EXPECT_EQ(run->trans.blackFrames, 5);
  EXPECT_EQ(QvFieldDeferredSoundCount(), 1);
  EXPECT_EQ(out, "loadpost: f" + std::to_string(Frame() - 1) +
                     " 1 JSL at APU 1290 (W 1000), 5 frame(s) before the load's end, 1 crossed\n");
  QvRunFrameTimingSet(0);
}

// A command due before the load even began gives a negative W. It is posted at once, and its line
// has to be brought back into the range of a real frame.
TEST_F(DeferredSound, ACommandStampedLongBeforeTheLoadsEndIsPostedOnALineOfTheFrame) {
  g_audio = AudioRecord{};
  int host = 0;
  run->audioHost = &host;
  const int32_t budget = 346886 * 5 + 50000;
  QvRunTransitionHooks h = FakeHostHooks();
  h.costLoadFrames = InjectedCost;
  h.audioHeldKind = [](void*) { return int32_t(1); };
  h.audioApuCycles = [](void*, void*) { return uint32_t(1000); };
  h.audioPostLineSet = [](void*, int32_t line) { g_audio.postLines.push_back(line); };
  QvRunTransitionHooksSet(&h);
  g_cost.black = 5;
  g_cost.budget = budget;
  LoadStandard();
  Record();
  Queue({{-budget - 2000000, 0x21u}});  // W = -2,000,000
  QvTestTransitionFrames(*t, 1);
  ASSERT_EQ(log.count, 1);
  // (5,035 + trunc(W x 357,368 / 346,888)) / 1,364 + 225 is -1,281: line 29,
  // not a negative one.
  EXPECT_EQ(g_audio.postLines, (std::vector<int32_t>{29, -1}));
}

// The kind of wait held when a load begins selects a fixed number of master cycles for the sound
// side to run. With no kind held, a pending reset charge is used instead, and with neither nothing
// runs.
TEST_F(DeferredSound, TheWaitBeforeALoadRunsTheSoundSideForItsKind) {
  struct Case {
    int32_t kind, reset;
    const char* master;  // "" none
  } cases[] = {{1, 0, "master 8811"}, {2, 0, "master 3868"}, {3, 0, "master 8478"}, {4, 0, "master 8706"},
               {5, 0, "master 4148"}, {6, 0, "master 63090"}, {9, 0, "master 8811"}, {0, 1, "master 106834"},
               {0, 0, ""}};
  // Static because a lambda without captures can read it, which it could not do with an ordinary
  // local.
  static int32_t kind = 0;
  for (const Case& c : cases) {
    Open();
    g_audio = AudioRecord{};
    int host = 0;
    run->audioHost = &host;
    run->trans.resetChargePending = c.reset;
    kind = c.kind;
    QvRunTransitionHooks h = FakeHostHooks();
    h.audioHeldKind = [](void*) { return kind; };
    h.audioApuCycles = [](void*, void*) { return uint32_t(5); };
    h.audioRunMaster = [](void*, void*, int32_t m) { g_audio.calls.push_back("master " + std::to_string(m)); };
    QvRunTransitionHooksSet(&h);
    LoadStandard();
    const std::vector<std::string> want = *c.master ? std::vector<std::string>{c.master} : std::vector<std::string>{};
    EXPECT_EQ(g_audio.calls, want) << c.kind;
    // Kind 1 alone leaves a valid clock origin for the black frames. Kind 9 runs the same 8,811
    // cycles but leaves none.
    EXPECT_EQ(run->trans.loadSoundValid, c.kind == 1 ? 1 : 0) << c.kind;
  }
}

// The first load holds kind 1 and runs 8,811 cycles, and the pending reset charge is dropped with
// it. The second load holds no kind, so a charge still pending would show up as a second call.
TEST_F(DeferredSound, AResetsWaitIsChargedOnceAtTheNextLoadWhateverItsKind) {
  static int32_t kind = 0;
  g_audio = AudioRecord{};
  int host = 0;
  run->audioHost = &host;
  run->trans.resetChargePending = 1;
  QvRunTransitionHooks h = FakeHostHooks();
  h.audioHeldKind = [](void*) { return kind; };
  h.audioRunMaster = [](void*, void*, int32_t m) { g_audio.calls.push_back("master " + std::to_string(m)); };
  QvRunTransitionHooksSet(&h);
  kind = 1;  // the field's own wait comes first; the reset's is spent with it
  LoadStandard();
  kind = 0;
  LoadStandard();
  EXPECT_EQ(g_audio.calls, (std::vector<std::string>{"master 8811"}));
}

// While idle, the game can start a fade-out through $0117 and $0119. gameFade then marks that the
// screen follows the byte at $0119 and is not counted down by the machine.
TEST_F(Transition, TheGamesOwnFadeOutFollowsItsBrightnessByte) {
  LoadStandard();
  run->transition = 0;
  run->brightness = 15;
  QvWramWrite8(W(), 0x7E0117, 0x80);
  QvWramWrite8(W(), 0x7E0119, 0x09);
  run->gate.phase.state = 2;  // the gate warp holds it off
  QvTestTransitionFrames(*t, 1);
  EXPECT_EQ(run->transition, 0);
  EXPECT_EQ(run->trans.gameFade, 0);
  run->gate.phase.state = 0;
  QvTestTransitionFrames(*t, 1);
  EXPECT_EQ(run->transition, 1);
  EXPECT_EQ(run->trans.gameFade, 1);
  // The byte's 9 is taken over as it is; the machine's own step from 15 would have given 14.
  EXPECT_EQ(run->brightness, 9);  // not lowered by the machine
  // Dark: the staged destination becomes current for the exit commit.
  QvWramWrite8(W(), 0x7E0119, 0x00);
  // Two different values, so the check can tell the staged location at $0112 from the one current
  // at $0100.
  QvWramWrite16(W(), 0x7E0112, 0x0034);
  QvWramWrite16(W(), 0x7E0100, 0x0021);
  QvTestTransitionFrames(*t, 1);
  EXPECT_EQ(run->brightness, 0);
  EXPECT_EQ(QvWramRead16(W(), 0x7E0100), 0x0034);
  EXPECT_EQ(run->transition, 1);  // no request yet: stays dark
}

// Goes through the ordinary fade-out instead of loading at once, so fifteen frames pass before
// there is a field. The arrival and tile of -1 leave the position to the scene's start.
TEST_F(Transition, TheReentryTestRequestsTheStartLocationFacingZero) {
  QvWramWrite8(W(), 0x7E0104, 0x07);
  QvRunReentryLoad(run, 0x21);
  EXPECT_EQ(run->pending.kind, 1);
  EXPECT_EQ(run->pending.location, 0x21);
  EXPECT_EQ(run->pending.facing, 0);
  EXPECT_EQ(run->pending.arrivalX, -1.0);
  EXPECT_EQ(run->pending.tileX, -1);
  EXPECT_EQ(run->transition, 1);
  EXPECT_EQ(QvFieldStartSpotRequested(), 1);
  // Only the low two bits, the facing, are cleared: 7 becomes 4 and bit 2 survives.
  EXPECT_EQ(QvWramRead8(W(), 0x7E0104), 0x04);
  QvTestTransitionFrames(*t, 15);
  ASSERT_NE(run->field, nullptr);
  EXPECT_EQ(run->leadX, run->scene.startX);
}

// The order of the world calls is fixed: build, enter, ROM and far hook, then the boot seed. The
// seed's answer decides the next step: 0 means objects and tilemaps must still be made, 1 means
// they are there already and both calls are left out.
TEST_F(Transition, AWorldLoadWithTheIntroRestoresTheWorldAndCopiesTheRingBytes) {
  struct Case {
    int32_t seeded;
    std::vector<std::string> calls;
  } cases[] = {
      {0, {"init 3", "enter 40,48", "rom", "far", "seed", "objects", "tilemaps", "ring", "entered intro 1"}},
      {1, {"init 3", "enter 40,48", "rom", "far", "seed", "ring", "entered intro 1"}},
  };
  static int32_t seeded = 0;
  for (const Case& c : cases) {
    Open();
    g_audio = AudioRecord{};
    seeded = c.seeded;
    QvRunTransitionHooks h{};
    h.worldInit = [](void*, const QvAssetContainer*, int32_t world) {
      g_audio.calls.push_back("init " + std::to_string(world));
      return int32_t(1);
    };
    h.worldEnter = [](void*, int32_t x, int32_t y) {
      g_audio.calls.push_back("enter " + std::to_string(x) + "," + std::to_string(y));
    };
    h.worldSetRom = [](void*, const uint8_t*, int32_t) { g_audio.calls.push_back("rom"); };
    h.worldSetFarHook = [](void*) { g_audio.calls.push_back("far"); };
    h.worldSeedBoot = [](void*) {
      g_audio.calls.push_back("seed");
      return seeded;
    };
    h.worldObjectsRestore = [](void*) { g_audio.calls.push_back("objects"); };
    h.worldTilemapBuild = [](void*) { g_audio.calls.push_back("tilemaps"); };
    h.worldRingBytes = [](void*, uint8_t out[8]) {
      g_audio.calls.push_back("ring");
      // Eight different values, so a swapped or shifted copy into $00E3 to $00EA would be noticed.
      for (int i = 0; i < 8; i++) out[i] = uint8_t(0xA0 + i);
      return int32_t(1);
    };
    h.worldEntered = [](void*, QvRun*, int32_t intro) {
      g_audio.calls.push_back("entered intro " + std::to_string(intro));
    };
    QvRunTransitionHooksSet(&h);
    run->cl.worldTest = 1;
    run->trans.worldTestStage = 2;
    run->pending.worldX = 40;
    run->pending.worldY = 48;
    run->pending.ngIntro = 1;
    run->pending.buildWorld = 1;
    run->pending.world = 3;
    QvTestTransitionRequest(run, 0, 2);
    testing::internal::CaptureStdout();
    QvTestTransitionFrames(*t, 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "worldtest: on the OVERWORLD at (40,48), stage 3\n");
    EXPECT_EQ(g_audio.calls, c.calls) << c.seeded;
    EXPECT_EQ(run->trans.worldBuilt, 1);
    EXPECT_EQ(run->pending.buildWorld, 0);
    for (uint32_t i = 0; i < 8; i++) EXPECT_EQ(QvWramRead8(W(), 0x7E00E3 + i), 0xA0 + i) << i;
    // The byte just after the eight, which the copy must leave at 0.
    EXPECT_EQ(QvWramRead8(W(), 0x7E00EB), 0);
    EXPECT_EQ(run->transition, 0);  // no black frame: idle at once
    EXPECT_EQ(run->brightness, 15);
    EXPECT_EQ(run->overworld, 1);
  }
}

// Kind 3 enters a location from the overworld. The load clears the overworld flag, moves the world
// test from stage 1 to 2, and logs the tile from the request with the location as three hex
// digits.
TEST_F(Transition, AnEntryFromTheOverworldEndsTheOverworldAndReportsItsTileInTheWorldTest) {
  run->overworld = 1;
  run->cl.worldTest = 1;
  run->trans.worldTestStage = 1;
  QvTestTransitionRequest(run, 0x21, 3);
  // Tiles are 16 units wide, so tile 9 has its middle at 9 x 16 + 8 = 152. The exact spot is what
  // places the lead.
  run->pending.arrivalX = 9 * 16 + 8;
  run->pending.arrivalY = 12 * 16 + 15.9375;
  run->pending.tileX = 9;
  run->pending.tileY = 12;
  run->pending.facing = 2;
  testing::internal::CaptureStdout();
  QvTestTransitionFrames(*t, 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "worldtest: ENTERED location 021 at tile (9,12)\n");
  ASSERT_NE(run->field, nullptr);
  EXPECT_EQ(run->overworld, 0);
  EXPECT_EQ(run->trans.worldTestStage, 2);
  EXPECT_EQ(run->leadX, 9 * 16 + 8);
  EXPECT_EQ(run->leadStepFacing, 2);
  EXPECT_EQ(run->transition, 2);
}

// The requested spot must reach two places that later code reads separately: the lead object in
// the field and the run's own leadX. Here both get x = 88.
TEST_F(Transition, ALoadPutsTheUnplacedLeadObjectAtTheRequestedSpot) {
  QvTestTransitionRequest(run, 0x21);
  run->pending.arrivalX = 5 * 16 + 8;
  run->pending.arrivalY = 6 * 16 + 15;
  run->pending.facing = 3;
  QvTestTransitionFrames(*t, 1);
  ASSERT_NE(run->field, nullptr);
  double x = 0, y = 0;
  ASSERT_NE(QvFieldObjPosGet(run->field, QvFieldLeadIndex(run->field), &x, &y), 0);
  EXPECT_EQ(x, 5 * 16 + 8);
  EXPECT_EQ(y, 6 * 16 + 15);
  EXPECT_EQ(run->leadX, 5 * 16 + 8);
  EXPECT_EQ(run->leadStepFacing, 3);
  // The shown facing comes from the field's byte at $0155, while leadStepFacing takes the one in
  // the request; the two need not agree.
  EXPECT_EQ(run->leadFacing, QvWramRead8(W(), 0x7E0155) & 3);
  EXPECT_EQ(run->trans.palSweepPending, 1);
  EXPECT_EQ(run->trans.noLeadLocation, -1);
}

// The load leaves OAM entries 0-3 at Y = 0, where the object bands never
// reach; the fade-in's first frame sweeps the palettes and parks them below
// the picture.
TEST_F(Transition, TheFadeInsFirstFrameParksTheFourEntriesBeforeTheBands) {
  LoadStandard();
  ASSERT_EQ(run->transition, 2);
  // An entry is four bytes and Y is the second, so entry e has its Y at $0701 + 4 x e. Checking
  // for 0 first proves that the next frame writes the 224.
  for (int e = 0; e < 4; e++) ASSERT_EQ(QvWramRead8(W(), 0x7E0701 + 4 * uint32_t(e)), 0) << "entry " << e;
  QvTestTransitionFrames(*t, 1);
  EXPECT_EQ(run->trans.palSweepPending, 0);
  for (int e = 0; e < 4; e++) EXPECT_EQ(QvWramRead8(W(), 0x7E0701 + 4 * uint32_t(e)), 224) << "entry " << e;
}

// The file name is the given base plus the location as three hex digits. It holds both banks of
// work RAM, 128 KiB, so offset 0x0100 is $7E0100.
TEST_F(Transition, QvLoadwalkDumpWritesTheWorkRamOfEachLoad) {
  const std::string base = dir.File("walk");
  QvTestEnv dump("QV_LOADWALK_DUMP", base.c_str());
  LoadStandard();
  const std::vector<uint8_t> bytes = QvTestReadFile(base + "_021.wram");
  ASSERT_EQ(bytes.size(), 131072u);
  EXPECT_EQ(bytes[0x0100], QvWramRead8(W(), 0x7E0100));
}

// The count is budget / 346,886, less one when the remainder is below 48,970. So 346,886 x 2 +
// 48,969 gives 1, and one cycle more gives 2; exactly 346,886 leaves no remainder and gives 0.
TEST(TransitionBudget, WholeFramesCountOneLessBelowTheRestLimit) {
  struct Case {
    int32_t budget, frames;
  } cases[] = {{346886 * 2 + 48969, 1}, {346886 * 2 + 48970, 2}, {346886, 0}, {346886 + 48970, 1}, {48970, 0}};
  for (const Case& c : cases) EXPECT_EQ(QvRunBudgetFrames(c.budget), c.frames) << c.budget;
}

}  // namespace

namespace {

// The load's 32-bit APU sums reach the side's 64-bit clock across the wrap:
// a target ahead of it runs the side there, one behind it runs nothing.
TEST(TransitionAudio, ALoadsThirtyTwoBitTargetIsTheNearestAheadOfTheSidesClock) {
  QvRunTransitionHooksSet(nullptr);
  QvTestAudioRig rig("ref");
  ASSERT_NE(rig.h(), nullptr);
  // 0x100 cycles short of the 32-bit wrap, so adding 0x200 gives the target 0x100, a smaller
  // number than the clock it starts from.
  const uint32_t start = 0xFFFFFF00u;
  rig.h()->reference->cycles = start;
  EXPECT_EQ(QvRunAudioApuCycles(rig.h()), start);
  QvRunAudioRunTo(rig.h(), start + 0x200u);  // 0x100, past the wrap
  const uint32_t now = QvRunAudioApuCycles(rig.h());
  // Unsigned subtraction gives the distance across the wrap: 0x100 - 0xFFFFFF00 is 0x200.
  const uint32_t ran = now - start;
  EXPECT_GE(ran, 0x200u);
  EXPECT_LT(ran, 0x200u + 64);  // one instruction past at most
  // Taken as an unsigned distance, this target would lie almost 2^32 cycles ahead and the side
  // would run for all of them; it has to count as a little behind.
  QvRunAudioRunTo(rig.h(), start);  // behind: nothing runs
  EXPECT_EQ(QvRunAudioApuCycles(rig.h()), now);
}

}  // namespace
