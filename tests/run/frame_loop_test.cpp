// The frame loop on a run record built by hand: its stop rules, the order of
// its steps (every hook call recorded), the frame counter from its bias, the
// one-frame flags and the field tick on a synthetic field state.
#include "run/field_frame.h"
#include "run/frame_loop.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "audio/sound_mailbox.h"
#include "field/field_state.h"
#include "field/field_tick.h"
#include "field/pad_word.h"
#include "field/vm.h"
#include "field/wram.h"
#include "host/input.h"
#include "run/debug_switches.h"
#include "run/run_record.h"
#include "support/synthetic_script.h"
#include "support/temp_files.h"

namespace {

struct Rec {
  std::vector<std::string> calls;
  std::vector<int32_t> lockFrames;   // frame passed to the oracle's lock frame
  std::vector<int32_t> copyFrames;   // frame after the count
  std::vector<QvFrameEdges> gateEdges;  // the edges the menu gates saw
  std::vector<int32_t> gateReset;       // the reset-pending flag they saw
  int quitAt = -1;       // the pump asks to quit in the call with this index
  int overlayAt = -1;    // the pump raises the overlay request in this call
  int overlayQuit = 0;
  int summaryCode = 0;
  int pumps = 0;
  std::vector<uint16_t> touch;  // readings, one a frame (then 0)
  std::vector<uint16_t> stick;
  std::vector<int32_t> irqLines;
  QvRun* run = nullptr;
};
Rec* g_rec;

void Log(const char* what) { g_rec->calls.push_back(what); }

QvFrameLoopHooks RecordingHooks(Rec* r) {
  QvFrameLoopHooks h{};
  h.user = r;
  h.touchEnabled = [](void*, int) { Log("touchEnabled"); return 0; };
  h.touchMaskClear = [](void*) { Log("touchMaskClear"); };
  h.eventsPump = [](void*, QvRun*, QvFrameLoop* loop) {
    Log("eventsPump");
    int k = g_rec->pumps++;
    if (k == g_rec->overlayAt) loop->overlayRequest = 1;
    return k == g_rec->quitAt ? 1 : 0;
  };
  h.cursorAutoHide = [](void*, QvPresenter*) { Log("cursorAutoHide"); };
  h.stickRead = [](void*) {
    Log("stickRead");
    size_t k = size_t(g_rec->pumps - 1);
    return k < g_rec->stick.size() ? g_rec->stick[k] : uint16_t(0);
  };
  h.touchReset = [](void*) { Log("touchReset"); };
  h.touchRead = [](void*) {
    Log("touchRead");
    size_t k = size_t(g_rec->pumps - 1);
    return k < g_rec->touch.size() ? g_rec->touch[k] : uint16_t(0);
  };
  h.padRead = [](void*) { Log("padRead"); return uint16_t(0); };
  h.padToGame = [](void*, QvRun*, uint16_t) { Log("padToGame"); };
  h.overlayModalRun = [](void*, QvRun*) { Log("overlayModalRun"); return g_rec->overlayQuit; };
  h.titleSourceClear = [](void*) { Log("titleSourceClear"); };
  h.audioServiceFrame = [](void*, QvRun*) { Log("audioServiceFrame"); };
  h.transitionStep = [](void*, QvRun*, QvFrameLoop*) { Log("transitionStep"); };
  h.scriptedInput = [](void*, QvRun*, QvFrameLoop*) { Log("scriptedInput"); };
  h.menuGates = [](void*, QvRun*, QvFrameLoop* loop) {
    Log("menuGates");
    g_rec->gateEdges.push_back(loop->edges);
    g_rec->gateReset.push_back(loop->resetPending);
  };
  h.debugKeysField = [](void*, QvRun*) { Log("debugKeysField"); };
  h.debugKeysWorld = [](void*, QvRun*) { Log("debugKeysWorld"); };
  h.worldFrame = [](void*, QvRun* run) {
    Log("worldFrame");
    run->frame++;
    if (run->cl.headless && int32_t(run->frame) >= run->stopFrame) run->running = 0;
  };
  h.stateFrames = [](void*, QvRun*) { Log("stateFrames"); };
  h.loadScreenEnd = [](void*, QvRun*) { Log("loadScreenEnd"); };
  h.menuFadeStep = [](void*, QvRun*, QvFrameLoop*) { Log("menuFadeStep"); };
  h.menuFrame = [](void*, QvRun*, QvFrameLoop*) { Log("menuFrame"); return 0; };
  h.pokes = [](void*, QvRun*) { Log("pokes"); };
  h.oracleStep = [](void*, QvRun*) { Log("oracleStep"); };
  h.fieldGates = [](void*, QvRun*, QvFrameLoop*) { Log("fieldGates"); };
  h.textBox = [](void*, QvRun*, QvFrameLoop*) { Log("textBox"); };
  h.sequences = [](void*, QvRun*, QvFrameLoop*) { Log("sequences"); };
  h.doorsChests = [](void*, QvRun*, QvFrameLoop*) { Log("doorsChests"); };
  h.leadStep = [](void*, QvRun*, QvFrameLoop*) { Log("leadStep"); };
  h.audioCallMode = [](void*, QvRun*, int) { Log("audioCallMode"); };
  h.irqLineSet = [](void*, int32_t line) {
    Log("irqLineSet");
    g_rec->irqLines.push_back(line);
  };
  h.reloadFlush = [](void*, QvRun*) { Log("reloadFlush"); };
  h.afterTick = [](void*, QvRun*, QvFrameLoop*) { Log("afterTick"); };
  h.present = [](void*, QvRun*) { Log("present"); };
  h.pace = [](void*) { Log("pace"); };
  h.oracleLockFrame = [](void*, int32_t f) {
    Log("oracleLockFrame");
    g_rec->lockFrames.push_back(f);
  };
  h.byteWatch = [](void*, QvRun*, int32_t) { Log("byteWatch"); };
  h.frameCopies = [](void*, QvRun*, int32_t f) {
    Log("frameCopies");
    g_rec->copyFrames.push_back(f);
  };
  h.selftestSummary = [](void*, QvRun* run) {
    Log("selftestSummary");
    run->running = 0;
    return g_rec->summaryCode;
  };
  return h;
}

int Count(const Rec& r, const std::string& what) {
  int n = 0;
  for (const std::string& c : r.calls) n += c == what;
  return n;
}

class FrameLoop : public ::testing::Test {
 protected:
  QvTestNotes notes;
  static QvRun run;  // large: one for the program
  uint8_t picture[16] = {};
  QvFieldState* state = nullptr;
  Rec rec;

