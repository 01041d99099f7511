// Scripted input on a run record built by hand: the walk text's
// wait-and-hold and step forms, the walk pipe answered line by line by the
// test over pipes of its own, overlong answer lines and the "--play" script.
#include "run/scripted_input.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "field/field_state.h"
#include "field/field_tick.h"
#include "field/vm.h"
#include "field/walk_script.h"
#include "field/wram.h"
#include "run/debug_keys.h"
#include "run/frame_loop.h"
#include "run/run_record.h"
#include "support/debug_state_rig.h"
#include "support/synthetic_script.h"
#include "support/temp_files.h"

namespace {

// What the walk readers left in the loop's words after one frame.
struct Walk {
  int32_t dx, dy, heldA, b, start, x;
  uint16_t held;
  int32_t a, up, down, left, right;
  bool operator==(const Walk&) const = default;
};
void PrintTo(const Walk& w, std::ostream* os) {
  *os << "dx " << w.dx << " dy " << w.dy << " heldA " << w.heldA << " b " << w.b << " start " << w.start
      << " x " << w.x << " held " << w.held << " a " << w.a << " up " << w.up << " down " << w.down
      << " left " << w.left << " right " << w.right;
}

struct Rig {
  std::unique_ptr<QvRun> run{new QvRun{}};
  std::unique_ptr<QvWram> wram{new QvWram{}};
  std::unique_ptr<QvFieldState> field{new QvFieldState{}};
  QvFrameLoop loop{};
  FILE* out = tmpfile();  // the end line and the wait trace
  QvScriptedInputHooks hooks{};
  std::vector<uint8_t> battleImage = std::vector<uint8_t>(0x10000);
  int battleHasImage = 0;

  Rig() {
    QvScriptedInputTestReset();
    QvFieldPlayTestReset();
    field->wram = wram.get();
    run->field = field.get();
    hooks.user = this;
    hooks.out = out;
    hooks.battleMemory = [](void* u, const QvRun*) -> const uint8_t* {
      Rig* r = static_cast<Rig*>(u);
      return r->battleHasImage ? r->battleImage.data() : nullptr;
    };
    QvScriptedInputHooksSet(&hooks);
  }
  ~Rig() {
    QvScriptedInputTestReset();
    if (out) fclose(out);
  }
  // One frame as the loop runs it: the walk words cleared first.
  Walk Frame(int32_t frame) {
    run->frame = uint32_t(frame);
    loop.edges = QvFrameEdges{};
    loop.walkDx = loop.walkDy = loop.walkHeldA = loop.walkB = loop.walkStart = loop.walkX = 0;
    loop.walkHeld = 0;
    QvRunScriptedInput(run.get(), &loop);
    return Walk{loop.walkDx, loop.walkDy, loop.walkHeldA, loop.walkB, loop.walkStart, loop.walkX, loop.walkHeld,
                loop.edges.a, loop.edges.up, loop.edges.down, loop.edges.left, loop.edges.right};
  }
  std::string Out() {
    fflush(out);
    rewind(out);
    std::string s;
    char buf[256];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, out)) > 0) s.append(buf, n);
    return s;
  }
};

constexpr Walk kNone{};
Walk Right(int edge) { return Walk{1, 0, 0, 0, 0, 0, 0x80, 0, 0, 0, 0, edge}; }

// ---- Wait-and-hold form ----

TEST(WaitAndHold, WalksRightThreeFramesWaitsForTheByteThenPressesAOnce) {
  Rig r;
  r.run->cl.walkScript = "H80:3,W1234=5,H100:1";
  EXPECT_EQ(r.Frame(0), Right(1));
  EXPECT_EQ(r.Frame(1), Right(0));
  EXPECT_EQ(r.Frame(2), Right(0));
  QvWramWrite8(r.wram.get(), 0x7E1234, 4);
  EXPECT_EQ(r.Frame(3), kNone);
  EXPECT_EQ(r.Frame(4), kNone);
  QvWramWrite8(r.wram.get(), 0x7E1234, 5);
  EXPECT_EQ(r.Frame(5), (Walk{0, 0, 1, 0, 0, 0, 0x100, 1, 0, 0, 0, 0}));
  EXPECT_EQ(QvRunWalkEndFrame(), -1);
  EXPECT_EQ(r.Frame(6), kNone);
  EXPECT_EQ(QvRunWalkEndFrame(), 6);
  r.Frame(7);
  EXPECT_EQ(r.Out(), "walkscript-end f6\n");
}

