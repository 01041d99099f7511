// The sequences step on a run record built by hand: each scene request's
// path with the null stages (declined, then held), stages a test opens with
// their black frames from the opening's costs, the sound settle's
// conditions, the title's sound stretch and pad, the op $FF fade, the gate
// warp's set-up and end, the reboots into a location and into the world, and
// the field frame, the field's finish and the audio output service reading
// the dispatch's words without slots of their own.
#include "run/sequence_dispatch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "audio/audio_host.h"
#include "audio/audio_output.h"
#include "audio/cpu_timeline.h"
#include "data/lz.h"
#include "data/table_registry.h"
#include "field/field_state.h"
#include "field/field_tick.h"
#include "field/vm.h"
#include "field/wram.h"
#include "host/battery_save.h"
#include "host/options.h"
#include "oracle/timing_rules.h"
#include "run/field_finish.h"
#include "run/field_frame.h"
#include "run/frame_loop.h"
#include "run/reboot.h"
#include "run/run_flags.h"
#include "run/run_record.h"
#include "run/sound_startup.h"
#include "run/start_capture.h"
#include "field/stage_list.h"
#include "run/transition_hooks.h"
#include "sequence/seq_frame.h"
#include "sequence/seq_glue.h"
#include "sequence/seq_host.h"
#include "sequence/title_scene.h"
#include "support/host_sound_data.h"
#include "support/lz_writer.h"
#include "support/synthetic_rom.h"
#include "support/state_file_seeds.h"
#include "support/synthetic_script.h"
#include "support/temp_files.h"