  void SetUp() override {
    TearDown();
    rec = Rec{};
    QvFieldEngineReset();
    QvVmRoutesDefaults(QvVmRoutesGet());
    QvVmTraceTestReset();
    QvFieldTickTestReset();
    QvRunDebugEnvTestReset();
    QvFrameLoopTestReset();
    memset(static_cast<void*>(&run), 0, sizeof run);
    // Object 0 rests at a halt: every tick leaves the script where it is.
    QvTestScript sc(1);
    sc.Func(0, 0);
    sc.Ops({0x00});
    sc.Ops({0xB2});
    const std::vector<uint8_t> b = sc.Bytes();
    state = QvFieldStateCreate(nullptr, b.data(), int32_t(b.size()), nullptr);
    ASSERT_NE(state, nullptr);
    run.field = state;
    run.scene.state = state;
    run.scene.picture = picture;
    run.running = 1;
    run.windowShown = 1;  // a windowed run unless a test says otherwise
    run.brightness = 15;
    run.cl.reenterLocation = -1;
    run.cl.talkObject = -1;
    rec.run = &run;
    g_rec = &rec;
    QvFrameLoopHooks h = RecordingHooks(&rec);
    QvFrameLoopHooksSet(&h);
  }
  void TearDown() override {
    run.scene.state = nullptr;
    run.scene.picture = nullptr;
    QvFieldStateFree(state);
    state = nullptr;
    QvFrameLoopTestReset();
  }
  void Headless(int32_t limit, int32_t bias = 0) {
    run.cl.headless = 1;
    run.stopFrame = limit;
    run.frame = uint32_t(bias);
  }
};
QvRun FrameLoop::run;

struct LimitCase {
  int32_t limit;
  int32_t bias;
};

TEST_F(FrameLoop, HeadlessRunStopsExactlyAtTheLimit) {
  const LimitCase cases[] = {{1, 0}, {2, 0}, {7, 0}, {60, 0}, {1, -91}, {3, -2}, {-5, 0}};
  for (const LimitCase& k : cases) {
    SCOPED_TRACE(std::to_string(k.limit) + " from " + std::to_string(k.bias));
    SetUp();
    Headless(k.limit, k.bias);
    rec.summaryCode = 7;
    const uint32_t ticks0 = QvFieldEngineGet()->tick;
    EXPECT_EQ(QvFrameLoopRun(&run), 7);
    // A limit at or below the first frame still lets that frame run.
    const int32_t frames = k.limit > k.bias ? k.limit - k.bias : 1;
    EXPECT_EQ(int32_t(run.frame), k.bias + frames);
    EXPECT_EQ(QvFrameLoopGet()->fieldTicks, frames);
    EXPECT_EQ(int32_t(QvFieldEngineGet()->tick - ticks0), frames);
    EXPECT_EQ(Count(rec, "present"), frames);
    EXPECT_EQ(Count(rec, "selftestSummary"), 1);
    EXPECT_EQ(rec.calls.back(), "selftestSummary");
    // Headless: never paced, never the debug keys.
    EXPECT_EQ(Count(rec, "pace"), 0);
    EXPECT_EQ(Count(rec, "debugKeysField"), 0);
    EXPECT_EQ(run.running, 0);
    TearDown();
  }
}

TEST_F(FrameLoop, FieldFramesAdvanceTheGamesPlayTimeClock) {
  Headless(5);
  ASSERT_EQ(QvWramRead8(state->wram, 0x7E0400), 0);
  QvFrameLoopRun(&run);
  EXPECT_EQ(QvWramRead8(state->wram, 0x7E0400), 5);
}

TEST_F(FrameLoop, WithoutASummarySlotTheRunsOwnSummaryEndsTheRun) {
  Headless(3);
  QvFrameLoopHooks h = *QvFrameLoopHooksGet();
  h.selftestSummary = nullptr;
  QvFrameLoopHooksSet(&h);
  testing::internal::CaptureStdout();
  EXPECT_EQ(QvFrameLoopRun(&run), 0);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(int32_t(run.frame), 3);
  EXPECT_EQ(run.running, 0);
  EXPECT_NE(out.find("selftest: scene "), std::string::npos) << out;
  EXPECT_NE(out.find(" f3 "), std::string::npos) << out;
}

// A battle or menu test that reaches the limit without its own report ends
// with the run's summary, like any headless run.
TEST_F(FrameLoop, ABattleOrMenuTestWithoutItsReportEndsWithTheRunsSummary) {
  for (int menu : {0, 1}) {
    SCOPED_TRACE(menu);
    Headless(3);
    run.running = 1;
    run.cl.battleTest = menu ? 0 : 1;
    run.cl.menuTest = menu;
    QvFrameLoopHooks h = *QvFrameLoopHooksGet();
    h.selftestSummary = [](void*, QvRun*) { return 0; };
    QvFrameLoopHooksSet(&h);
    EXPECT_EQ(QvFrameLoopRun(&run), 0);
    EXPECT_EQ(run.running, 0);
    EXPECT_EQ(QvFrameLoopGet()->summaryRan, 1);
    EXPECT_EQ(notes.text.find("the self-test summary"), std::string::npos) << notes.text;
    run.cl.battleTest = run.cl.menuTest = 0;
  }
}

// A run that something else ended in its last frame prints no summary.
TEST_F(FrameLoop, ARunEndedInItsLastFrameSkipsTheSummary) {
  Headless(1);
  run.running = 1;
  QvFrameLoopHooks h = *QvFrameLoopHooksGet();
  h.afterTick = [](void*, QvRun* r, QvFrameLoop*) { r->running = 0; };
  h.selftestSummary = [](void*, QvRun*) {
    ADD_FAILURE() << "the summary ran";
    return 0;
  };
  QvFrameLoopHooksSet(&h);
  QvFrameLoopRun(&run);
  EXPECT_EQ(QvFrameLoopGet()->summaryRan, 0);
}

TEST_F(FrameLoop, OneFieldFrameRunsItsStepsInOrder) {
  Headless(100);
  rec.quitAt = 0;
  run.cl.headless = 0;  // windowed: paced, debug keys
  run.audioHost = &rec;  // a stand-in host: the field frame must not read its ports
  QvRunFieldFrameHooks ff{};
  ff.audioReadPorts = [](void*, QvRun*) {};
  QvRunFieldFrameHooksSet(&ff);
  EXPECT_EQ(QvFrameLoopRun(&run), 0);
  QvRunFieldFrameHooksSet(nullptr);
  const std::vector<std::string> want = {
      "touchMaskClear", "eventsPump", "cursorAutoHide", "stickRead", "touchRead", "titleSourceClear",
      "audioServiceFrame", "transitionStep", "scriptedInput", "padRead", "menuGates", "debugKeysField",
      "stateFrames", "loadScreenEnd", "pokes", "oracleStep", "padToGame", "fieldGates", "textBox", "sequences",
      "doorsChests", "leadStep", "audioCallMode", "irqLineSet", "reloadFlush", "afterTick", "present", "pace",
      "oracleLockFrame", "byteWatch", "frameCopies"};
  // The window flag is off in tests: touch stays off without asking.
  EXPECT_EQ(rec.calls, want);
  EXPECT_EQ(QvFrameLoopGet()->fieldTicks, 1);
}

struct StopCase {
  const char* name;
  int quitAt, overlayAt, overlayQuit;
  bool picture;
  int32_t wantFrames;  // frames counted
  int32_t wantTicks;
};

TEST_F(FrameLoop, EachStopRuleEndsTheRunAtTheBottomOfItsFrame) {
  const StopCase cases[] = {
      // The quit request (window closed, a quit event, Escape) lets its frame run.
      {"quit in the first frame", 0, -1, 0, true, 1, 1},
      {"quit in the fourth frame", 3, -1, 0, true, 4, 4},
      // The overlay's "Quit the game".
      {"overlay quit", -1, 2, 1, true, 3, 3},
      // An overlay that is left without quitting: the run goes on to the quit.
      {"overlay kept", 5, 2, 0, true, 6, 6},
      // No location picture: the loop leaves at once, the frame is not counted.
      {"no picture", -1, -1, 0, false, 0, 0},
  };
  for (const StopCase& k : cases) {
    SCOPED_TRACE(k.name);
    SetUp();
    rec.quitAt = k.quitAt;
    rec.overlayAt = k.overlayAt;
    rec.overlayQuit = k.overlayQuit;
    if (!k.picture) run.scene.picture = nullptr;
    // Not headless: the frame limit does not stop a windowed run.
    run.stopFrame = 1;
    EXPECT_EQ(QvFrameLoopRun(&run), 0);
    EXPECT_EQ(int32_t(run.frame), k.wantFrames);
    EXPECT_EQ(QvFrameLoopGet()->fieldTicks, k.wantTicks);
    EXPECT_EQ(Count(rec, "present"), k.wantFrames);
    EXPECT_EQ(Count(rec, "overlayModalRun"), k.overlayAt >= 0 && k.overlayAt < k.wantFrames ? 1 : 0);
    EXPECT_EQ(Count(rec, "selftestSummary"), 0);
    // Leaving for want of a location goes straight to the shutdown.
    EXPECT_EQ(run.running, k.picture ? 0 : 1);
    TearDown();
  }
}

TEST_F(FrameLoop, HeadlessRunEndedBeforeItsSummaryDoesNotPass) {
  Headless(10);
  rec.quitAt = 1;
  EXPECT_EQ(QvFrameLoopRun(&run), 1);
  EXPECT_EQ(int32_t(run.frame), 2);
  EXPECT_EQ(Count(rec, "selftestSummary"), 0);
}

// Without a window nothing could end a run that is not headless: it ends
// after its frame. The host's own event pump runs when no pump is installed.
TEST_F(FrameLoop, ARunWithoutAWindowEndsAfterItsFrame) {
  QvFrameLoopHooks h = *QvFrameLoopHooksGet();
  h.eventsPump = nullptr;
  QvFrameLoopHooksSet(&h);
  run.windowShown = 0;
  EXPECT_EQ(QvFrameLoopRun(&run), 0);
  EXPECT_EQ(int32_t(run.frame), 1);
  EXPECT_EQ(Count(rec, "present"), 1);
  EXPECT_NE(notes.text.find("[run] NOT PORTED: the window (a run without one ends after this frame)"),
            std::string::npos)
      << notes.text;
}

TEST_F(FrameLoop, FrameCounterStartsAtTheBiasOfTheFreshStart) {
  Headless(2, -91);
  QvFrameLoopRun(&run);
  ASSERT_EQ(rec.lockFrames.size(), 93u);
  EXPECT_EQ(rec.lockFrames.front(), -91);
  EXPECT_EQ(rec.lockFrames[91], 0);
  EXPECT_EQ(rec.lockFrames.back(), 1);
  EXPECT_EQ(rec.copyFrames.front(), -90);
  EXPECT_EQ(rec.copyFrames.back(), 2);
  EXPECT_EQ(int32_t(run.frame), 2);
}

TEST_F(FrameLoop, EdgeFlagsLiveForOneFrame) {
  Headless(4);
  // Touch: A pressed in frame 0 and held in frame 1, released in 2, Up+B in 3.
  rec.touch = {0x100, 0x100, 0x000, 0x011};
  QvFrameLoopHooks h = *QvFrameLoopHooksGet();
  // A reset asked for in one frame is gone in the next.
  h.transitionStep = [](void*, QvRun*, QvFrameLoop* loop) {
    EXPECT_EQ(loop->resetPending, 0);
    EXPECT_STREQ(loop->resetReason, "");
    loop->resetPending = 1;
    strcpy(loop->resetReason, "C0/0000");
  };
  // The F8 key and Start set by the walk stay only for their frame.
  h.scriptedInput = [](void*, QvRun*, QvFrameLoop* loop) {
    if (g_rec->pumps == 2) loop->edges.f8 = loop->edges.start = 1;
  };
  QvFrameLoopHooksSet(&h);
  QvFrameLoopRun(&run);
  ASSERT_EQ(rec.gateEdges.size(), 4u);
  EXPECT_EQ(rec.gateEdges[0].a, 1);
  EXPECT_EQ(rec.gateEdges[0].confirm, 1);
  EXPECT_EQ(rec.gateEdges[1].a, 0);  // held, not new
  EXPECT_EQ(rec.gateEdges[1].confirm, 0);
  EXPECT_EQ(rec.gateEdges[1].f8, 1);
  EXPECT_EQ(rec.gateEdges[1].start, 1);
  EXPECT_EQ(rec.gateEdges[2].f8, 0);
  EXPECT_EQ(rec.gateEdges[2].start, 0);
  EXPECT_EQ(rec.gateEdges[3].up, 1);
  EXPECT_EQ(rec.gateEdges[3].b, 1);
  EXPECT_EQ(rec.gateEdges[3].a, 0);
  for (int32_t r : rec.gateReset) EXPECT_EQ(r, 1);
}

TEST_F(FrameLoop, FrozenInputDropsTheEdgesButKeepsF8) {
  Headless(1);
  run.transition = 3;  // a load's black frames
  rec.touch = {0x109};
  QvFrameLoopHooks h = *QvFrameLoopHooksGet();
  h.scriptedInput = [](void*, QvRun*, QvFrameLoop* loop) {
    loop->edges.f8 = 1;
    loop->walkDx = 1;
    loop->walkHeld = 0x0080;
  };
  QvFrameLoopHooksSet(&h);
  QvFrameLoopRun(&run);
  const QvFrameLoop* loop = QvFrameLoopGet();
  EXPECT_EQ(loop->inputFrozen, 1);
  EXPECT_EQ(loop->edges.a, 0);
  EXPECT_EQ(loop->edges.start, 0);
  EXPECT_EQ(loop->edges.f8, 1);
  EXPECT_EQ(loop->walkDx, 0);
  // The held mask stays and reaches the pad word.
  EXPECT_EQ(loop->pad & 0x0080, 0x0080);
  // The black frame holds the field and the play-time clock.
  EXPECT_EQ(QvWramRead8(state->wram, 0x7E0400), 0);
}

TEST_F(FrameLoop, FirstStickMoveMarksTheControllerAndResetsTouchOnce) {
  Headless(4);
  rec.stick = {0x00, 0x10, 0x10, 0x30};
  QvFrameLoopRun(&run);
  EXPECT_EQ(Count(rec, "touchReset"), 1);
  EXPECT_EQ(QvFrameLoopGet()->controllerInUse, 1);
  ASSERT_EQ(rec.gateEdges.size(), 4u);
  EXPECT_EQ(rec.gateEdges[0].up, 0);
  EXPECT_EQ(rec.gateEdges[1].up, 1);
  EXPECT_EQ(rec.gateEdges[2].up, 0);  // held
  EXPECT_EQ(rec.gateEdges[3].down, 1);
  EXPECT_EQ(rec.gateEdges[3].up, 0);
}

struct IrqCase {
  uint8_t byte010F;
  int32_t battle;
  int32_t line;
};

TEST_F(FrameLoop, FieldIrqLineFollowsTheGamesScreenBit) {
  const IrqCase cases[] = {{0x00, 0, 211}, {0x7F, 0, 211}, {0x80, 0, -1}, {0x00, 1, -1}};
  for (const IrqCase& k : cases) {
    SCOPED_TRACE(int(k.byte010F) * 10 + k.battle);
    SetUp();
    Headless(1);
    QvWramWrite8(state->wram, 0x7E010F, k.byte010F);
    QvFrameLoopHooks h = *QvFrameLoopHooksGet();
    // A battle that the field's gates report in this frame.
    if (k.battle) h.fieldGates = [](void*, QvRun*, QvFrameLoop* loop) { loop->battle = 1; };
    QvFrameLoopHooksSet(&h);
    QvFrameLoopRun(&run);
    ASSERT_EQ(rec.irqLines.size(), 1u);
    EXPECT_EQ(rec.irqLines[0], k.line);
    TearDown();
    // Without the stand-in the line reaches the sound posts.
    SetUp();
    Headless(1);
    QvWramWrite8(state->wram, 0x7E010F, k.byte010F);
    h.irqLineSet = nullptr;
    QvFrameLoopHooksSet(&h);
    QvSoundFieldIrqLineSet(-7);
    QvFrameLoopRun(&run);
    EXPECT_EQ(QvSoundFieldIrqLine(), k.line);
    EXPECT_TRUE(rec.irqLines.empty());
    QvSoundFieldIrqLineSet(-1);
    // A battle holds the play-time clock.
    EXPECT_EQ(QvWramRead8(state->wram, 0x7E0400), k.battle ? 0 : 1);
    TearDown();
  }
}

struct ModeCase {
  int32_t overworld, menuState;
  const char* runs;
};

TEST_F(FrameLoop, ModeFollowsTheOverworldFlagAndTheMenuState) {
  const ModeCase cases[] = {{0, 0, "field"}, {0, 2, "menu"},  {1, 0, "world"}, {1, 1, "world"},
                            {1, 2, "menu"},  {1, 4, "menu"}, {1, 5, "menu"},  {0, 3, "field"}};
  for (const ModeCase& k : cases) {
    SCOPED_TRACE(std::to_string(k.overworld) + "/" + std::to_string(k.menuState));
    SetUp();
    Headless(1);
    run.overworld = k.overworld;
    run.menu.state = k.menuState;
    QvFrameLoopRun(&run);
    const std::string mode = k.runs;
    EXPECT_EQ(Count(rec, "worldFrame"), mode == "world" ? 1 : 0);
    EXPECT_EQ(Count(rec, "menuFrame"), mode == "menu" ? 1 : 0);
    // The menu's fade-in hold (0/3) runs a field frame that holds the tick.
    EXPECT_EQ(QvFrameLoopGet()->fieldTicks, mode == "field" && k.menuState == 0 ? 1 : 0);
    // The overworld frame presents and counts its own frame.
    EXPECT_EQ(Count(rec, "present"), mode == "world" ? 0 : 1);
    // Only a field frame takes the oracle's lock frame.
    EXPECT_EQ(Count(rec, "oracleLockFrame"), mode == "field" ? 1 : 0);
    EXPECT_EQ(int32_t(run.frame), 1);
    TearDown();
  }
}

TEST_F(FrameLoop, ShotsDoneStopsAtTheHeadOfTheNextFrame) {
  QvFrameLoopHooks h = *QvFrameLoopHooksGet();
  h.afterTick = [](void*, QvRun*, QvFrameLoop* loop) {
    if (g_rec->pumps == 2) loop->shotsDone = 1;
  };
  QvFrameLoopHooksSet(&h);
  EXPECT_EQ(QvFrameLoopRun(&run), 0);
  EXPECT_EQ(int32_t(run.frame), 2);
  EXPECT_EQ(rec.pumps, 2);
}

TEST_F(FrameLoop, OverlayShotAtItsFrameSavesAndEndsTheRun) {
  QvTestEnv shot{"QV_OVERLAY_SHOT", "out/x.bmp@2:9"};
  QvFrameLoopHooks h = *QvFrameLoopHooksGet();
  h.overlayReady = [](void*) { return 1; };
  h.overlayShot = [](void*, QvRun* run, const char* path, int tab, int* w, int* hh) {
    Log("overlayShot");
    EXPECT_EQ(int32_t(run->frame), 2);
    EXPECT_STREQ(path, "out/x.bmp");
    EXPECT_EQ(tab, 9);
    *w = 512;
    *hh = 448;
    return 1;
  };
  QvFrameLoopHooksSet(&h);
  testing::internal::CaptureStdout();
  EXPECT_EQ(QvFrameLoopRun(&run), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "overlay-shot: f2 tab 9 -> out/x.bmp (512x448)\n");
  EXPECT_EQ(Count(rec, "overlayShot"), 1);
  // The frame of the shot still runs to its end.
  EXPECT_EQ(int32_t(run.frame), 3);
}

struct ShotCase {
  const char* value;
  const char* path;
  int32_t frame, tab;
};

TEST(OverlayShot, ValueNamesPathFrameAndTab) {
  const ShotCase cases[] = {
      {"shot.bmp", "shot.bmp", 60, 0},
      {"shot.bmp@5:9", "shot.bmp", 5, 9},
      {"C:shot.bmp", "C:shot.bmp", 60, 0},
      {"C:\\x\\shot.bmp@12", "C:\\x\\shot.bmp", 12, 0},
      {"a/b.bmp:3", "a/b.bmp", 60, 3},
      {"a@1@2.bmp@7", "a@1@2.bmp", 7, 0},
  };
  for (const ShotCase& k : cases) {
    SCOPED_TRACE(k.value);
    QvOverlayShotTarget s;
    QvOverlayShotParse(k.value, &s);
    EXPECT_STREQ(s.path, k.path);
    EXPECT_EQ(s.frame, k.frame);
    EXPECT_EQ(s.tab, k.tab);
  }
  // At most 511 characters are used.
  std::string longPath(600, 'p');
  QvOverlayShotTarget s;
  QvOverlayShotParse(longPath.c_str(), &s);
  EXPECT_EQ(strlen(s.path), 511u);
}

}  // namespace