TEST(WaitAndHold, ASecondHoldOfTheSameMaskGivesNoNewEdges) {
  Rig r;
  r.run->cl.walkScript = "H80:1,H80:1,H81:1,W0=0";
  EXPECT_EQ(r.Frame(0), Right(1));
  EXPECT_EQ(r.Frame(1), Right(0));
  Walk third = Right(0);
  third.held = 0x81;
  third.b = 1;  // only the newly pressed B
  EXPECT_EQ(r.Frame(2), third);
}

TEST(WaitAndHold, RunsOnceForEachFrameNumber) {
  Rig r;
  r.run->cl.walkScript = "H10:2,W0=0";
  EXPECT_EQ(r.Frame(0).dy, -1);
  EXPECT_EQ(r.Frame(0), kNone);  // the same frame again: nothing consumed
  EXPECT_EQ(r.Frame(1).dy, -1);
  EXPECT_EQ(r.Frame(2), kNone);
}

TEST(WaitAndHold, AnOtherLetterHoldsNothingForItsFrames) {
  Rig r;
  r.run->cl.walkScript = "N:2,H20:1,W0=1";
  EXPECT_EQ(r.Frame(0), kNone);
  EXPECT_EQ(r.Frame(1), kNone);
  EXPECT_EQ(r.Frame(2), (Walk{0, 1, 0, 0, 0, 0, 0x20, 0, 0, 1, 0, 0}));
}

struct BattleWaitCase {
  const char* text;
  int battle;
  int met;
};
class BattleWait : public ::testing::TestWithParam<BattleWaitCase> {};

TEST_P(BattleWait, TheBattleAddressWaitsForABattleOrForNone) {
  const BattleWaitCase& c = GetParam();
  Rig r;
  std::string text = std::string(c.text) + ",H200:1";
  r.run->cl.walkScript = text.c_str();
  r.loop.battle = c.battle;
  EXPECT_EQ(r.Frame(0).x, c.met) << c.text << " battle " << c.battle;
}
INSTANTIATE_TEST_SUITE_P(Walk, BattleWait,
                         ::testing::Values(BattleWaitCase{"WFFFFF=1", 1, 1}, BattleWaitCase{"WFFFFF=1", 0, 0},
                                           BattleWaitCase{"WFFFFF=0", 0, 1}, BattleWaitCase{"WFFFFF=0", 1, 0},
                                           BattleWaitCase{"WFFFFF!1", 0, 1}, BattleWaitCase{"WFFFFF!0", 1, 1}));

TEST(WaitAndHold, AWaitAtOrPastTheBattleImageNeverEndsWhileThatBattleRuns) {
  Rig r;
  r.run->cl.walkScript = "W10000!7,H200:1";
  QvWramWrite8(r.wram.get(), 0x7F0000, 9);  // the field's byte differs
  r.loop.battle = 1;
  r.battleHasImage = 1;
  for (int f = 0; f < 5; ++f) EXPECT_EQ(r.Frame(f), kNone) << f;
  r.battleHasImage = 0;  // a battle without its own image: the field's RAM
  EXPECT_EQ(r.Frame(5).x, 1);
}

TEST(WaitAndHold, TheBattleImageIsReadWhileABattleRuns) {
  Rig r;
  r.run->cl.walkScript = "W0200=33,H200:1";
  r.battleImage[0x200] = 0x33;
  r.loop.battle = 1;
  r.battleHasImage = 1;
  EXPECT_EQ(r.Frame(0).x, 1);
}