namespace {

// What the slots saw.
struct Calls {
  // The recorder slots append here in call order, e.g. "nmi1", "mode2", "stop2", so a test can
  // compare the whole order of the sound-side calls with one vector.
  std::vector<std::string> log;
  // Master cycles of each audioRunMaster call. They go to their own list, so how these calls
  // interleave with those in log is not checked.
  std::vector<int64_t> master;
  // Answers of the openers by stage id: 1 declines, 0 opens. A test sets a single element to 0 to
  // let that stage open. If the count of stages grows, add a 1 here, because an element left out
  // of the list is initialised to 0 and so would open.
  int openResult[kQvSeqStageCount] = {1, 1, 1, 1, 1, 1, 1};
  int titleStarts = 0;
  // Cycle counts the race's and the title's slots hand back. Tests pick round values such as
  // 1000000 so that the share in the expected black frames is easy to see.
  int64_t songCycles = 0, postCycles = 0;
  int32_t waitFrames = 0;
  int songWait = 0;
  int32_t startFlag = 0;
  // Starts at a value none of the tests expect, so a titleSetPad slot that was not called cannot
  // pass for a pad word.
  uint16_t pad = 0xFFFF;
  int worlds = 0;
};
// The hooks are plain function pointers and their lambdas capture nothing, so they reach the
// running test's record through this pointer. SetUp points it at the fixture's own calls.
Calls* g_calls;

// A fake host: the audio slots are filled, so nothing reads through it.
int g_host;

class Seq : public ::testing::Test {
 protected:
  // Tests that walk a table call this again for each row, so it has to clear global state itself
  // and not rely on TearDown having run. It does not rebuild run, s or loop: what a row leaves in
  // their other fields is still there for the next one.
  void SetUp() override {
    QvRunSequencesTestReset();
    QvRunFieldFinishTestReset();
    QvFrameLoopTestReset();
    QvRunRebootTestReset();
    QvRunTransitionHooksTestReset();
    QvAudioTimelineTestReset();
    QvFieldEngineReset();
    QvSramTestReset();
    QvSramFreshStartSet(1);
    // Timing, pacing and interactive mode start off, which keeps the sound settle and the paced
    // title wait out of a test until it switches them on.
    QvRunFrameTimingSet(0);
    QvRunPacedSet(0);
    QvHostInteractiveSet(0);
    calls = Calls{};
    g_calls = &calls;
    // Cleared in place, because s->wram keeps pointing at this same block over repeated SetUp
    // calls.
    memset(w.get(), 0, sizeof(QvWram));
    s->wram = w.get();
    run->field = s.get();
    // The "f7" in the expected lines is this frame number. Step raises it afterwards, so the
    // second Step of a test runs at frame 8.
    run->frame = 7;
    run->trans.currentLocation = 0x10;
    // -2 means the load screen has no answer yet. The tests below use 0 and up for a save slot, -1
    // for a new game and -3 for a blank cartridge.
    run->menu.loadResult = -2;
    // The word at $0100 is the location a reboot goes to, hence "loc 010" in the lines of tests
    // that do not change it.
    QvWramWrite16(w.get(), 0x7E0100, 0x10);
  }
  // Puts back the global state that SetUp and the tests touch, for the tests that follow in the
  // same program. The options are not among it, so a test that changes them restores the defaults
  // at its own end.
  void TearDown() override {
    QvRunSequencesTestReset();
    QvRunFieldFinishTestReset();
    QvFrameLoopTestReset();
    QvRunRebootTestReset();
    QvRunTransitionHooksTestReset();
    QvAudioTimelineTestReset();
    QvFieldEngineReset();
    QvSramTestReset();
    QvRunFrameTimingSet(0);
    QvRunPacedSet(0);
    QvHostInteractiveSet(0);
  }
  // One frame of the step; what it printed.
  std::string Step() {
    // Capturing around a single frame lets a test compare the complete output. An empty string
    // therefore proves that the frame was silent, not just that one line was absent.
    testing::internal::CaptureStdout();
    QvRunSequences(run.get(), &loop);
    run->frame++;
    return testing::internal::GetCapturedStdout();
  }
  // e is the full request byte: the entry in the low four bits and flags above them, so 0x49 is
  // entry 9 with flag $40. A request is dark unless lit is given, and a dark one does not wait for
  // the fade.
  void Request(int32_t e, int lit = 0) {
    s->scenePending = 1;
    s->sceneNumber = e;
    s->sceneLit = lit;
  }
  // A ROM whose $C3:0003 points at a small packet at $C3:8000; its cost.
  int64_t WithRom() {
    // rom is a member and not a local, so the bytes handed to QvFieldRomSet stay alive until the
    // test ends.
    rom = QvTestRomMake();
    const std::vector<uint8_t> data(64, 0x5A);
    QvTestRomPutBlock(rom, 0x038000, QvTestLzCompress(data));
    // Low byte 00 and high byte 80 form the pointer $8000, the offset at which the packet was put
    // inside 0x038000.
    QvTestRomPut8(rom, 0x3E0003, 0x00);
    QvTestRomPut8(rom, 0x3E0004, 0x80);
    QvFieldRomSet(rom.data(), int32_t(rom.size()));
    // The expected frame counts are worked out from this measured cost, so they stay right if the
    // test compressor packs the 64 bytes differently.
    const int64_t cost = QvLzCost(rom.data(), int32_t(rom.size()), 0x038000, 0);
    // A zero cost would make the count tests pass without proving that the packet is counted.
    // EXPECT is needed here, as ASSERT does not compile in a function that returns a value.
    EXPECT_GT(cost, 0);
    return cost;
  }
  // The slots a test fills: recorders for the sound side and the stages.
  QvSeqStageHooks Recorders() {
    // Starts with all slots null. The entry tests, entry7Close and titleStart stay null here, and
    // the tests that need them fill them in before setting the hooks.
    QvSeqStageHooks h{};
    h.audioRunMaster = [](void*, void*, int64_t m) { g_calls->master.push_back(m); };
    h.audioSetNmiOff = [](void*, void*, int f) { g_calls->log.push_back("nmi" + std::to_string(f)); };
    h.audioSetCallMode = [](void*, void*, int m) { g_calls->log.push_back("mode" + std::to_string(m)); };
    // This slot and the ones below that return a number read g_calls when they are called, so a
    // test may change the value after the hooks are installed, as the Start test does with
    // startFlag.
    h.songWaitPending = [](void*) { return g_calls->songWait; };
    h.titleSongStop = [](void*, int32_t e) { g_calls->log.push_back("stop" + std::to_string(e)); };
    h.titleSongStart = [](void*) { g_calls->log.push_back("start"); };
    h.titlePostCycles = [](void*) { return g_calls->postCycles; };
    h.titleWaitFrames = [](void*) { return g_calls->waitFrames; };
    h.titleStartFlag = [](void*) { return g_calls->startFlag; };
    h.titleSetPad = [](void*, uint16_t p) { g_calls->pad = p; };
    h.raceSongCycles = [](void*) { return g_calls->songCycles; };
    // A lambda that captured id could not convert to a function pointer, so there is one lambda
    // per id with its index written out. A new stage needs one more in the table, or its slot is
    // left null.
    for (int id = 0; id < kQvSeqStageCount; id++) {
      // Each opener answers from the table by its own id.
      static int (*const kOpen[kQvSeqStageCount])(void*, QvWram*, int32_t, void*) = {
          [](void*, QvWram*, int32_t, void*) { return g_calls->openResult[0]; },
          [](void*, QvWram*, int32_t, void*) { return g_calls->openResult[1]; },
          [](void*, QvWram*, int32_t, void*) { return g_calls->openResult[2]; },
          [](void*, QvWram*, int32_t, void*) { return g_calls->openResult[3]; },
          [](void*, QvWram* w, int32_t, void*) {
            // Puts a value there that no test expects, so entry 5's test can tell that the
            // dispatch restored the earlier byte after the opener ran.
            QvWramWrite8(w, 0x7E0384, 0x55);  // the opener's own use of $0384
            return g_calls->openResult[4];
          },
          [](void*, QvWram*, int32_t, void*) { return g_calls->openResult[5]; },
          [](void*, QvWram*, int32_t, void*) { return g_calls->openResult[6]; },
      };
      h.open[id] = kOpen[id];
    }
    return h;
  }
  Calls calls;
  std::unique_ptr<QvRun> run{new QvRun{}};
  std::unique_ptr<QvFieldState> s{new QvFieldState{}};
  std::unique_ptr<QvWram> w{new QvWram{}};
  QvFrameLoop loop{};
  QvTestRom rom;
};

// ---- The null stages: every native candidate declines, the title machine has only entry 1 ----

struct DeclineCase {
  int32_t e;
  const char* declined;  // the line of the one stage that takes the entry, or ""
  uint8_t written0384;   // $0384 afterwards
};

// SetUp leaves the slots empty, so the null stage answers. A row passes when the decline line, if
// it has one, is followed by the holding line, and the next frame says nothing.
TEST_F(Seq, EachJumpKindDeclinesThroughTheNullStageAndHolds) {
  // $0384 takes the whole request byte, so 0x49 leaves 0x49 there although the line says entry 9.
  // Row 0x85 is the exception: entry 5 holds its byte back until its timer runs out, so $0384 is
  // still 0x00.
  const DeclineCase cases[] = {
      {0x00, "sequence: entry 0 -- the native race declined (QvRaceStageOpen)\n", 0x00},
      {0x49, "sequence: entry 9 -- the native race declined (QvRaceStageOpen)\n", 0x49},
      {0x0A, "sequence: entry 10 -- the native ending declined (QvEndingStageOpen)\n", 0x0A},
      {0x0F, "sequence: entry 15 -- the native ending declined (QvEndingStageOpen)\n", 0x0F},
      {0x43, "sequence: entry 3 -- the native entry 3 declined (QvEntry3StageOpen)\n", 0x43},
      {0x04, "sequence: entry 4 -- the native entry 4 declined (QvEntry4StageOpen)\n", 0x04},
      {0x85, "sequence: entry 5 -- the native entry 5 declined (QvEntry5StageOpen)\n", 0x00},
      {0x07, "sequence: entry 7 -- the native entry 7 declined (QvEntry7StageOpen)\n", 0x07},
      {0x06, "sequence: entry 6 -- the native entry 6 declined (QvEntry6StageOpen)\n", 0x06},
      // Flag $40 keeps entries 4-7 and the ending from the native stages.
      {0x44, "", 0x44},
      {0x4A, "", 0x4A},
  };
  for (const DeclineCase& c : cases) {
    // Each row needs a fresh dispatch, because the hold left by the row before would keep this one
    // silent.
    SetUp();
    Request(c.e);
    char holding[160];
    // The same byte is printed twice, in hex and in decimal: 0x49 gives "op-0xFF 49" and
    // "$0384=73".
    snprintf(holding, sizeof holding,
             "sequence: op-0xFF %02X -> JML $C3:0000 ($0384=%d) -- overlay not ported: holding. (at f7)\n",
             unsigned(c.e), int(c.e));
    EXPECT_EQ(Step(), std::string(c.declined) + holding) << c.e;
    // -1 marks a held request, as distinct from 0, which means no sequence is playing.
    EXPECT_EQ(QvRunSequenceGet()->frames, -1) << c.e;
    EXPECT_EQ(QvRunSequenceGet()->entry, -1) << c.e;
    EXPECT_EQ(loop.stage, -1) << c.e;
    EXPECT_EQ(QvWramRead8(w.get(), 0x7E0384), c.written0384) << c.e;
    // Held: nothing more is tried and nothing is said again at this location.
    EXPECT_EQ(Step(), "") << c.e;
    EXPECT_EQ(QvRunSequenceGet()->frames, -1) << c.e;
  }
}

// Two things are remembered for different lengths of time: the hold ends when the request goes
// away, while the note and the holding line are not repeated for the second request.
TEST_F(Seq, TheNullStageSaysItsNoteOnceAndTheHoldEndsWithTheRequest) {
  QvTestNotes notes;
  Request(3);
  const std::string first = Step();
  EXPECT_NE(first.find("declined (QvEntry3StageOpen)"), std::string::npos);
  s->scenePending = 0;
  // The dispatch finds out that the request is gone by running a frame, so this Step is what takes
  // frames from -1 back to 0.
  Step();
  EXPECT_EQ(QvRunSequenceGet()->frames, 0);
  Request(3);
  const std::string again = Step();
  // The stage is tried again and its decline line returns, but the holding line does not.
  EXPECT_EQ(again, "sequence: entry 3 -- the native entry 3 declined (QvEntry3StageOpen)\n");
  EXPECT_EQ(notes.Count("[run] NOT PORTED: the cut-scene stage 3 (declined)\n"), 1);
}

TEST_F(Seq, EntryOneFallsToTheTitleMachinesCreditPages) {
  QvTitleScene* title = QvTitleSceneGet();
  // Set to 0 first, so that the 1 found afterwards is known to come from the dispatch starting the
  // scene.
  title->variant = 0;
  Request(0x01);
  EXPECT_EQ(Step(),
            "sequence: op-0xFF 01 -> JML $C3:0000 ($0384=1) = sequence-table entry 1, and the overlay's machine plays "
            "it. (at f7)\n");
  EXPECT_EQ(QvRunSequenceGet()->frames, 2);
  EXPECT_EQ(QvRunSequenceGet()->entry, 1);
  EXPECT_EQ(title->scene, 1);
  EXPECT_EQ(title->variant, 1);  // the first credit page
  EXPECT_EQ(title->frameCount, -1);
}

// ---- Stages a test opens ----

TEST_F(Seq, AnOpenedStageCountsItsBlackFramesFromThePacketAndItsSetup) {
  const int64_t l = WithRom();
  QvSeqStageHooks h = Recorders();
  calls.openResult[kQvSeqEntry4] = 0;
  QvSeqStageHooksSet(&h);
  Request(4);
  const std::string out = Step();
  // The packet's cost is stretched by 1364/1324 and two fixed costs are added. These alone come to
  // 1998128, and 1998128 / 357368 is 5 whole frames, plus 1 makes 6. The result stays 6 as long as
  // the stretched packet cost is below 146080.
  const int32_t frames = int32_t((l * 1364 / 1324 + 1938002 + 60126) / 357368 + 1);
  EXPECT_EQ(frames, 6);
  char opening[200];
  // The line shows the packet's plain cost, not the stretched one used for the count. The cast to
  // long makes the argument match %ld whatever type int64_t is.
  snprintf(opening, sizeof opening,
           "sequence: entry 4 (Qorun falls) opening at f7 -- %ld + 49152 + 1938002 cycles = 6 black frame(s)\n", long(l));
  EXPECT_EQ(out, std::string(opening) +
                     "sequence: op-0xFF 04 -> JML $C3:0000 ($0384=4) = sequence-table entry 4, and the overlay's "
                     "machine plays it. (at f7)\n");
  const QvRunSequence* seq = QvRunSequenceGet();
  EXPECT_EQ(seq->frames, 5);
  // kind is a numbering of its own, equal neither to the entry nor to the stage id: the tests here
  // see 0 for the race, 2 for entry 3, 3 for entry 4, 4 for entry 7 and 6 for entry 5.
  EXPECT_EQ(seq->kind, 3);
  EXPECT_EQ(seq->race, 0);
  EXPECT_EQ(seq->entry, 4);
  EXPECT_EQ(seq->startFrame, 7u);
  EXPECT_EQ(QvRunSeqDispatchGet()->blackFrames, 6);
  EXPECT_EQ(loop.stage, 5);
  // An opening counts as a recorded reboot for that one frame. The following Step takes it back to
  // 0, which is checked below.
  EXPECT_EQ(QvRunSeqRebootRecorded(nullptr, run.get()), 1);
  // The stage plays on: no second opening, no second line.
  EXPECT_EQ(Step(), "");
  EXPECT_EQ(QvRunSeqRebootRecorded(nullptr, run.get()), 0);
}

TEST_F(Seq, EarlierCandidatesDeclineBeforeTheOneThatOpens) {
  WithRom();
  QvSeqStageHooks h = Recorders();
  calls.openResult[kQvSeqEntry3] = 0;
  // Every entry test says yes: the race and the ending come first.
  for (int id = 0; id < kQvSeqStageCount; id++) h.handles[id] = [](void*, int32_t) { return 1; };
  QvSeqStageHooksSet(&h);
  Request(3);
  const std::string out = Step();
  // Position 0 means that the output begins with these lines. The rest of the opening line holds
  // the packet's cost and is left out of the comparison.
  EXPECT_EQ(out.find("sequence: entry 3 -- the native race declined (QvRaceStageOpen)\n"
                     "sequence: entry 3 -- the native ending declined (QvEndingStageOpen)\n"
                     "sequence: entry 3 (the story's panorama) opening at f7"),
            0u);
  EXPECT_EQ(QvRunSequenceGet()->kind, 2);
}

TEST_F(Seq, WithoutARomTheBlackFramesKeepTheirValueAndNoOpeningLineIsPrinted) {
  QvSeqStageHooks h = Recorders();
  calls.openResult[kQvSeqEntry7] = 0;
  QvSeqStageHooksSet(&h);
  // A value the dispatch would not produce by itself, so finding 9 again shows that the count was
  // left alone and not recomputed or zeroed.
  QvRunSeqDispatchGet()->blackFrames = 9;
  Request(7);
  EXPECT_EQ(Step(),
            "sequence: op-0xFF 07 -> JML $C3:0000 ($0384=7) = sequence-table entry 7, and the overlay's machine "
            "plays it. (at f7)\n");
  EXPECT_EQ(QvRunSeqDispatchGet()->blackFrames, 9);
  EXPECT_EQ(QvRunSequenceGet()->kind, 4);
}

// The race divides by 346888, which is 262 times 1324, while entry 4 divides by 357368, 262 times
// 1364. It also takes the packet's cost unstretched and adds no extra frame.
TEST_F(Seq, TheRaceCountsItsSongOnTheFrameWithoutTheRefresh) {
  const int64_t l = WithRom();
  QvSeqStageHooks h = Recorders();
  calls.openResult[kQvSeqRace] = 0;
  calls.songCycles = 1000000;
  QvSeqStageHooksSet(&h);
  Request(0x49);
  const std::string out = Step();
  // Without the packet the sum is 11254710, and 11254710 / 346888 is 32 whole frames. A packet
  // cost under 192594 does not change that.
  const int32_t frames = int32_t((1000000 + 10205558 + l + 49152) / 346888);
  EXPECT_EQ(frames, 32);
  char opening[200];
  snprintf(opening, sizeof opening,
           "sequence: entry 9 (the race) opening at f7 -- %ld + 49152 + 10205558 + the song's 1000000 cycles = 32 "
           "black frame(s)\n",
           long(l));
  EXPECT_EQ(out.find(opening), 0u);
  EXPECT_EQ(QvRunSequenceGet()->race, 1);
  EXPECT_EQ(QvRunSequenceGet()->kind, 0);
  // frames is not the number of black frames: the race has 32 of those and shows 10 here, entry 4
  // has 6 and shows 5.
  EXPECT_EQ(QvRunSequenceGet()->frames, 10);
}

// Follows the byte through entry 5: $0384 holds 0x21 before the request, the opener overwrites it
// with 0x55, the dispatch puts 0x21 back, and 0x85 arrives when the timer ends.
TEST_F(Seq, EntryFiveKeepsItsByteAndWritesItWhenItsTimerRunsOut) {
  WithRom();
  QvSeqStageHooks h = Recorders();
  calls.openResult[kQvSeqEntry5] = 0;
  QvSeqStageHooksSet(&h);
  // Object 2: mode 5, drawn, five cells right of and three below the camera.
  s->objectCount = 3;
  s->mode[2] = 5;
  s->objects[2].active = 1;
  s->objects[2].placed = 1;
  // 84 / 16 is cell 5 and the 4 left over shows that a position need not sit on a cell's edge. The
  // camera words are 0, so cells and distances from the camera are the same here.
  s->posX[2] = 5 * 16 + 4;
  s->posY[2] = 3 * 16;
  // Each object has two bytes from $0F00, so object 2's shown byte is $0F00 + 2 * 2 = $0F04.
  QvWramWrite8(w.get(), 0x7E0F04, 1);
  QvWramWrite8(w.get(), 0x7E0384, 0x21);
  Request(0x85);
  const std::string out = Step();
  EXPECT_NE(out.find("sequence: entry 5 (the vortex after Sorvo) opening at f7 -- "), std::string::npos);
  EXPECT_NE(out.find(" + 49152 + 732452 cycles = 4 black frame(s)\n"), std::string::npos);
  const QvRunSeqDispatch* d = QvRunSeqDispatchGet();
  EXPECT_EQ(d->blackFrames, 4);
  EXPECT_EQ(d->entryTimer, 2);
  EXPECT_EQ(QvWramRead8(w.get(), 0x7E0384), 0x21);  // kept over the opener's own write
  EXPECT_EQ(QvRunSequenceGet()->kind, 6);
  // The timer starts at 2. The first call leaves $010F alone, the second writes $80 there and the
  // byte to $0384, and both set stageTimer to 1. The third finds the timer at 0 and leaves
  // stageTimer at 0.
  QvRunStageEntryTimer(run.get(), &loop);
  EXPECT_EQ(QvWramRead8(w.get(), 0x7E010F), 0x00);
  EXPECT_EQ(loop.stageTimer, 1);
  Step();
  // stageTimer holds for one frame: the dispatch clears it in Step, and the timer call has to set
  // it again.
  EXPECT_EQ(loop.stageTimer, 0);
  QvRunStageEntryTimer(run.get(), &loop);
  EXPECT_EQ(QvWramRead8(w.get(), 0x7E010F), 0x80);
  EXPECT_EQ(QvWramRead8(w.get(), 0x7E0384), 0x85);
  // The frame the timer runs out in is still one of its frames.
  EXPECT_EQ(loop.stageTimer, 1);
  Step();
  QvRunStageEntryTimer(run.get(), &loop);
  EXPECT_EQ(loop.stageTimer, 0);
  EXPECT_EQ(QvRunSeqDispatchGet()->entryTimer, 0);
}

// The counterpart of the test above: with no object in the stage list, both the black frames (5
// against 4) and the entry timer (3 against 2) are one higher.
TEST_F(Seq, EntryFiveWithNoObjectToTakeOverWaitsOneFrameLonger) {
  WithRom();
  QvSeqStageHooks h = Recorders();
  calls.openResult[kQvSeqEntry5] = 0;
  QvSeqStageHooksSet(&h);
  Request(0x85);
  EXPECT_NE(Step().find(" cycles = 5 black frame(s)\n"), std::string::npos);
  EXPECT_EQ(QvRunSeqDispatchGet()->entryTimer, 3);
}

// Each object tries one condition: 2 is mode 6 near the far edge at cell (14, 13), 3 is one cell
// too far right at column 15, 4 has the wrong mode and 5 has its shown byte at 0.
TEST_F(Seq, TheStageListTakesOnlyModeFiveAndSixObjectsInsideTheCamerasCells) {
  s->objectCount = 6;
  const struct {
    int32_t mode;
    double x, y;
    uint8_t shown;
  } objects[6] = {{5, 32, 32, 1}, {5, 32, 32, 1}, {6, 14 * 16, 13 * 16, 1}, {5, 15 * 16, 32, 1}, {4, 32, 32, 1},
                  {5, 32, 32, 0}};
  for (int n = 0; n < 6; n++) {
    s->mode[n] = objects[n].mode;
    s->posX[n] = objects[n].x;
    s->posY[n] = objects[n].y;
    QvWramWrite8(w.get(), 0x7E0F00 + 2 * uint32_t(n), objects[n].shown);
  }
  // Object 5 is kept by bit 7 of $1A81 + 2n alone.
  QvWramWrite8(w.get(), 0x7E1A81 + 10, 0x80);
  uint8_t list[kQvStageListMax];
  // The list holds 2n, not n, and runs from the highest object down: 10, 4, 2 are objects 5, 2 and
  // 1. Object 0 has the same values as object 1 and is still not in the list.
  ASSERT_EQ(QvStageListBuild(s.get(), list), 3);
  EXPECT_EQ(list[0], 10);
  EXPECT_EQ(list[1], 4);
  EXPECT_EQ(list[2], 2);
  // The camera two cells on (its words hold half-cells): the objects at
  // cell (2, 2) now stand on its own cell and drop out.
  QvWramWrite16(w.get(), 0x7E1D0A, 4);
  QvWramWrite16(w.get(), 0x7E1D0E, 4);
  ASSERT_EQ(QvStageListBuild(s.get(), list), 1);
  // Object 2 is the one that stays: from the moved camera it stands at cell (12, 11), still
  // inside.
  EXPECT_EQ(list[0], 4);
  EXPECT_EQ(QvStageListBuild(nullptr, list), 0);
}

// The end is found by the dispatch itself: once stageStep is no longer 0, the next frame closes
// the stage, clears the request and leaves the reset for the frame loop.
TEST_F(Seq, EntrySevenEndsThroughTheResetOnceItsStageHasStepped) {
  QvSeqStageHooks h = Recorders();
  calls.openResult[kQvSeqEntry7] = 0;
  h.entry7Close = [](void*, QvWram*, void*) { g_calls->log.push_back("close7"); };
  QvSeqStageHooksSet(&h);
  Request(7);
  Step();
  EXPECT_EQ(loop.resetPending, 0);
  // Set by hand in place of a stepped stage, since only the dispatch runs in this test.
  QvRunSeqDispatchGet()->stageStep = 1;
  EXPECT_EQ(Step(), "sequence: the Day of Qorun ended -> reset\n");
  EXPECT_EQ(calls.log, std::vector<std::string>{"close7"});
  EXPECT_EQ(loop.resetPending, 1);
  EXPECT_STREQ(loop.resetReason, "7E:63FA JML 00:FF00");
  // The request has to go with the stage. If it stayed pending, the dispatch would see entry 7
  // asked for again.
  EXPECT_EQ(s->scenePending, 0);
  EXPECT_EQ(QvRunSequenceGet()->frames, 0);
  EXPECT_EQ(QvRunSequenceGet()->kind, 0);
}

TEST_F(Seq, TheHandoffDumpsTakeTheWorkRamAndTheVideoMemoryOfTheOpening) {
  QvTestDir dir;
  const std::string wram = dir.File("handoff.wram"), vram = dir.File("handoff.vram");
  QvTestEnv a("QV_STAGE_HANDOFF_WRAM", wram.c_str());
  QvTestEnv b("QV_STAGE_HANDOFF_VRAM", vram.c_str());
  QvSeqStageHooks h = Recorders();
  calls.openResult[kQvSeqEntry6] = 0;
  QvSeqStageHooksSet(&h);
  QvWramWrite8(w.get(), 0x7E2200, 0x3C);
  QvWramWrite8(w.get(), 0x7F1234, 0x99);
  Request(6);
  const std::string out = Step();
  // The video dump's line comes before the work RAM's, and both come before the sequence's own
  // line, so the match is made at position 0.
  EXPECT_EQ(out.find("stage-handoff: vram+cgram of loc 010 -> " + vram + "\n"
                     "stage-handoff: frame 7 $0384=06 -> " + wram + "\n"),
            0u);
  const std::vector<uint8_t> wramBytes = QvTestReadFile(wram), vramBytes = QvTestReadFile(vram);
  // 131072 bytes are banks $7E and $7F one after the other, which puts $7F1234 at 0x10000 + 0x1234
  // = 0x11234.
  ASSERT_EQ(wramBytes.size(), 131072u);
  EXPECT_EQ(wramBytes[0x11234], 0x99);
  // 64 KB of video memory followed by 512 bytes of colours. The first colour byte, at 65536, is
  // the 0x3C written to $7E2200, so the colours come from that block of work RAM.
  ASSERT_EQ(vramBytes.size(), 65536u + 512u);
  EXPECT_EQ(vramBytes[65536], 0x3C);
}

// ---- The sound settle ----

// What a stage's opener was handed.
struct OpenSeen {
  // Copied while the opener runs, so the checks after Step see the record as the opener saw it,
  // even if the dispatch changes it later.
  QvSeqHost host;
  int32_t queued;
  int32_t pricing;
};
// Reaches the opener in the same way as g_calls. It points at a local of the loop below and is set
// back to null at the end of each row.
OpenSeen* g_seen;

TEST_F(Seq, AStageOpensWithTheGluesHostRecordAndAnEmptyPostQueue) {
  struct Case {
    int32_t e;
    QvSeqStageId id;
    bool picture;
    int32_t pricing;
  };
  // The rows differ in what the opener is given: the ending gets no picture state, and the race
  // alone is opened with cost counting on.
  const Case cases[] = {{0x04, kQvSeqEntry4, true, 0}, {0x00, kQvSeqRace, true, 1}, {0x0A, kQvSeqEnding, false, 0}};
  for (const Case& c : cases) {
    SetUp();
    OpenSeen seen{};
    g_seen = &seen;
    QvSeqStageHooks h = Recorders();
    // Replaces the recorder's opener for this stage and returns 0, so the stage opens and the row
    // does not end in a decline.
    h.open[c.id] = [](void*, QvWram*, int32_t, void* host) {
      g_seen->host = *static_cast<QvSeqHost*>(host);
      g_seen->queued = QvSeqPostQueueGet()->count;
      g_seen->pricing = qvSeqOpenCostOn;
      return 0;
    };
    QvSeqStageHooksSet(&h);
    // Leftovers from an earlier scene. The opener has to find a count of 0, which proves that the
    // queue is emptied before the opener is called and not after it.
    QvSeqPostQueueGet()->count = 3;
    Request(c.e);
    Step();
    EXPECT_EQ(seen.host.wram, run->field->wram ? run->field->wram : QvWramGet()) << c.e;
    EXPECT_NE(seen.host.post, nullptr) << c.e;
    EXPECT_EQ(seen.host.pic, c.picture ? QvSeqPicStateGet() : nullptr) << c.e;
    EXPECT_EQ(seen.queued, 0) << c.e;
    EXPECT_EQ(seen.pricing, c.pricing) << c.e;
    // Counting has to be off again once the opener returns, or later work would be counted as part
    // of an opening.
    EXPECT_EQ(qvSeqOpenCostOn, 0) << c.e;
    g_seen = nullptr;
  }
  // Neither SetUp nor TearDown resets the sequence host, so this test does it.
  QvSeqHostTestReset();
}

struct SettleCase {
  const char* name;
  int32_t e;
  int host, timing, interactive, instant, sync;
  bool settles;
};

TEST_F(Seq, TheSoundSettlesBeforeAnOpeningOnlyUnderFrameTimingWithTheSongLeftToSettle) {
  // The first row settles and the later ones change its conditions. The last row is the control
  // for the two before it: interactive mode alone still settles, so it is the instant uploads and
  // the free sync that prevent it.
  const SettleCase cases[] = {
      {"timed", 0x04, 1, 1, 0, 0, 0, true},
      {"no timing rule", 0x04, 1, 0, 0, 0, 0, false},
      {"no host", 0x04, 0, 1, 0, 0, 0, false},
      {"flag $20", 0x24, 1, 1, 0, 0, 0, false},
      {"flag $80", 0x84, 1, 1, 0, 0, 0, false},
      {"instant uploads", 0x04, 1, 1, 1, 1, 0, false},
      {"free sync", 0x04, 1, 1, 1, 0, 1, false},
      {"interactive, paced", 0x04, 1, 1, 1, 0, 0, true},
  };
  for (const SettleCase& c : cases) {
    SetUp();
    QvSeqStageHooks h = Recorders();
    calls.openResult[kQvSeqEntry4] = 0;
    QvSeqStageHooksSet(&h);
    QvRunFrameTimingSet(c.timing);
    QvHostInteractiveSet(c.interactive);
    QvOptionsGet()->instant_sound_uploads = c.instant;
    QvOptionsGet()->sync = c.sync;
    run->audioHost = c.host ? &g_host : nullptr;
    Request(c.e);
    Step();
    // The stage opens in each row, settled or not, so an empty list below means that the settle
    // was skipped and not that the opening failed.
    EXPECT_EQ(QvRunSequenceGet()->kind, 3) << c.name;
    // A settle is one single run of 5597282 master cycles. Two shorter runs with the same sum
    // would fail.
    EXPECT_EQ(calls.master, c.settles ? std::vector<int64_t>{5597282} : std::vector<int64_t>{}) << c.name;
  }
  // The fixture does not reset the options, so the last row's values would otherwise carry over
  // into later tests.
  QvOptionsDefaults(QvOptionsGet());
}

// ---- The title ----

TEST_F(Seq, TheTitleInsideASongLoadWaitStopsTheSongAtTheConsolesTimes) {
  QvSeqStageHooks h = Recorders();
  QvSeqStageHooksSet(&h);
  QvRunFrameTimingSet(1);
  run->audioHost = &g_host;
  calls.songWait = 1;
  calls.postCycles = 1000000;
  Request(2);
  EXPECT_EQ(Step(),
            "sequence: op-0xFF 02 -> JML $C3:0000 ($0384=2) = the TITLE screen ($7E:5978), and the overlay's "
            "machine plays it. (at f7)\n");
  // The three stretches add up to 11926730, the same number that goes into the black-frame count
  // below.
  EXPECT_EQ(calls.master, (std::vector<int64_t>{5954650, 5669358, 302722}));
  EXPECT_EQ(calls.log, (std::vector<std::string>{"nmi1", "mode2", "stop2", "start", "nmi0", "mode0"}));
  // 12926730 / 357368 gives 36 whole frames: the cycles of the post plus those of the three
  // stretches.
  EXPECT_EQ(QvRunSeqDispatchGet()->blackFrames, (1000000 + 11926730) / 357368);
  EXPECT_EQ(QvRunSequenceGet()->frames, 3);
  EXPECT_EQ(QvRunSequenceGet()->entry, 2);
  EXPECT_EQ(QvWramRead8(w.get(), 0x7E0384), 2);
}

struct TitleCase {
  const char* name;
  int host, paced, interactive, instant;
  int32_t blackFrames;
};

TEST_F(Seq, TheTitlesBlackFramesFollowTheSoundSide) {
  // 43 is the fixed count used when the sound side gives no time to wait for. With a host and
  // pacing the slot's 12 frames replace it, and with instant uploads there is nothing to wait for.
  const TitleCase cases[] = {
      {"no host", 0, 1, 0, 0, 43},
      {"host, unpaced, untimed", 1, 0, 0, 0, 43},
      {"host, paced: the post's wait", 1, 1, 0, 0, 12},
      {"instant uploads", 1, 1, 1, 1, 0},
  };
  for (const TitleCase& c : cases) {
    SetUp();
    QvSeqStageHooks h = Recorders();
    QvSeqStageHooksSet(&h);
    // Set after SetUp, which clears calls, and set for all rows, so the rows that expect 43 or 0
    // also show that the slot's 12 was not used.
    calls.waitFrames = 12;
    run->audioHost = c.host ? &g_host : nullptr;
    QvRunPacedSet(c.paced);
    QvHostInteractiveSet(c.interactive);
    QvOptionsGet()->instant_sound_uploads = c.instant;
    Request(2);
    Step();
    EXPECT_EQ(QvRunSeqDispatchGet()->blackFrames, c.blackFrames) << c.name;
    // Frame timing is off in these rows, so the title must not run the sound side by master
    // cycles.
    EXPECT_TRUE(calls.master.empty()) << c.name;
  }
  QvOptionsDefaults(QvOptionsGet());
}

TEST_F(Seq, TheTitleTakesItsPadAndStartRebootsOnce) {
  QvSeqStageHooks h = Recorders();
  QvSeqStageHooksSet(&h);
  Request(2);
  loop.edges.start = 1;
  loop.walkB = 1;
  Step();
  // Start gives 0x1000 and walkB gives 0x0080. The second step reaches the same 0x0080 through the
  // A edge alone, so either of the two sets that bit.
  EXPECT_EQ(calls.pad, 0x1080);
  loop.edges = QvFrameEdges{};
  loop.walkB = 0;
  loop.edges.a = 1;
  calls.startFlag = 1;
  EXPECT_EQ(Step(), "sequence: START -> $7F0060=1, reboot into loc 010\n");
  EXPECT_EQ(calls.pad, 0x0080);
  EXPECT_EQ(QvWramRead8(w.get(), 0x7F0060), 1);
  // startFlag is still 1 here. The reboot is asked for once and is not repeated while the flag
  // stays up.
  EXPECT_EQ(Step(), "");
}

// The title screen on the title machine itself, from its seeds: Start
// leads through $34AB and the fade-out to the end byte, and the run reboots
// into the location at $0100.
// The title machine's tables back to zero (a pack an earlier test loaded
// may have filled them).
static void TitleTablesClear() {
  // The size goes with each pointer because a uint8_t* no longer knows its array's length. sizeof
  // is right here as long as these names are declared as arrays; for a pointer it would give the
  // pointer's size. A new title table has to be added to this list.
  for (auto [t, n] : std::initializer_list<std::pair<uint8_t*, size_t>>{
           {qvTitleScript, sizeof qvTitleScript},         {qvTitlePkg, sizeof qvTitlePkg},
           {qvTitleSeedTask, sizeof qvTitleSeedTask},     {qvTitleSeedVbl, sizeof qvTitleSeedVbl},
           {qvTitleSeedCell, sizeof qvTitleSeedCell},     {qvTitleSeedReg, sizeof qvTitleSeedReg},
           {qvTitleSeedCtr, sizeof qvTitleSeedCtr},       {qvTitleSeedOam, sizeof qvTitleSeedOam},
           {qvTitleSeedSlide, sizeof qvTitleSeedSlide},   {qvTitleSeedTgt, sizeof qvTitleSeedTgt},
           {qvTitleSeedWave, sizeof qvTitleSeedWave},     {qvTitleSeedScratch, sizeof qvTitleSeedScratch},
           {qvTitleSeedPalShadow, sizeof qvTitleSeedPalShadow}})
    memset(t, 0, n);
  QV_TITLE_SEED_IP = QV_TITLE_SEED_RET = QV_TITLE_SEED_BRI = QV_TITLE_SEED_BRIPER = QV_TITLE_SEED_BRICNT = 0;
  QV_TITLE_SEED_SNDBUSY = QV_TITLE_SEED_SNDCUR = QV_TITLE_SEED_SNDREQ = 0;
}

// Runs the sequences step and then the field finish in each frame, because the fade ends in the
// one and the reboot into the location is made in the other.
TEST_F(Seq, StartOnTheTitleFadesItOutAndRebootsIntoTheLocation) {
  TitleTablesClear();
  qvTitleSeedTask[0] = 0x99;  // $5B99: the title waits for a button
  qvTitleSeedTask[1] = 0x5B;
  QV_TITLE_SEED_BRI = 15;
  QV_TITLE_SEED_BRIPER = 1;
  QV_TITLE_SEED_BRICNT = 1;
  // Every slot empty: the run's own fallbacks play the title.
  QvSeqStageHooksSet(nullptr);
  QvSeqFrameHooksSet(nullptr);
  QvFieldFinishHooksSet(nullptr);
  // One RGB picture of 256 by 224. run->frameRgb points into this vector, so it has to live as
  // long as the loop below.
  std::vector<uint8_t> frame(256 * 224 * 3, 0);
  run->frameRgb = frame.data();
  Request(2);
  Step();
  EXPECT_EQ(QvTitleSceneGet()->scene, 2);
  std::string out;
  int frames = 0;
  // Stops at the finish's load request. The limit of 200 is well above the 77 frames expected, so
  // a title that does not end gives a failed check and not an endless loop.
  for (; frames < 200 && !run->loadRequest; frames++) {
    // An edge lasts a single frame, so Start is set for pass 60 and cleared again in pass 61.
    loop.edges.start = frames == 60;
    testing::internal::CaptureStdout();
    QvRunSequences(run.get(), &loop);
    QvRunFieldFinish(run.get(), &loop);
    run->frame++;
    out += testing::internal::GetCapturedStdout();
  }
  // Cleared before the checks, so the seeds do not reach the tests that follow.
  TitleTablesClear();
  EXPECT_NE(out.find("sequence: START -> $7F0060=1, reboot into loc 010\n"), std::string::npos) << out;
  EXPECT_NE(out.find("sequence: $7E:34C2 fade done ($038D 0F->00, 15 frames) -> $7E:0000=1, reboot\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("reboot: JML C0:0000 -> loc 010"), std::string::npos) << out;
  EXPECT_EQ(QvWramRead8(w.get(), 0x7F0060), 1);
  EXPECT_EQ(QvTitleSceneGet()->end, 1);
  EXPECT_EQ(QvRunSequenceGet()->frames, 0);
  // 77 in all. Passes 0 to 59 are the 60 frames before Start, and the counter is raised after the
  // last pass too, so it equals the number of frames that ran.
  EXPECT_EQ(frames, 60 + 1 + 15 + 1);  // Start, $34AB, 15 steps down, the finish's reboot
}

TEST_F(Seq, TheTitleMachinePlaysAFlaggedEntryWithItsOwnCount) {
  const int64_t l = WithRom();
  QvSeqStageHooks h = Recorders();
  // The slot is given entry 1 without the flag, although the request is 0x81, while the song stop
  // below receives the full byte, 129.
  h.titleStart = [](void*, int32_t entry) { return entry == 1 ? 1 : 0; };
  QvSeqStageHooksSet(&h);
  Request(0x81);
  const std::string out = Step();
  // Without the packet the sum is 316836, which is 30052 short of one frame, so the packet's cost
  // decides between 0 and 1. That is why the expected count is computed and not written as a
  // number.
  const int32_t frames = int32_t((267940 - 256 + 49152 + l) / 346888);
  char opening[200];
  snprintf(opening, sizeof opening,
           "sequence: entry 1 opening at f7 -- %ld cycles of C3/0557 + 48896 DMA + 267940 setup = %d black "
           "frame(s)\n",
           long(l), int(frames));
  EXPECT_EQ(out, std::string(opening) +
                     "sequence: op-0xFF 81 -> JML $C3:0000 ($0384=129) = sequence-table entry 1, and the overlay's "
                     "machine plays it. (at f7)\n");
  EXPECT_EQ(QvRunSequenceGet()->frames, 2);
  EXPECT_EQ(calls.log, std::vector<std::string>{"stop129"});
}

// ---- The op $FF fade ----

TEST_F(Seq, ALitRequestWaitsForTheFadeAndOneFrameMoreADarkOneGoesAtOnce) {
  Request(3, 1);
  QvWramWrite8(w.get(), 0x7E0119, 2);
  run->transition = 2;
  EXPECT_EQ(Step(), "");
  EXPECT_EQ(QvWramRead8(w.get(), 0x7E0119), 1);
  EXPECT_EQ(run->brightness, 1);
  // The fade takes over a transition that was already running, so the 2 set above is cleared in
  // its first frame.
  EXPECT_EQ(run->transition, 0);
  EXPECT_EQ(QvRunSeqPreFade(nullptr, run.get()), 1);
  EXPECT_EQ(Step(), "");
  EXPECT_EQ(run->brightness, 0);
  EXPECT_EQ(Step(), "");
  EXPECT_EQ(QvRunSeqPreFade(nullptr, run.get()), 2);
  EXPECT_NE(Step().find("declined (QvEntry3StageOpen)"), std::string::npos);
  EXPECT_EQ(QvRunSeqPreFade(nullptr, run.get()), 3);

  SetUp();
  Request(3, 0);
  EXPECT_NE(Step().find("declined (QvEntry3StageOpen)"), std::string::npos);
}

// ---- The gate warp ----

TEST_F(Seq, TheGateWarpCountsItsLoopAndRebootsInTheFrameItEnds) {
  s->sceneSpecial = 0x81;
  QvWramWrite16(w.get(), 0x7E0100, 0x1A2);
  QvWramWrite8(w.get(), 0x7E0119, 0x0F);
  std::string out = Step();
  EXPECT_EQ(out.find("gatewarp: op-0xFF 81 -> FD/DA5F, $0119=0F + 0 setup + 255 loop, then reboot into loc 1A2\n"),
            0u);
  EXPECT_EQ(run->gate.loopFrames, 255);
  // The set-up frame counts as the first of the loop's 255.
  for (int k = 2; k < 255; k++) {
    out = Step();
    // ASSERT ends the test at the first early end, where EXPECT could report the same failure for
    // up to 253 passes.
    ASSERT_EQ(loop.warpEnded, 0) << k;
    ASSERT_EQ(run->transition, 0) << k;
  }
  out = Step();
  EXPECT_EQ(loop.warpEnded, 1);
  EXPECT_EQ(out, "gatewarp: op-0xFF 81 ran 255 frames -> JML C0:0000\nreboot: JML C0:0000 -> loc 1A2 tile(0,0) bits00\n");
  EXPECT_EQ(run->pending.kind, 1);
  EXPECT_EQ(run->pending.location, 0x1A2);
  EXPECT_EQ(run->transition, 1);
  EXPECT_EQ(run->gate.phase.state, 0);
  Step();
  // warpEnded marks a single frame. The next Step clears it even though no new warp has started.
  EXPECT_EQ(loop.warpEnded, 0);
}

// ---- Reboots ----

TEST_F(Seq, ALocationChangeRebootsIntoTheDestinationKeepingTheReturnSpot) {
  // Low byte first: location 0x123, then the tile's column and row, then the placement bits. The
  // destination below reads as location 0x045, tile (10, 12), bits 05.
  const uint8_t old[5] = {0x23, 0x01, 4, 5, 0x02};
  const uint8_t dest[5] = {0x45, 0x00, 10, 12, 0x05};
  for (uint32_t k = 0; k < 5; k++) {
    QvWramWrite8(w.get(), 0x7E0100 + k, old[k]);
    QvWramWrite8(w.get(), 0x7E0112 + k, dest[k]);
  }
  s->exitRequest = 1;
  EXPECT_EQ(Step(),
            "reboot: op 0xDF/0xE1 at the vblank -> $0100=045, $0105=123\n"
            "reboot: JML C0:0000 -> loc 045 tile(10,12) bits05\n");
  for (uint32_t k = 0; k < 5; k++) {
    EXPECT_EQ(QvWramRead8(w.get(), 0x7E0105 + k), old[k]) << k;
    EXPECT_EQ(QvWramRead8(w.get(), 0x7E0100 + k), dest[k]) << k;
  }
  // 2 marks the request as taken, so the same location change is not started again in the next
  // frame.
  EXPECT_EQ(s->exitRequest, 2);
  EXPECT_EQ(QvRunSeqDispatchGet()->rebootOp, 1);
  EXPECT_EQ(QvRunSeqRebootRecorded(nullptr, run.get()), 1);
  EXPECT_EQ(run->pending.kind, 1);
  EXPECT_EQ(run->pending.location, 0x45);
  EXPECT_EQ(run->pending.facing, 1);
  // Bit 2 set: the cell's left edge; bit 3 clear: its feet low.
  EXPECT_DOUBLE_EQ(run->pending.arrivalX, 160.0);
  // Counted in 256ths of a cell: 12 * 256 + 127 + 128 = 3327, and 3327 / 16 = 207.9375 pixels. The
  // value is exact in binary, so comparing doubles is sound here.
  EXPECT_DOUBLE_EQ(run->pending.arrivalY, (12 * 256 + 0x7F + 0x80) / 16.0);
  EXPECT_EQ(run->transition, 1);
  EXPECT_EQ(run->brightness, 0);
}

TEST_F(Seq, ARebootAtOrAboveLocation496EntersTheWorld) {
  QvRunTransitionHooks th{};
  th.worldInit = [](void*, const QvAssetContainer*, int32_t world) {
    g_calls->worlds++;
    // Accepts world 3 alone, so a wrong world number would be refused and the checks below would
    // fail.
    return world == 3 ? 1 : 0;
  };
  QvRunTransitionHooksSet(&th);
  // 0x1F3 is 499, and 499 - 496 gives world 3. The tile is scaled by 8 and not by 16 as in a
  // location: 20 * 8 = 160 and 30 * 8 = 240.
  const uint8_t dest[5] = {0xF3, 0x01, 20, 30, 0x00};
  for (uint32_t k = 0; k < 5; k++) QvWramWrite8(w.get(), 0x7E0112 + k, dest[k]);
  s->exitRequest = 1;
  Step();
  EXPECT_EQ(calls.worlds, 1);
  EXPECT_EQ(run->pending.kind, 2);
  EXPECT_EQ(run->pending.world, 3);
  EXPECT_EQ(run->pending.worldX, 160);
  EXPECT_EQ(run->pending.worldY, 240);
  EXPECT_EQ(run->transition, 1);
}

TEST_F(Seq, ALoadScreenSlotRebootsFromASave) {
  // The reboot's own from-a-save mark is the dispatch's.
  s->loadScreenPending = 1;
  run->menu.loadResult = 1;
  run->newGame = 1;
  QvWramWrite16(w.get(), 0x7E0100, 0x0FE);
  EXPECT_EQ(Step(), "reboot: JML C0:0000 -> loc 0FE tile(0,0) bits00 [from a save]\n");
  // The answer is used up and goes back to -2, so the same slot is not loaded twice.
  EXPECT_EQ(run->menu.loadResult, -2);
  EXPECT_EQ(run->menu.loadActive, 1);
  EXPECT_EQ(run->menu.loadRow, -1);
  EXPECT_EQ(run->newGame, 0);
  EXPECT_EQ(run->newGameHandled, 1);
  // While the screen is active no second reboot follows; a cleared request
  // marks it inactive.
  run->menu.loadResult = 2;
  EXPECT_EQ(Step(), "");
  s->loadScreenPending = 0;
  Step();
  EXPECT_EQ(run->menu.loadActive, 0);
}

TEST_F(Seq, ANewGameChosenAfterASaveIsNoLongerFromASave) {
  s->loadScreenPending = 1;
  run->menu.loadResult = 0;
  EXPECT_EQ(Step(), "reboot: JML C0:0000 -> loc 010 tile(0,0) bits00 [from a save]\n");
  s->loadScreenPending = 0;
  // This frame without a request marks the load screen inactive. Without it the second choice
  // would be ignored, as the test above shows.
  Step();
  // Back on the load screen, a new game this time.
  s->loadScreenPending = 1;
  run->menu.loadResult = -1;
  EXPECT_EQ(Step(), "reboot: JML C0:0000 -> loc 010 tile(0,0) bits00\n");
  EXPECT_EQ(run->newGame, 1);
  EXPECT_EQ(QvRunSeqFromSave(nullptr, run.get()), 0);
  // A sequence's end keeps the new game.
  QvRunSeqSaveStartFlags(nullptr, run.get());
  EXPECT_EQ(run->newGame, 1);
  // And the other way round: a slot after a new game clears it for good.
  s->loadScreenPending = 0;
  Step();
  s->loadScreenPending = 1;
  run->menu.loadResult = 2;
  EXPECT_EQ(Step(), "reboot: JML C0:0000 -> loc 010 tile(0,0) bits00 [from a save]\n");
  // Raised by hand after the reboot has cleared it, so the 0 below is known to be the work of
  // QvRunSeqSaveStartFlags.
  run->newGame = 1;
  QvRunSeqSaveStartFlags(nullptr, run.get());
  EXPECT_EQ(run->newGame, 0);
}

TEST_F(Seq, ATitlesEndTakesTheSaveStartFlagsAndTheMarkWithoutSlots) {
  std::vector<uint8_t> frame(256 * 224 * 3, 0);
  run->frameRgb = frame.data();
  // The state of a finished title after a save was chosen is written directly, so the field finish
  // is tested without playing the sequence.
  QvRunSeqDispatchGet()->fromSave = 1;
  run->newGame = 1;
  QvRunSequence* seq = QvRunSequenceGet();
  seq->frames = 8;
  seq->entry = 0x27;
  seq->titleDone = 1;
  QvTestNotes notes;
  testing::internal::CaptureStdout();
  QvRunFieldFinish(run.get(), &loop);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find(" [from a save]\n"), std::string::npos) << out;
  EXPECT_EQ(run->newGame, 0);
  EXPECT_EQ(run->newGameHandled, 1);
  // Such a note would mean that the finish looked for a slot for these values. With no slots set
  // it has to use the dispatch's own words.
  EXPECT_EQ(notes.text.find("save-start"), std::string::npos) << notes.text;
  EXPECT_EQ(notes.text.find("save-slot"), std::string::npos) << notes.text;
}

// Values other than the defaults are written first. After the reset both entry words are -1 and
// not 0, because 0 is a real entry, the race.
TEST_F(Seq, TheFrameLoopsResetForgetsTheSequenceWords) {
  QvRunSeqDispatchGet()->fadeState = 1;
  QvRunSeqDispatchGet()->fromSave = 1;
  QvRunSequenceGet()->frames = 5;
  QvRunSequenceGet()->entry = 4;
  QvFrameLoopTestReset();
  EXPECT_EQ(QvRunSeqDispatchGet()->fadeState, 0);
  EXPECT_EQ(QvRunSeqDispatchGet()->fromSave, 0);
  EXPECT_EQ(QvRunSeqDispatchGet()->entry, -1);
  EXPECT_EQ(QvRunSequenceGet()->frames, 0);
  EXPECT_EQ(QvRunSequenceGet()->entry, -1);
}

TEST_F(Seq, ABlankCartridgeSetsUpANewGameWhereTheNamedObjectStands) {
  run->cl.headless = 1;
  s->loadScreenPending = 1;
  run->menu.loadResult = -3;
  QvWramWrite8(w.get(), 0x7E0197, 0x80);
  // $0198 holds the offset of the object, here 6, and its column, row and facing are read at
  // $1801, $1881 and $1600 plus that offset. This gives tile (9, 11) and bits 02 in the expected
  // line.
  QvWramWrite8(w.get(), 0x7E0198, 6);
  QvWramWrite8(w.get(), 0x7E1801 + 6, 9);
  QvWramWrite8(w.get(), 0x7E1881 + 6, 11);
  QvWramWrite8(w.get(), 0x7E1600 + 6, 2);
  uint8_t* sram = QvSramGet();
  // Filled with a value other than 0, so that the zeros found later prove the wipe and not a save
  // memory that was empty from the start.
  sram[0x1FE1] = sram[0x1FE2] = 0x77;
  QvTestNotes notes;
  EXPECT_EQ(Step(),
            "loader: blank cart -> C2/956E wipe, $7F0061=1, reboot (C2/832F)\n"
            "reboot: JML C0:0000 -> loc 010 tile(9,11) bits02\n");
  EXPECT_EQ(QvWramRead8(w.get(), 0x7F0061), 1);
  EXPECT_EQ(sram[0x1FE1], 0);
  EXPECT_EQ(sram[0x1FE2], 0);
  EXPECT_EQ(run->newGame, 1);
  EXPECT_EQ(run->pending.facing, 2);
  // The menus' new game: an empty party order, the first member recruited.
  EXPECT_EQ(notes.Count("NOT PORTED"), 0);
  EXPECT_EQ(QvWramRead8(w.get(), 0x7E2980), 0x80);
  EXPECT_EQ(QvWramRead8(w.get(), 0x7E29AF), 0x80);
}

// Request 3 does not reboot from here. It leaves the reset and its reason in loop, prints nothing,
// and is marked as taken with 2.
TEST_F(Seq, TheNativeJumpLeavesAResetForTheResetStep) {
  s->exitRequest = 3;
  EXPECT_EQ(Step(), "");
  EXPECT_EQ(loop.resetPending, 1);
  EXPECT_STREQ(loop.resetReason, "C0/4181 op FF 96 JML FD:C000");
  EXPECT_EQ(s->exitRequest, 2);
}

TEST_F(Seq, NothingRunsWithoutALocation) {
  run->field = nullptr;
  // Set beforehand to show that the mark of the last frame is cleared even when the step has no
  // location to work on.
  loop.warpEnded = 1;
  EXPECT_EQ(Step(), "");
  EXPECT_EQ(loop.warpEnded, 0);
  EXPECT_EQ(run->transition, 0);
}

// ---- The field frame reads the dispatch's words ----

TEST(SeqFieldFrame, TheFadeAndAReachedOpeningHoldTheFieldTickWithoutSlots) {
  // This test does not use the Seq fixture, so it resets the engine, the loop and the field frame
  // itself, and does the last two again at the end.
  QvFieldEngineReset();
  QvVmRoutesDefaults(QvVmRoutesGet());
  QvFieldTickTestReset();
  QvFrameLoopTestReset();
  QvRunFieldFrameTestReset();
  QvTestScript sc(3);
  for (int n = 0; n < 3; n++) sc.Func(n, 0);
  sc.Ops({0x00});
  const std::vector<uint8_t> b = sc.Bytes();
  QvFieldState* s = QvFieldStateCreate(nullptr, b.data(), int32_t(b.size()), nullptr);
  ASSERT_NE(s, nullptr);
  std::unique_ptr<QvRun> run(new QvRun{});
  run->field = s;
  run->running = 1;
  run->brightness = 15;
  QvFrameLoop loop{};
  QvTestNotes notes;
  struct Case {
    int32_t fadeState, opened, rebootHold;
    int ticks;
  };
  // Fade states 1 and 2 stop the field tick, while 0 and 3, before and after the fade, let it run.
  // An opening made in this frame and the reboot hold each stop it on their own.
  const Case cases[] = {{0, 0, 0, 1}, {1, 0, 0, 0}, {2, 0, 0, 0}, {3, 0, 0, 1}, {0, 1, 0, 0}, {0, 0, 1, 0}};
  for (const Case& c : cases) {
    QvRunSeqDispatch* d = QvRunSeqDispatchGet();
    d->fadeState = c.fadeState;
    d->openedThisFrame = c.opened;
    d->rebootHold = c.rebootHold;
    // The tick count carries on from row to row, so each row compares it with its own starting
    // value and not with a fixed number.
    const uint32_t before = QvFieldEngineGet()->tick;
    testing::internal::CaptureStdout();
    QvRunFieldFrame(run.get(), &loop);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(QvFieldEngineGet()->tick != before ? 1 : 0, c.ticks) << c.fadeState << c.opened << c.rebootHold;
  }
  // These notes would show that the frame asked a slot for the fade or the recorded reboots. Their
  // absence means that it read the dispatch's words directly.
  EXPECT_EQ(notes.text.find("pre-sequence"), std::string::npos);
  EXPECT_EQ(notes.text.find("reboots recorded"), std::string::npos);
  QvFieldStateFree(s);
  QvRunFieldFrameTestReset();
  QvFrameLoopTestReset();
}

// ---- The audio output service reads the dispatch's words ----

class SeqAudio : public ::testing::Test {
 protected:
  // SDL's dummy driver lets the audio output start on a machine without a sound device. As
  // members, these settings are in place before SetUp starts the audio.
  QvTestEnv audioDriver{"SDL_AUDIODRIVER", "dummy"};
  QvTestEnv side{"QV_AUDIO_SPC", "ref"};
  QvTestEnv noAudio{"QV_NOAUDIO", nullptr};
  QvTestEnv force{"QV_AUDIO_FORCE", nullptr};
  std::unique_ptr<QvTestSoundAssets> assets;
  std::unique_ptr<QvRun> run{new QvRun{}};
  QvWram* w = nullptr;

  // Shared by SetUp and TearDown, so that a subsystem added to one end cannot be forgotten at the
  // other.
  static void ResetAll() {
    QvRunSoundStartupTestReset();
    QvRunStartCaptureTestReset();
    QvRunRebootTestReset();
    QvTimingRulesTestReset();
    QvAudioHostTestReset();
    QvRunSequencesTestReset();
    QvRunFieldFinishTestReset();
  }
  void SetUp() override {
    ResetAll();
    assets = std::make_unique<QvTestSoundAssets>(QvTestSoundAssetsPlan{});
    QvRunCommandLineReset(&run->cl);
    run->cl.headless = 1;
    run->container = assets->container;
    const std::vector<uint8_t> script = QvTestStateFileSeedScript();
    w = QvWramCreate();
    run->scene.state = QvFieldStateCreate(w, script.data(), int32_t(script.size()), nullptr);
    ASSERT_NE(run->scene.state, nullptr);
    // field is a second pointer to the state that scene.state holds. TearDown therefore frees it
    // once, through scene.state, and clears both.
    run->field = run->scene.state;
    QvSoundStartupHooks hooks{};
    hooks.hooksInstall = [](void*, QvAudioHost*, int) {};
    hooks.seedWram = [](void*, QvAudioHost*, QvWram*) {};
    // Must come before QvRunAudioStart, so that the start-up finds these two empty slots in place.
    QvSoundStartupHooksSet(&hooks);
    QvRunAudioStart(run.get());
    run->running = 1;
    run->brightness = 15;
  }
  void TearDown() override {
    // The audio goes first, since its service reads the run and its field state. The state is
    // freed before the work RAM it was created on.
    QvRunAudioShutdown(run.get());
    QvFieldStateFree(run->scene.state);
    run->scene.state = nullptr;
    run->field = nullptr;
    run->container = QvAssetContainer{};
    QvWramFree(w);
    ResetAll();
  }
};

// The op's mark is used up by the service: the first frame holds the side with kind 4 and clears
// rebootOp, so the second frame, with the same reboot still pending, holds nothing.
TEST_F(SeqAudio, ARebootOpHoldsTheSideBeforeItsLoadOnceAndIsCleared) {
  ASSERT_NE(run->audioHost, nullptr);
  QvRunSeqDispatchGet()->rebootOp = 1;
  run->transition = 1;
  run->brightness = 0;
  run->pending.kind = 1;
  QvRunAudioServiceFrame(run.get());
  EXPECT_EQ(QvAudioHeldKind(), 4);
  EXPECT_EQ(QvRunSeqDispatchGet()->rebootOp, 0);
  QvRunAudioServiceFrame(run.get());
  EXPECT_EQ(QvAudioHeldKind(), 0);
}

TEST_F(SeqAudio, ADarkTitleRequestHoldsTheSideALitOneOnlyOnceFaded) {
  ASSERT_NE(run->audioHost, nullptr);
  // The hold is checked under frame timing, so the test stops here if the start-up did not switch
  // it on.
  ASSERT_EQ(QvRunFrameTiming(), 1);
  run->field->scenePending = 1;
  run->field->sceneNumber = 2;
  run->field->sceneLit = 0;
  QvRunAudioServiceFrame(run.get());
  EXPECT_EQ(QvAudioHeldScene(), 1);
  run->field->sceneLit = 1;
  // A lit request in fade state 1 is still going dark, so the sound goes on. State 2 means that
  // the fade is done, and the side is held as for a dark request.
  QvRunSeqDispatchGet()->fadeState = 1;
  QvRunAudioServiceFrame(run.get());
  EXPECT_EQ(QvAudioHeldScene(), 0);
  QvRunSeqDispatchGet()->fadeState = 2;
  QvRunAudioServiceFrame(run.get());
  EXPECT_EQ(QvAudioHeldScene(), 1);
  // The hold follows the request: once it is gone the side is released in the next service frame,
  // although fadeState is still 2.
  run->field->scenePending = 0;
  QvRunAudioServiceFrame(run.get());
  EXPECT_EQ(QvAudioHeldScene(), 0);
}

}  // namespace