// End to end: a button held on a game controller is in the pad word the
// frame hands to the game, so the game's joypad block shows it.
TEST_F(FrameLoop, AControllerButtonReachesTheGamesJoypadBlock) {
  SDL_setenv("SDL_VIDEODRIVER", "dummy", 1);
  ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
  const int idx = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                            SDL_CONTROLLER_BUTTON_MAX, 0);
  ASSERT_GE(idx, 0) << SDL_GetError();
  ASSERT_EQ(QvInputControllerOpen(), 1);
  SDL_Joystick* j = SDL_GameControllerGetJoystick(QvInputController());
  ASSERT_NE(j, nullptr);
  SDL_JoystickSetVirtualButton(j, SDL_CONTROLLER_BUTTON_B, 1);      // the console's A
  SDL_JoystickSetVirtualButton(j, SDL_CONTROLLER_BUTTON_START, 1);  // Start
  SDL_GameControllerUpdate();
  QvInputControllerInUseSet(1);

  QvFrameLoopHooks h = RecordingHooks(&rec);
  h.padRead = nullptr;
  h.padToGame = nullptr;
  QvFrameLoopHooksSet(&h);
  QvFieldInputHooks input{};
  input.padRead = [](void*) { return QvInputPadRead(); };
  QvFieldInputHooksSet(&input);
  Headless(1);
  QvFrameLoopRun(&run);

  // Held $F2 and new presses $F0: A in bit 7, Start in bit 0.
  EXPECT_EQ(QvWramRead8(state->wram, 0x7E00F2), 0x81);
  EXPECT_EQ(QvWramRead8(state->wram, 0x7E00F0), 0x81);
  EXPECT_EQ(QvInputGameCurrent(), 0x1080);

  QvFieldInputHooksSet(nullptr);
  SDL_JoystickDetachVirtual(idx);
  SDL_Quit();
}

// The host's own pump: a quit event (the window closed) ends the run at the
// bottom of its frame.
TEST_F(FrameLoop, TheHostsPumpEndsTheRunOnAQuitEvent) {
  SDL_setenv("SDL_VIDEODRIVER", "dummy", 1);
  ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
  QvFrameLoopHooks h = RecordingHooks(&rec);
  h.eventsPump = nullptr;
  QvFrameLoopHooksSet(&h);
  SDL_Event e{};
  e.type = SDL_QUIT;
  ASSERT_EQ(SDL_PushEvent(&e), 1);
  EXPECT_EQ(QvFrameLoopRun(&run), 0);
  EXPECT_EQ(run.running, 0);
  EXPECT_EQ(int32_t(run.frame), 1);
  EXPECT_EQ(Count(rec, "present"), 1);
  SDL_Quit();
}