TEST(WaitAndHold, AnAddressPastTheWorkRamOrNoLocationIsNeverMet) {
  Rig r;
  r.run->cl.walkScript = "W20000!1,H200:1";
  EXPECT_EQ(r.Frame(0), kNone);
  Rig r2;
  r2.run->field = nullptr;
  r2.run->cl.walkScript = "W0!1,H200:1";
  EXPECT_EQ(r2.Frame(0), kNone);
}

TEST(WaitAndHold, AWaitAddressPastThirtyTwoBitsIsNeverMet) {
  Rig r;
  r.run->cl.walkScript = "W100001234=5,H200:1";
  QvWramWrite8(r.wram.get(), 0x7E1234, 5);
  for (int f = 0; f < 3; ++f) EXPECT_EQ(r.Frame(f), kNone) << f;
}

TEST(WaitAndHold, TheWaitTraceNamesTheMetWait) {
  QvTestEnv env("QV_WSDBG", "1");
  Rig r;
  r.run->cl.walkScript = "W1F0=2A,H1:1";
  QvWramWrite8(r.wram.get(), 0x7E01F0, 0x2A);
  r.loop.battle = 0;
  r.Frame(12);
  EXPECT_EQ(r.Out(), "wsdbg f12 met W001F0=2A (fight 0)\n");
}

// ---- Step form ----

struct StepCase {
  const char* text;
  int32_t frame;
  Walk want;
};
class WalkSteps : public ::testing::TestWithParam<StepCase> {};

// Every frame up to the case's frame runs, as in a run.
TEST_P(WalkSteps, TheStepOfTheFrameActs) {
  const StepCase& c = GetParam();
  Rig r;
  r.run->cl.walkScript = c.text;
  Walk got{};
  for (int32_t f = 0; f <= c.frame; ++f) got = r.Frame(f);
  EXPECT_EQ(got, c.want) << c.text << " f" << c.frame;
}
INSTANTIATE_TEST_SUITE_P(
    Walk, WalkSteps,
    ::testing::Values(
        // Directions hold on every frame, their edge is on the first only.
        StepCase{"r:3", 0, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}}, StepCase{"r:3", 2, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        StepCase{"r:3", 3, {}}, StepCase{"l:2", 0, {-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0}},
        StepCase{"u:2", 1, {0, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}, StepCase{"w:1,d:2", 1, {0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0}},
        StepCase{"e:1", 0, {1, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}, StepCase{"q:1", 0, {-1, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        StepCase{"x:1", 0, {1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}, StepCase{"z:1", 0, {-1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        StepCase{"A:2", 0, {0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0}}, StepCase{"A:2", 1, {0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        StepCase{"a:2", 0, {0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0}}, StepCase{"a:2", 1, {}},
        StepCase{"b:2", 0, {0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0}}, StepCase{"s:1", 0, {0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}},
        StepCase{"m:1", 0, {0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0}},
        // A held mask: edges of the bits new against the step before.
        StepCase{"H80:1,H181:2", 1, {1, 0, 1, 1, 0, 0, 0x181, 1, 0, 0, 0, 0}},
        StepCase{"H80:1,H181:2", 2, {1, 0, 1, 0, 0, 0, 0x181, 0, 0, 0, 0, 0}},
        StepCase{"r:1,H80:1", 1, {1, 0, 0, 0, 0, 0, 0x80, 0, 0, 0, 0, 1}},
        StepCase{"H30:1", 0, {0, 1, 0, 0, 0, 0, 0x30, 0, 1, 1, 0, 0}},
        // A step without a count is skipped; so is one with a negative count.
        StepCase{"b,s:1", 0, {0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}},
        StepCase{"r:-5,l:2", 1, {-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        StepCase{"r:1", 9, {}}));

TEST(WalkStepForm, AFrameBeforeTheCachedStepStartsOverAndNegativeFramesPressNothing) {
  Rig r;
  r.run->cl.walkScript = "r:2,l:2";
  EXPECT_EQ(r.Frame(3).dx, -1);
  EXPECT_EQ(r.Frame(0), (Walk{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}));
  EXPECT_EQ(r.Frame(-3), kNone);
}

// ---- Walk pipe ----

// The other end of the walk pipe: answers each "wk %d" line with the
// frame's lines, then closes its end once it has answered every frame.
struct PipePeer {
  int toRunner[2];  // the runner's standard input
  int fromRunner[2];
  FILE* in = nullptr;
  FILE* out = nullptr;
  FILE* prompt = nullptr;  // the peer's end of the runner's output
  std::map<int, std::string> answers;
  std::vector<std::string> prompts;
  std::thread thread;

  PipePeer() {
    EXPECT_EQ(pipe(toRunner), 0);
    EXPECT_EQ(pipe(fromRunner), 0);
    in = fdopen(toRunner[0], "r");
    out = fdopen(fromRunner[1], "w");
    prompt = fdopen(fromRunner[0], "r");
  }
  void Start() {
    thread = std::thread([this] {
      size_t left = answers.size();
      char line[64];
      while (left > 0) {
        // A guard against a prompt that never comes (no flush): end the input.
        pollfd p{fromRunner[0], POLLIN, 0};
        if (poll(&p, 1, 5000) <= 0) break;
        if (!fgets(line, sizeof line, prompt)) break;
        prompts.push_back(line);
        int frame = -1;
        if (sscanf(line, "wk %d", &frame) != 1) continue;
        auto it = answers.find(frame);
        if (it == answers.end()) break;
        const std::string& a = it->second;
        if (write(toRunner[1], a.data(), a.size()) != ssize_t(a.size())) break;
        --left;
      }
      close(toRunner[1]);
    });
  }
  // The read end stays open until the runner's end is closed, so that a
  // prompt after the last answer does not meet a closed pipe.
  ~PipePeer() {
    if (thread.joinable()) thread.join();
    if (out) fclose(out);
    if (prompt) fclose(prompt);
    if (in) fclose(in);
  }
};

struct PipeRig : Rig {
  PipePeer peer;
  PipeRig() {
    hooks.in = peer.in;
    hooks.out = peer.out;
    QvScriptedInputHooksSet(&hooks);
    run->cl.walkPipe = 1;
    run->cl.walkScript = "";
  }
};

TEST(WalkPipe, EachFrameIsAnsweredAfterItsPromptWithPokesSnapshotsAndTheEnd) {
  PipeRig r;
  QvTestNotes notes;
  r.hooks.debugStateWrite = [](void* u, QvRun*, const char* path) {
    static_cast<Rig*>(u)->battleImage[0] = uint8_t(strlen(path));
    return 1;
  };
  QvScriptedInputHooksSet(&r.hooks);
  r.peer.answers[0] = "P1234 0A0Bc\n180 1\n";  // an odd last digit ends the poke
  r.peer.answers[1] = "180 0\n";
  r.peer.answers[2] = "S snap.state\nP1FFFF 7788\nE\n";  // the poke stops at $20000
  r.peer.Start();
  EXPECT_EQ(r.Frame(0), (Walk{1, 0, 1, 0, 0, 0, 0x180, 1, 0, 0, 0, 1}));
  EXPECT_EQ(QvWramRead8(r.wram.get(), 0x7E1234), 0x0A);
  EXPECT_EQ(QvWramRead8(r.wram.get(), 0x7E1235), 0x0B);
  EXPECT_EQ(QvWramRead8(r.wram.get(), 0x7E1236), 0x00);
  EXPECT_EQ(r.Frame(1), (Walk{1, 0, 1, 0, 0, 0, 0x180, 0, 0, 0, 0, 0}));
  EXPECT_EQ(r.Frame(1), (Walk{1, 0, 1, 0, 0, 0, 0x180, 0, 0, 0, 0, 0}));  // the same frame: no prompt
  EXPECT_EQ(r.Frame(2), kNone);
  EXPECT_EQ(QvRunWalkEndFrame(), 2);
  EXPECT_EQ(QvWramRead8(r.wram.get(), 0x7FFFFF), 0x77);
  EXPECT_EQ(r.battleImage[0], 10);  // the state was written at "snap.state"
  EXPECT_EQ(notes.Count("[walkpipe] f2 snapshot snap.state: ok\n"), 1);
  EXPECT_EQ(r.Frame(3), kNone);  // the peer closed its end: nothing pressed
  fflush(r.peer.out);
  r.peer.thread.join();
  EXPECT_EQ(r.peer.prompts, (std::vector<std::string>{"wk 0\n", "wk 1\n", "wk 2\n"}));
}

TEST(WalkPipe, ASnapshotThatCannotBeWrittenFailsAndNothingIsPokedWithoutALocation) {
  PipeRig r;
  QvTestNotes notes;
  r.hooks.debugStateWrite = [](void*, QvRun*, const char*) { return 0; };
  QvScriptedInputHooksSet(&r.hooks);
  r.peer.answers[4] = "S a.state\n0 0\n";
  r.peer.answers[5] = "P0010 FF\n0 0\n";
  r.peer.Start();
  EXPECT_EQ(r.Frame(4), kNone);
  EXPECT_EQ(notes.Count("[walkpipe] f4 snapshot a.state: FAIL\n"), 1);
  r.run->field = nullptr;
  EXPECT_EQ(r.Frame(5), kNone);
  EXPECT_EQ(QvWramRead8(r.wram.get(), 0x7E0010), 0);
}

// Without a writer of its own the snapshot is the debug keys' state file,
// with the lead's caller block, so that it loads back like an F5 save.
TEST(WalkPipe, ASnapshotWithoutAWriterSlotIsTheDebugStateFileWithTheLeadsBlock) {
  QvTestDebugStateRig rig;
  ASSERT_NE(rig.state, nullptr);
  QvScriptedInputTestReset();
  PipePeer peer;
  QvScriptedInputHooks hooks{};
  hooks.in = peer.in;
  hooks.out = peer.out;
  QvScriptedInputHooksSet(&hooks);
  rig.run->cl.walkPipe = 1;
  rig.run->cl.walkScript = "";
  rig.run->frame = 7;
  peer.answers[7] = "S pipe.state\n0 0\n";
  peer.Start();
  QvTestNotes notes;
  QvFrameLoop loop{};
  QvRunScriptedInput(rig.run.get(), &loop);
  EXPECT_EQ(notes.Count("[walkpipe] f7 snapshot pipe.state: ok\n"), 1);
  EXPECT_EQ(notes.Count("[run] NOT PORTED"), 0);
  QvDebugCallerBlock block{};
  EXPECT_EQ(QvDebugStateRead(rig.state, "pipe.state", &block), 2);
  EXPECT_EQ(block.leadX, 40);
  EXPECT_EQ(block.leadY, 56);
  EXPECT_EQ(block.leadFacing, 2);
  EXPECT_EQ(block.leadObjFacing, 3);
  QvScriptedInputTestReset();
}

// An address past 32 bits is out of range; cut to 32 bits it would name
// $0010 of the image.
TEST(WalkPipe, APokeAddressPastThirtyTwoBitsWritesNothing) {
  PipeRig r;
  r.peer.answers[0] = "P100000010 FF\nP20 01\n0 0\n";
  r.peer.Start();
  EXPECT_EQ(r.Frame(0), kNone);
  EXPECT_EQ(QvWramRead8(r.wram.get(), 0x7E0010), 0x00);
  std::unique_ptr<QvWram> want(new QvWram{});
  want->bytes[0x20] = 0x01;  // only the poke in range
  EXPECT_EQ(memcmp(r.wram->bytes, want->bytes, sizeof want->bytes), 0);
}

TEST(WalkPipe, TheRestOfAnOverlongLineIsNotTakenAsTheNextAnswer) {
  PipeRig r;
  // 63 characters are read; without dropping the rest, "20 1" would stand
  // as frame 1's answer and frame 1's own line as frame 2's.
  r.peer.answers[0] = "80 1" + std::string(59, ' ') + "20 1\n";
  r.peer.answers[1] = "40 1\n";
  r.peer.Start();
  EXPECT_EQ(r.Frame(0), Right(1));
  EXPECT_EQ(r.Frame(1), (Walk{-1, 0, 0, 0, 0, 0, 0x40, 0, 0, 0, 1, 0}));
}

TEST(WalkPipe, AnOverlongPokeWritesTheFirstTwentyThreeBytes) {
  PipeRig r;
  std::string hex;
  for (int i = 0; i < 30; ++i) {
    char b[3];
    snprintf(b, sizeof b, "%02X", 0x40 + i);
    hex += b;
  }
  r.peer.answers[0] = "P100 " + hex + "\n0 0\n";
  r.peer.Start();
  EXPECT_EQ(r.Frame(0), kNone);
  for (int i = 0; i < 23; ++i) EXPECT_EQ(QvWramRead8(r.wram.get(), 0x7E0100 + i), 0x40 + i) << i;
  EXPECT_EQ(QvWramRead8(r.wram.get(), 0x7E0117), 0);
}

TEST(WalkPipe, AMaskThatBeginsWithEIsAMaskNotTheEnd) {
  PipeRig r;
  r.peer.answers[0] = "E0 0\n";
  r.peer.Start();
  EXPECT_EQ(r.Frame(0).held, 0xE0);
  EXPECT_EQ(QvRunWalkEndFrame(), -1);
}

// ---- The "--play" script and the order of the readers ----

TEST(PlayScript, DrivesTheDirectionAndThePressesFrameByFrame) {
  Rig r;
  r.run->cl.playPath = "r:2 b";
  EXPECT_EQ(r.Frame(0).dx, 1);
  EXPECT_EQ(r.Frame(1).dx, 1);
  EXPECT_EQ(r.Frame(2), (Walk{0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(r.Frame(3), kNone);
}

TEST(PlayScript, RunsBeforeTheWalkTextWhichAddsItsOwnInput) {
  Rig r;
  r.run->cl.playPath = "d:1";
  r.run->cl.walkScript = "m:1";
  EXPECT_EQ(r.Frame(0), (Walk{0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0}));
}

TEST(ScriptedInput, AWaitInTheTextWinsOverThePipe) {
  Rig r;
  r.run->cl.walkPipe = 1;
  r.run->cl.walkScript = "W0=0,H8:1";
  EXPECT_EQ(r.Frame(0).start, 1);  // no prompt was written: stdin never read
  EXPECT_EQ(r.Out(), "");
}

// ---- Through the frame loop ----

std::vector<uint16_t> g_pads;  // the pad word the field frame handed the game

QvFrameLoopHooks QuietHooks() {
  QvFrameLoopHooks h{};
  h.touchEnabled = [](void*, int) { return 0; };
  h.touchMaskClear = [](void*) {};
  h.eventsPump = [](void*, QvRun*, QvFrameLoop*) { return 0; };
  h.cursorAutoHide = [](void*, QvPresenter*) {};
  h.stickRead = [](void*) { return uint16_t(0); };
  h.touchReset = [](void*) {};
  h.touchRead = [](void*) { return uint16_t(0); };
  h.padRead = [](void*) { return uint16_t(0); };
  h.padToGame = [](void*, QvRun*, uint16_t pad) { g_pads.push_back(pad); };
  h.titleSourceClear = [](void*) {};
  h.audioServiceFrame = [](void*, QvRun*) {};
  h.transitionStep = [](void*, QvRun*, QvFrameLoop*) {};
  h.menuGates = [](void*, QvRun*, QvFrameLoop*) {};
  h.debugKeysField = [](void*, QvRun*) {};
  h.debugKeysWorld = [](void*, QvRun*) {};
  h.stateFrames = [](void*, QvRun*) {};
  h.loadScreenEnd = [](void*, QvRun*) {};
  h.menuFadeStep = [](void*, QvRun*, QvFrameLoop*) {};
  h.pokes = [](void*, QvRun*) {};
  h.oracleStep = [](void*, QvRun*) {};
  h.fieldGates = [](void*, QvRun*, QvFrameLoop*) {};
  h.textBox = [](void*, QvRun*, QvFrameLoop*) {};
  h.sequences = [](void*, QvRun*, QvFrameLoop*) {};
  h.doorsChests = [](void*, QvRun*, QvFrameLoop*) {};
  h.leadStep = [](void*, QvRun*, QvFrameLoop*) {};
  h.audioCallMode = [](void*, QvRun*, int) {};
  h.irqLineSet = [](void*, int32_t) {};
  h.reloadFlush = [](void*, QvRun*) {};
  h.afterTick = [](void*, QvRun*, QvFrameLoop*) {};
  h.present = [](void*, QvRun*) {};
  h.pace = [](void*) {};
  h.oracleLockFrame = [](void*, int32_t) {};
  h.byteWatch = [](void*, QvRun*, int32_t) {};
  h.frameCopies = [](void*, QvRun*, int32_t) {};
  h.selftestSummary = [](void*, QvRun* run) {
    run->running = 0;
    return 0;
  };
  return h;
}

struct LoopCase {
  const char* text;
  int32_t transition;  // 3: a load's black frames freeze the input
  uint16_t pad;
};
class LoopPad : public ::testing::TestWithParam<LoopCase> {};

// The walk's direction leaves a frozen frame; its held mask stays.
TEST_P(LoopPad, TheLoopsScriptedInputReachesThePadWordUnlessFrozen) {
  const LoopCase& c = GetParam();
  static QvRun run;
  memset(static_cast<void*>(&run), 0, sizeof run);
  QvTestNotes notes;
  QvScriptedInputTestReset();
  QvFieldEngineReset();
  QvVmRoutesDefaults(QvVmRoutesGet());
  QvFieldTickTestReset();
  QvFrameLoopTestReset();
  QvTestScript sc(1);
  sc.Func(0, 0);
  sc.Ops({0x00});
  sc.Ops({0xB2});
  const std::vector<uint8_t> b = sc.Bytes();
  QvFieldState* state = QvFieldStateCreate(nullptr, b.data(), int32_t(b.size()), nullptr);
  ASSERT_NE(state, nullptr);
  uint8_t picture[16] = {};
  run.field = state;
  run.scene.state = state;
  run.scene.picture = picture;
  run.running = 1;
  run.brightness = 15;
  run.transition = c.transition;
  run.cl.reenterLocation = -1;
  run.cl.talkObject = -1;
  run.cl.headless = 1;
  run.stopFrame = 1;
  run.cl.walkScript = c.text;
  const QvFrameLoopHooks h = QuietHooks();
  QvFrameLoopHooksSet(&h);
  g_pads.clear();
  QvFrameLoopRun(&run);
  ASSERT_EQ(g_pads.size(), 1u);
  EXPECT_EQ(g_pads[0], c.pad) << c.text;
  EXPECT_EQ(notes.Count("[run] NOT PORTED: the scripted input (--play, walk scripts and the walk pipe)\n"), 0);
  run.scene.state = nullptr;
  run.scene.picture = nullptr;
  QvFieldStateFree(state);
  QvFrameLoopTestReset();
  QvScriptedInputTestReset();
}
INSTANTIATE_TEST_SUITE_P(Walk, LoopPad,
                         ::testing::Values(LoopCase{"r:2", 0, 0x80}, LoopCase{"r:2", 3, 0x00},
                                           LoopCase{"H80:2", 3, 0x80}, LoopCase{"s:1", 0, 0x08},
                                           LoopCase{"s:1", 3, 0x00}, LoopCase{"H108:1", 0, 0x108}));

}  // namespace
