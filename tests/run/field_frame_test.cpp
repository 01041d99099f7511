// The field frame on a run record over a small synthetic field state (three
// objects resting at a halt): when the engine ticks and when it is held, the
// battle-return hold, the game's frame counter, the lead's position, the
// text slots, the exits and the field traces.
#include "run/field_frame.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "audio/snes_apu.h"
#include "field/exit_commit.h"
#include "field/field_state.h"
#include "field/field_tick.h"
#include "field/host_notes.h"
#include "field/host_objects.h"
#include "field/pad_word.h"
#include "field/vm.h"
#include "field/vm_port_state.h"
#include "field/wram.h"
#include "oracle/timing_rules.h"
#include "run/debug_switches.h"
#include "run/frame_loop.h"
#include "run/lead_step.h"
#include "run/run_record.h"
#include "support/audio_host_rig.h"
#include "support/field_run_rig.h"
#include "support/lead_walk_rig.h"
#include "support/scripted_walk.h"
#include "support/synthetic_script.h"
#include "support/temp_files.h"

namespace {

struct Calls {
  int32_t preFade = 0;
  int32_t reboot = 0;
  int32_t returnResult = 0;
  int returns = 0;
  int32_t lastPass = 0;
  int battles = 0, resets = 0, dumps = 0, afterTicks = 0, presents = 0;
};
Calls* g_calls;

QvRunFieldFrameHooks RecordingHooks() {
  QvRunFieldFrameHooks h{};
  h.preSequenceFade = [](void*, const QvRun*) { return g_calls->preFade; };
  h.rebootRecorded = [](void*, const QvRun*) { return g_calls->reboot; };
  h.battleReturn = [](void*, QvRun*, int32_t pass) {
    g_calls->returns++;
    g_calls->lastPass = pass;
    return g_calls->returnResult;
  };
  h.battleRequested = [](void*, const QvRun*) { return int32_t(0); };
  h.battle = [](void*, QvRun*, QvFrameLoop*) { g_calls->battles++; };
  h.reset = [](void*, QvRun*, QvFrameLoop*) { g_calls->resets++; };
  h.dumps = [](void*, QvRun*) { g_calls->dumps++; };
  return h;
}

class FieldFrame : public ::testing::Test, public QvTestFieldRun {
 public:
  QvTestNotes notes;
  QvFrameLoop loop{};
  uint8_t picture[16] = {};
  Calls calls;

  void SetUp() override {
    QvVmTraceTestReset();
    QvRunDebugEnvTestReset();
    QvTimingRulesTestReset();
    QvFieldExitHooksSet(nullptr);
    QvFieldExitTestReset();
    QvFrameLoopTestReset();
    QvRunFieldFrameTestReset();
    ASSERT_TRUE(Make());
    g_calls = &calls;
    const QvRunFieldFrameHooks h = RecordingHooks();
    QvRunFieldFrameHooksSet(&h);
  }
  void TearDown() override {
    Free();
    QvRunFieldFrameTestReset();
    QvFrameLoopTestReset();
  }
  // One field frame; 1 when the engine ticked in it.
  int Frame() {
    const uint32_t before = QvFieldEngineGet()->tick;
    QvRunFieldFrame(run.get(), &loop);
    const int ticked = QvFieldEngineGet()->tick != before ? 1 : 0;
    EXPECT_EQ(QvRunFieldTicked(), ticked);
    return ticked;
  }
  // Object n shown at whole pixels (x, y) with a facing.
  void Show(int n, int32_t x, int32_t y, int32_t facing = 0) {
    QvFieldObjPlace(s, n, double(x), double(y));
    s->objects[n].active = 1;
    s->objects[n].facing = facing;
    QvWramWrite8(w, 0x7E0F00 + 2 * uint32_t(n), 1);
  }
};

struct HoldCase {
  const char* name;
  void (*set)(FieldFrame* t, QvRun* run, QvFrameLoop* loop, Calls* c);
  int ticks;
};

class FieldFrameHold : public FieldFrame, public ::testing::WithParamInterface<HoldCase> {};

TEST_P(FieldFrameHold, TicksOnlyWhenNothingHoldsTheField) {
  const HoldCase& c = GetParam();
  c.set(this, run.get(), &loop, &calls);
  EXPECT_EQ(Frame(), c.ticks);
  EXPECT_EQ(loop.fieldTicks, c.ticks);
}

const HoldCase kHoldCases[] = {
    {"nothing", [](FieldFrame*, QvRun*, QvFrameLoop*, Calls*) {}, 1},
    {"battle", [](FieldFrame*, QvRun*, QvFrameLoop* l, Calls*) { l->battle = 1; }, 0},
    {"overworld", [](FieldFrame*, QvRun* r, QvFrameLoop*, Calls*) { r->overworld = 1; }, 0},
    {"fade_in_began", [](FieldFrame*, QvRun*, QvFrameLoop* l, Calls*) { l->fadeInStarted = 1; }, 0},
    {"black_frames", [](FieldFrame*, QvRun* r, QvFrameLoop*, Calls*) { r->transition = 3; }, 0},
    {"fade_out_ticks", [](FieldFrame*, QvRun* r, QvFrameLoop*, Calls*) { r->transition = 1; }, 1},
    {"reset_in_progress", [](FieldFrame*, QvRun*, QvFrameLoop* l, Calls*) { l->resetInProgress = 1; }, 0},
    {"menu_fade_hold", [](FieldFrame*, QvRun*, QvFrameLoop* l, Calls*) { l->menuFadeHold = 1; }, 0},
    {"game_over", [](FieldFrame*, QvRun* r, QvFrameLoop*, Calls*) { r->fieldFrame.gameOver = 1; }, 0},
    {"scene_request",
     [](FieldFrame* t, QvRun*, QvFrameLoop*, Calls*) {
       t->s->scenePending = 1;
       t->s->sceneNumber = 2;
     },
     0},
    {"reboot_recorded", [](FieldFrame*, QvRun*, QvFrameLoop*, Calls* c) { c->reboot = 1; }, 0},
    {"pre_sequence_fading", [](FieldFrame*, QvRun*, QvFrameLoop*, Calls* c) { c->preFade = 1; }, 0},
    {"pre_sequence_faded", [](FieldFrame*, QvRun*, QvFrameLoop*, Calls* c) { c->preFade = 2; }, 0},
    {"pre_sequence_state_3", [](FieldFrame*, QvRun*, QvFrameLoop*, Calls* c) { c->preFade = 3; }, 1},
    {"battle_return_hold", [](FieldFrame*, QvRun* r, QvFrameLoop*, Calls*) { r->fieldFrame.holdCount = 1; }, 0},
};
INSTANTIATE_TEST_SUITE_P(Cases, FieldFrameHold, ::testing::ValuesIn(kHoldCases),
                         [](const ::testing::TestParamInfo<HoldCase>& i) { return std::string(i.param.name); });

// Before the tick the game's copy of the four output ports takes what the
// sound side shows; a frame that does not tick leaves it alone.
TEST_F(FieldFrame, TheOutputPortsAreRefreshedBeforeTheTick) {
  QvTestAudioRig rig("ref");
  ASSERT_NE(rig.h(), nullptr);
  const uint8_t shown[4] = {0x12, 0x34, 0x56, 0x78};
  memcpy(rig.h()->reference->outputs, shown, 4);
  run->audioHost = rig.h();
  QvRunFieldFrameHooks h = RecordingHooks();
  h.audioReadPorts = nullptr;
  QvRunFieldFrameHooksSet(&h);
  const uint8_t zero[4] = {};
  QvVmSoundPortsSet(zero);
  loop.battle = 1;  // held: no tick, no refresh
  EXPECT_EQ(Frame(), 0);
  EXPECT_EQ(memcmp(QvVmPortStateGet()->soundPorts, zero, 4), 0);
  loop.battle = 0;
  EXPECT_EQ(Frame(), 1);
  EXPECT_EQ(memcmp(QvVmPortStateGet()->soundPorts, shown, 4), 0);
  run->audioHost = nullptr;
}

TEST_F(FieldFrame, NoFieldStateNeitherTicksNorTouchesAnything) {
  run->field = nullptr;
  run->fieldFrame.holdCount = 0;
  EXPECT_EQ(Frame(), 0);
  EXPECT_EQ(QvWramRead16(w, 0x7E0158), 0);
}

// Through the frame loop: a pending scene request holds every tick, the
// picture's slot and the present still run each frame.
TEST_F(FieldFrame, AHeldFrameStillReachesThePictureAndThePresent) {
  s->scenePending = 1;
  s->sceneNumber = 2;
  run->scene.picture = picture;
  run->cl.headless = 1;
  run->stopFrame = 4;
  QvFrameLoopHooks h{};
  h.afterTick = [](void*, QvRun*, QvFrameLoop*) {
    g_calls->afterTicks++;
    EXPECT_EQ(QvRunFieldTicked(), 0);
  };
  h.present = [](void*, QvRun*) { g_calls->presents++; };
  h.selftestSummary = [](void*, QvRun*) { return 0; };
  QvFrameLoopHooksSet(&h);
  const uint32_t before = QvFieldEngineGet()->tick;
  EXPECT_EQ(QvFrameLoopRun(run.get()), 0);
  EXPECT_EQ(calls.afterTicks, 4);
  EXPECT_EQ(calls.presents, 4);
  EXPECT_EQ(QvFieldEngineGet()->tick, before);
  EXPECT_EQ(QvFrameLoopGet()->fieldTicks, 0);
}

TEST_F(FieldFrame, WithTheNmiRuleOffTheHoldSimplyRunsDown) {
  QvTestEnv off("QV_ORACLE_NMION_HOLD", "0");
  QvTimingRulesTestReset();
  run->fieldFrame.ready = 1;
  run->fieldFrame.holdCount = 3;
  run->fieldFrame.returnPass = 0;
  const int32_t want[] = {2, 1, 0};
  for (int32_t k = 0; k < 3; k++) {
    EXPECT_EQ(Frame(), 0) << k;
    EXPECT_EQ(run->fieldFrame.holdCount, want[k]) << k;
  }
  EXPECT_EQ(run->fieldFrame.returnPass, -1);
  EXPECT_EQ(calls.returns, 0);
  EXPECT_EQ(loop.returnHeld, 0);
  EXPECT_EQ(Frame(), 1);
}

// Under the NMI rule the return's passes run in the hold: a pass that asks
// for n frames adds them to the count and waits them out.
TEST_F(FieldFrame, UnderTheNmiRuleTheReturnWaitsOutTheFramesItAsksFor) {
  QvTestEnv ifastOff("QV_ORACLE_IFAST", "0");
  QvTimingRulesTestReset();
  QvRunFieldFrameState& ff = run->fieldFrame;
  ff.ready = 1;
  ff.holdCount = 1;
  ff.returnPass = 0;
  calls.returnResult = 2;
  EXPECT_EQ(Frame(), 0);
  EXPECT_EQ(calls.returns, 1);
  EXPECT_EQ(calls.lastPass, 1);
  EXPECT_EQ(ff.holdCount, 2);
  EXPECT_EQ(ff.subWait, 2);
  EXPECT_EQ(loop.returnHeld, 1);
  calls.returnResult = 0;
  loop.returnHeld = 0;
  EXPECT_EQ(Frame(), 0);  // sub-wait 2 -> 1
  EXPECT_EQ(Frame(), 0);  // sub-wait 1 -> 0, the count reaches 0
  EXPECT_EQ(calls.returns, 1);
  EXPECT_EQ(ff.holdCount, 0);
  EXPECT_EQ(ff.subWait, 0);
  EXPECT_EQ(ff.returnPass, -1);
  EXPECT_EQ(loop.returnHeld, 0);
  EXPECT_EQ(Frame(), 1);
}

struct HeldCase {
  const char* ifast;
  int32_t passBefore;
  int32_t wantHeld;
};

TEST_F(FieldFrame, TheTimingRuleHoldsTheReturnOnlyInItsFirstTwoPassesWithoutTheFastCpu) {
  const HeldCase cases[] = {{"0", 0, 1}, {"0", 1, 1}, {"0", 2, 0}, {"1", 0, 0}};
  for (const HeldCase& c : cases) {
    SCOPED_TRACE(std::string(c.ifast) + " pass " + std::to_string(c.passBefore));
    QvTestEnv ifast("QV_ORACLE_IFAST", c.ifast);
    QvTimingRulesTestReset();
    run->fieldFrame.ready = 1;
    run->fieldFrame.holdCount = 5;
    run->fieldFrame.subWait = 0;
    run->fieldFrame.returnPass = c.passBefore;
    loop.returnHeld = 0;
    Frame();
    EXPECT_EQ(calls.lastPass, c.passBefore + 1);
    EXPECT_EQ(loop.returnHeld, c.wantHeld);
    EXPECT_EQ(run->fieldFrame.holdCount, 4);
  }
}

struct CounterCase {
  uint16_t before, after;
};

TEST_F(FieldFrame, TheGamesFrameCounterKeepsBit15AndNeverSetsBits10To14) {
  const CounterCase cases[] = {{0x0000, 0x0001}, {0x03FE, 0x03FF}, {0x03FF, 0x0000},
                               {0x83FF, 0x8000}, {0x8123, 0x8124}, {0xFFFF, 0x0000}};
  for (const CounterCase& c : cases) {
    QvWramWrite16(w, 0x7E0158, c.before);
    Frame();
    EXPECT_EQ(QvWramRead16(w, 0x7E0158), c.after) << std::hex << c.before;
  }
}

TEST_F(FieldFrame, TheFrameCounterStandsStillOutsideOrdinaryFieldFrames) {
  struct Case {
    const char* name;
    void (*set)(FieldFrame* t);
  };
  const Case cases[] = {
      {"menu fading", [](FieldFrame* t) { t->run->menu.state = 1; }},
      {"black frames", [](FieldFrame* t) { t->run->transition = 3; }},
      {"battle", [](FieldFrame* t) { t->loop.battle = 1; }},
      {"overworld", [](FieldFrame* t) { t->run->overworld = 1; }},
      {"held without a transition", [](FieldFrame* t) { t->s->lateLineHold = 1; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    QvWramWrite16(w, 0x7E0158, 0x0010);
    c.set(this);
    QvRunFieldFrame(run.get(), &loop);
    EXPECT_EQ(QvWramRead16(w, 0x7E0158), 0x0010);
  }
}

// The lead's words are in 1/16 pixels.
TEST_F(FieldFrame, AHeldVisibleLeadTakesItsPositionAndFacingFromTheObjectWords) {
  s->scenePending = 1;  // no tick: the words stay as written
  s->sceneNumber = 2;
  loop.playerObject = 1;
  Show(1, 40, 50, 2);
  QvWramWrite16(w, 0x7E1802, 0x0A38);
  QvWramWrite16(w, 0x7E1882, 0x0C8F);
  run->lead.leadHeld = 1;
  QvRunFieldFrame(run.get(), &loop);
  EXPECT_DOUBLE_EQ(run->leadX, 163.5);
  EXPECT_DOUBLE_EQ(run->leadY, 200.9375);
  EXPECT_EQ(run->leadStepFacing, 2);

  // Not held, or not visible: the position stays.
  run->leadX = run->leadY = 1.0;
  run->lead.leadHeld = 0;
  QvRunFieldFrame(run.get(), &loop);
  EXPECT_DOUBLE_EQ(run->leadX, 1.0);
  run->lead.leadHeld = 1;
  QvWramWrite8(w, 0x7E0F02, 0);
  QvRunFieldFrame(run.get(), &loop);
  EXPECT_DOUBLE_EQ(run->leadX, 1.0);
}

TEST_F(FieldFrame, AnAppliedLeadNoteMovesTheLeadToItsWords) {
  s->scenePending = 1;
  s->sceneNumber = 2;
  loop.playerObject = 0;
  QvFieldEngineGet()->tick = 5;
  QvFieldEngineGet()->notes.appliedTick = 5;
  QvWramWrite16(w, 0x7E1800, 0x0100);
  QvWramWrite16(w, 0x7E1880, 0x0208);
  run->lead.stepResult = 1;  // the host's step moved the lead in this frame: the words still win
  QvRunFieldFrame(run.get(), &loop);
  EXPECT_DOUBLE_EQ(run->leadX, 16.0);
  EXPECT_DOUBLE_EQ(run->leadY, 32.5);
  // In a battle the position is left alone.
  run->leadX = 3.0;
  loop.battle = 1;
  QvRunFieldFrame(run.get(), &loop);
  EXPECT_DOUBLE_EQ(run->leadX, 3.0);
}

TEST_F(FieldFrame, APrintingTextSlotTakesTheCurrentLineStartAndVisibleCount) {
  QvRunFieldFrameState& ff = run->fieldFrame;
  QvRunFieldFrame(run.get(), &loop);  // the tables idle: no line anywhere
  for (int k = 0; k < kQvRunTextSlots; k++) EXPECT_EQ(ff.lineStart[k], -1) << k;
  ff.dialogue.cursorAt = 12;
  ff.dialogue.cursorCount = 5;
  s->scenePending = 1;  // the tick would move the game's bytes
  s->sceneNumber = 2;
  QvWramWrite8(w, 0x7E0131, 0x06);  // slot 2
  QvWramWrite8(w, 0x7E0136, 0x81);
  QvRunFieldFrame(run.get(), &loop);
  EXPECT_EQ(QvWramRead8(w, 0x7E0136), 0);  // a negative flag is cleared
  EXPECT_EQ(ff.lineStart[2], 12);
  EXPECT_EQ(ff.visibleCount[2], 5);
  EXPECT_EQ(ff.lineStart[1], -1);
  // A positive flag stays; a holding code at $0146 leaves the tables alone.
  ff.dialogue.cursorAt = 20;
  QvWramWrite8(w, 0x7E0136, 0x01);
  QvWramWrite8(w, 0x7E0146, 0x03);
  QvRunFieldFrame(run.get(), &loop);
  EXPECT_EQ(ff.lineStart[2], 12);
  QvWramWrite8(w, 0x7E0146, 0x00);
  QvRunFieldFrame(run.get(), &loop);
  EXPECT_EQ(QvWramRead8(w, 0x7E0136), 0x01);
  EXPECT_EQ(ff.lineStart[2], 20);
}

// ---- The dialogue typing, filled from the text box view ----

// The box view as the text box host leaves it: a prepared string whose
// current page is text[pageStart .. pageEnd); line kinds as the layout gives.
struct BoxText {
  const char* text;
  int32_t pageStart, pageEnd, pageChars, pageLast, morePages;
};

static void BoxShow(QvRunTextBox& tb, const BoxText& b, int32_t index) {
  tb.open = 1;
  tb.prepared = 1;
  tb.preparedTable = 0;
  tb.preparedIndex = index;
  tb.length = int32_t(strlen(b.text));
  memcpy(tb.expanded, b.text, size_t(tb.length));
  tb.text = tb.expanded;
  tb.pageStart = b.pageStart;
  tb.pageEnd = b.pageEnd;
  tb.pageChars = b.pageChars;
  tb.pageFirst = 0;
  tb.pageLast = b.pageLast;
  tb.morePages = b.morePages;
}

class FieldFrameTyping : public FieldFrame {
 public:
  void SetUp() override {
    FieldFrame::SetUp();
    s->scenePending = 1;  // no tick: the window bytes stay as the test sets them
    s->sceneNumber = 2;
  }
  // One frame with the window printing.
  void Printing() {
    QvWramWrite8(w, 0x7E0129, 6);
    QvRunFieldFrame(run.get(), &loop);
  }
};

TEST_F(FieldFrameTyping, AnOpenBoxTypesOneCharacterAFrameIntoItsTextSlot) {
  BoxShow(run->textBox, {"ab", 0, 2, 2, 0, 0}, 7);
  QvWramWrite8(w, 0x7E0131, 0x01);  // slot 1
  const QvRunFieldFrameState& ff = run->fieldFrame;
  Printing();
  EXPECT_EQ(ff.dialogue.typed, 1);
  EXPECT_EQ(ff.lineStart[1], 0);
  EXPECT_EQ(ff.visibleCount[1], 1);
  EXPECT_EQ(QvWramRead8(w, 0x7E0136), 1);
  Printing();
  EXPECT_EQ(ff.dialogue.typed, 2);
  EXPECT_EQ(ff.visibleCount[1], 2);
  // The page is typed: the last one without an end code stops with code 0.
  Printing();
  EXPECT_EQ(QvWramRead8(w, 0x7E0129), 7);
  EXPECT_EQ(QvWramRead8(w, 0x7E0215), 0);
  EXPECT_EQ(ff.dialogue.typed, 2);
}

TEST_F(FieldFrameTyping, NothingIsTypedWithTheBoxClosedOrWithoutPlayerControl) {
  BoxShow(run->textBox, {"ab", 0, 2, 2, 0, 0}, 7);
  run->textBox.open = 0;
  Printing();
  EXPECT_EQ(run->fieldFrame.dialogue.typed, 0);
  EXPECT_EQ(QvWramRead8(w, 0x7E0136), 0);
  run->textBox.open = 1;
  s->controlFlag = 0;
  Printing();
  EXPECT_EQ(run->fieldFrame.dialogue.typed, 0);
  s->controlFlag = 1;
  BoxShow(run->textBox, {"", 0, 0, 0, 0, 0}, 9);  // a string without text
  Printing();
  EXPECT_EQ(run->fieldFrame.dialogue.typed, 0);
}

// "ab" then a code 11 and "cd": the first page ends at the code 11 (the next
// line's kind 2), stops with code 10; the next page types from its start.
TEST_F(FieldFrameTyping, ANewPageStartsItsCountOverAndAPageBreakStopsByTheNextLinesKind) {
  QvRunTextBox& tb = run->textBox;
  BoxShow(tb, {"ab\x0B" "cd", 0, 3, 2, 0, 1}, 7);
  tb.lineCount = 2;
  tb.lineStarts[1] = 3;
  tb.lineKinds[0] = 0;
  tb.lineKinds[1] = 2;
  Printing();
  Printing();
  Printing();
  EXPECT_EQ(QvWramRead8(w, 0x7E0129), 7);
  EXPECT_EQ(QvWramRead8(w, 0x7E0215), 10);
  // The host turns the page.
  tb.pageStart = 3;
  tb.pageEnd = 5;
  tb.pageFirst = tb.pageLast = 1;
  tb.morePages = 0;
  Printing();
  const QvRunDialogue& d = run->fieldFrame.dialogue;
  EXPECT_EQ(d.typed, 1);
  EXPECT_EQ(d.cursorAt, 3);
  EXPECT_EQ(d.cursorCount, 1);
}

TEST_F(FieldFrameTyping, ANewStringOrABoxOpenedAgainStartsTheTypingOver) {
  QvRunTextBox& tb = run->textBox;
  BoxShow(tb, {"ab", 0, 2, 2, 0, 0}, 7);
  Printing();
  Printing();
  ASSERT_EQ(run->fieldFrame.dialogue.typed, 2);
  BoxShow(tb, {"xyz", 0, 3, 3, 0, 0}, 8);
  Printing();
  EXPECT_EQ(run->fieldFrame.dialogue.typed, 1);
  EXPECT_EQ(run->fieldFrame.dialogue.text[0], 'x');
  EXPECT_EQ(run->fieldFrame.dialogue.length, 3);
  // The same string again after a frame with the box closed.
  tb.open = 0;
  QvRunFieldFrame(run.get(), &loop);
  tb.open = 1;
  Printing();
  EXPECT_EQ(run->fieldFrame.dialogue.typed, 1);
}

// The string's code 3 values are its timed waits; its code 4 closes the box
// by itself after the last page.
TEST_F(FieldFrameTyping, TheStringsTimedWaitsAndEndCodeReachTheTyping) {
  QvRunTextBox& tb = run->textBox;
  BoxShow(tb, {"ab", 0, 2, 2, 0, 0}, 7);
  tb.controlCount = 1;
  tb.controlPositions[0] = 1;
  tb.controlValues[0] = 3;
  tb.controlEnd = 1;
  Printing();  // 'a'
  Printing();  // the wait before 'b'
  EXPECT_EQ(QvWramRead8(w, 0x7E0215), 3);
  EXPECT_EQ(QvWramRead8(w, 0x7E0216), 3);
  EXPECT_EQ(run->fieldFrame.dialogue.typed, 1);
  Printing();  // 'b'
  Printing();  // the end: a wait without seconds
  EXPECT_EQ(QvWramRead8(w, 0x7E0215), 3);
  EXPECT_EQ(QvWramRead8(w, 0x7E0216), 0);
}

// A box first seen on a later page (the host turned pages before the window
// printed) does not serve the waits of the pages before it.
TEST_F(FieldFrameTyping, AWaitBeforeThePageTheBoxStandsOnIsNotServed) {
  QvRunTextBox& tb = run->textBox;
  BoxShow(tb, {"ab\x0C" "cd", 0, 3, 2, 0, 1}, 7);
  tb.controlCount = 1;
  tb.controlPositions[0] = 1;
  tb.controlValues[0] = 5;
  tb.pageStart = 3;
  tb.pageEnd = 5;
  tb.pageChars = 2;
  tb.morePages = 0;
  Printing();
  EXPECT_EQ(run->fieldFrame.dialogue.typed, 1);  // 'c', no wait first
  EXPECT_EQ(run->fieldFrame.dialogue.cursorAt, 3);
  EXPECT_EQ(QvWramRead8(w, 0x7E0215), 0);
}

struct ExitCase {
  const char* name;
  int32_t transition, brightness;
  int32_t loadScreen, scene, special;
  int committed;
};

TEST_F(FieldFrame, ALatchedExitIsCommittedOnlyWhenIdleOrDarkWithNoRequestPending) {
  const ExitCase cases[] = {
      {"idle", 0, 15, 0, 0, 0, 1},
      {"fading, dark", 1, 0, 0, 0, 0, 1},
      {"fading, lit", 1, 1, 0, 0, 0, 0},
      {"fading in, lit", 2, 8, 0, 0, 0, 0},
      {"load screen asked", 0, 15, 1, 0, 0, 0},
      {"scene asked", 0, 15, 0, 1, 0, 0},
      {"op $FF special asked", 0, 15, 0, 0, 1, 0},
  };
  for (const ExitCase& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    run->transition = c.transition;
    run->brightness = c.brightness;
    s->loadScreenPending = c.loadScreen;
    s->scenePending = c.scene;
    s->sceneSpecial = c.special ? 0x81 : 0;
    s->exitPending = 1;
    s->exitLocation = 0x22;
    s->exitTileX = 5;
    s->exitTileY = 6;
    s->exitFacing = 1;
    QvRunFieldFrame(run.get(), &loop);
    EXPECT_EQ(run->fieldFrame.exitCommitted, c.committed);
    EXPECT_EQ(run->loadRequest, c.committed);
    EXPECT_EQ(s->exitPending, c.committed ? 0 : 1);  // a held exit stays latched
    if (c.committed) {
      EXPECT_EQ(run->pending.kind, 1);
      EXPECT_EQ(run->pending.location, 0x22);
      EXPECT_EQ(run->pending.tileX, 5);
      EXPECT_EQ(run->pending.tileY, 6);
    }
  }
}

TEST_F(FieldFrame, ResetAndBattleStepsRunOnlyWhenAsked) {
  QvRunFieldFrame(run.get(), &loop);
  EXPECT_EQ(calls.resets, 0);
  EXPECT_EQ(calls.battles, 0);
  EXPECT_EQ(calls.dumps, 0);
  strcpy(loop.resetReason, "C0/0000");
  loop.battle = 1;
  QvRunFieldFrame(run.get(), &loop);
  EXPECT_EQ(calls.resets, 1);
  EXPECT_EQ(calls.battles, 1);
}

// ---- QV_CHANGELOC ----

struct ChangeLocCase {
  const char* value;
  int32_t location, tileX, tileY, facing;
};

TEST_F(FieldFrame, ChangeLocAtFrameThreeRequestsTheLoadAndSaysSoHeadless) {
  const ChangeLocCase cases[] = {{"5,10,12,2", 5, 10, 12, 2}, {"7", 7, 8, 7, 1}};
  for (const ChangeLocCase& c : cases) {
    SCOPED_TRACE(c.value);
    TearDown();
    SetUp();
    QvTestEnv env("QV_CHANGELOC", c.value);
    QvRunDebugEnvRead();
    s->scenePending = 1;  // the tick would not change the flags
    s->sceneNumber = 2;
    run->cl.headless = 1;
    run->frame = 3;
    QvWramWrite8(w, 0x7F0000, 0x5A);
    QvWramWrite8(w, 0x7E0104, 0xF1);
    ::testing::internal::CaptureStdout();
    QvRunFieldFrame(run.get(), &loop);
    const std::string out = ::testing::internal::GetCapturedStdout();
    char want[96];
    snprintf(want, sizeof want, "QV_CHANGELOC: -> loc %d tile(%d,%d) fac%d\n", int(c.location), int(c.tileX),
             int(c.tileY), int(c.facing));
    EXPECT_EQ(out, want);
    const QvRunPendingLoad& p = run->pending;
    EXPECT_EQ(p.kind, 1);
    EXPECT_EQ(p.location, c.location);
    EXPECT_EQ(p.tileX, c.tileX);
    EXPECT_EQ(p.tileY, c.tileY);
    EXPECT_EQ(p.facing, c.facing);
    EXPECT_DOUBLE_EQ(p.arrivalX, c.tileX * 16.0 + 8.0);
    EXPECT_DOUBLE_EQ(p.arrivalY, (c.tileY * 256.0 + 255.0) / 16.0);
    EXPECT_EQ(p.flags[0], 0x5A);
    EXPECT_EQ(run->loadRequest, 1);
    EXPECT_EQ(run->transition, 1);
    EXPECT_EQ(QvWramRead8(w, 0x7E0104), 0xF0 | (c.facing & 3));
  }
}

TEST_F(FieldFrame, ChangeLocDoesNothingAtOtherFramesOrWhileATransitionRuns) {
  QvTestEnv env("QV_CHANGELOC", "5,10,12,2");
  QvRunDebugEnvRead();
  run->cl.headless = 1;
  struct Case {
    uint32_t frame;
    int32_t transition;
  };
  const Case cases[] = {{2, 0}, {4, 0}, {3, 2}};
  for (const Case& c : cases) {
    run->frame = c.frame;
    run->transition = c.transition;
    ::testing::internal::CaptureStdout();
    QvRunFieldFrame(run.get(), &loop);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "") << c.frame;
    EXPECT_EQ(run->loadRequest, 0) << c.frame;
    EXPECT_EQ(run->pending.kind, 0) << c.frame;
  }
  // A windowed run requests the load without the line.
  run->cl.headless = 0;
  run->frame = 3;
  run->transition = 0;
  ::testing::internal::CaptureStdout();
  QvRunFieldFrame(run.get(), &loop);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(run->loadRequest, 1);
}

// ---- The field traces ----

TEST_F(FieldFrame, TrigDbgListsTheCameraCellsTheLeadAndEveryObjectAtFrameOne) {
  QvTestEnv env("QV_TRIGDBG", "1");
  QvRunDebugEnvRead();
  s->scenePending = 1;
  s->sceneNumber = 2;
  Show(1, 40, 7);
  loop.playerObject = 1;
  QvWramWrite8(w, 0x7E1D0A, 0x1A);
  QvWramWrite8(w, 0x7E1D0C, 0x2B);
  QvWramWrite8(w, 0x7E1D0E, 0x3C);
  QvWramWrite8(w, 0x7E1D10, 0x4D);
  run->frame = 0;
  QvRunFieldFrame(run.get(), &loop);
  EXPECT_EQ(notes.Count("camcells"), 0);
  run->frame = 1;
  QvRunFieldFrame(run.get(), &loop);
  EXPECT_EQ(notes.Count("camcells $1D0A=1A $1D0C=2B $1D0E=3C $1D10=4D\n"), 1) << notes.text;
  EXPECT_EQ(notes.Count("playerObj(lead PC) = obj1\n"), 1) << notes.text;
  char want[128];
  snprintf(want, sizeof want, "obj1  at( 40,  7) placed=1 touchable=%d activatable=%d solid=%d\n",
           QvFieldObjCanTouch(s, 1), QvFieldObjCanTalk(s, 1), int(QvFieldObjSolid(s, 1)));
  EXPECT_EQ(notes.Count(want), 1) << notes.text;
  EXPECT_EQ(notes.Count("obj0  at("), 1) << notes.text;
  EXPECT_EQ(notes.Count("obj2  at("), 1) << notes.text;
}

TEST_F(FieldFrame, CatTraceFollowsItsObjectEveryFrame) {
  QvTestEnv env("QV_CATTRACE", "2x");
  QvRunDebugEnvRead();
  s->scenePending = 1;
  s->sceneNumber = 2;
  Show(2, 37, 70, 3);
  run->leadX = 12.9;
  run->leadY = 100.2;
  run->frame = 7;
  QvRunFieldFrame(run.get(), &loop);
  // No collision map: onSolid -1.
  EXPECT_EQ(notes.Count("f  7 obj2( 37, 70) t( 2, 4) onSolid=-1 face=3(R)  player( 12,100)\n"), 1) << notes.text;
  uint8_t cells[4] = {0, 0, 0, 1};  // 2 x 2 cells: (1, 1) solid
  run->scene.collision = cells;
  run->scene.collisionWidth = 2;
  run->scene.collisionHeight = 2;
  Show(2, 20, 20, 0);
  run->frame = 8;
  QvRunFieldFrame(run.get(), &loop);
  Show(2, 4, 4, 1);
  run->frame = 9;
  QvRunFieldFrame(run.get(), &loop);
  run->scene.collision = nullptr;
  EXPECT_EQ(notes.Count("f  8 obj2( 20, 20) t( 1, 1) onSolid=1 face=0(U)"), 1) << notes.text;
  EXPECT_EQ(notes.Count("f  9 obj2(  4,  4) t( 0, 0) onSolid=0 face=1(D)"), 1) << notes.text;
}

TEST_F(FieldFrame, StoryDbgSaysALineOnlyWhenAWatchedValueChanges) {
  QvTestEnv env("QV_STORYDBG", "1");
  QvRunDebugEnvRead();
  s->scenePending = 1;
  s->sceneNumber = 2;
  s->controlFlag = 1;
  QvWramWrite8(w, 0x7F0000, 3);
  QvWramWrite8(w, 0x7F0054, 0xA5);
  run->frame = 4;
  QvRunFieldFrame(run.get(), &loop);
  run->frame = 5;
  QvRunFieldFrame(run.get(), &loop);
  QvWramWrite8(w, 0x7F0054, 0xA6);
  run->frame = 6;
  QvRunFieldFrame(run.get(), &loop);
  s->controlFlag = 0;
  run->frame = 7;
  QvRunFieldFrame(run.get(), &loop);
  EXPECT_EQ(notes.text,
            "f4   storyline=3 $54=A5 explore=1\n"
            "f6   storyline=3 $54=A6 explore=1\n"
            "f7   storyline=3 $54=A6 explore=0\n");
}

TEST_F(FieldFrame, StoryDbgWithAnObjectAddsItsScriptAddressAndLevel) {
  QvTestEnv env("QV_STORYDBG", "1");
  QvTestEnv obj("QV_STORYOBJ", "1");
  QvRunDebugEnvRead();
  s->scenePending = 1;
  s->sceneNumber = 2;
  run->frame = 12;
  QvRunFieldFrame(run.get(), &loop);
  int32_t level = -1;
  const int32_t ip = QvFieldObjScriptPos(s, 1, &level);
  char want[128];
  snprintf(want, sizeof want, "f12  storyline=0 $54=00 explore=%d obj1 ip=%04X prio=%d\n", int(s->controlFlag),
           unsigned(ip), int(level));
  EXPECT_EQ(notes.text, want);
  QvRunFieldFrame(run.get(), &loop);
  EXPECT_EQ(notes.text, want);  // nothing changed: no second line
}

TEST_F(FieldFrame, DumpAllListsTheVisibleObjectsEveryTwentiethFrame) {
  QvTestEnv env("QV_DUMPALL", "1");
  QvRunDebugEnvRead();
  s->scenePending = 1;
  s->sceneNumber = 2;
  Show(0, 10, 20);
  Show(2, 30, 40);
  for (uint32_t f : {19u, 20u, 21u, 40u}) {
    run->frame = f;
    QvRunFieldFrame(run.get(), &loop);
  }
  EXPECT_EQ(notes.text, "f20  0:(10,20) 2:(30,40)\nf40  0:(10,20) 2:(30,40)\n");
}

TEST_F(FieldFrame, TracesStaySilentWithoutTheirSwitches) {
  s->scenePending = 1;
  s->sceneNumber = 2;
  for (uint32_t f = 0; f < 41; f++) {
    run->frame = f;
    QvRunFieldFrame(run.get(), &loop);
  }
  EXPECT_EQ(notes.text, "");
}


// ---- The lead after the host's step ----

// The host's pad step leaves an ordinary placement note with the position
// from before the step; the tick applies it only when the lead's script did
// not take player control. The lead's position then follows the words, so
// the host never walks on a lead that the game holds; at player control
// nothing is applied and the step stands.
TEST(FieldFrameLead, AfterTheStepTheLeadStandsWhereTheTickLeftItsObject) {
  struct Case {
    const char* name;
    bool atControl;  // the lead's script waits at its $B0, run every frame
    bool moved;      // the step survives the tick
  };
  const Case cases[] = {{"at player control", true, true}, {"idle without a script", false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QvTestLeadWalkReset();
    QvRunFieldFrameTestReset();
    QvTestFieldLocation loc = QvTestScriptedWalkLocation();
    QvTestScript sc(1);
    sc.Func(0, 0);
    const int32_t control = sc.Ops({0xB0});
    loc.script = sc.Bytes();
    QvTestLeadWalkRig rig(3, 6, loc);
    QvFieldState* s = rig.State();
    ASSERT_NE(s, nullptr);
    const int n = rig.walk.lead;
    if (c.atControl) {
      s->vm[n].ip = control;
      s->mode[n] = 0;
      s->objects[n].moveAnim = 1;
      QvWramWrite8(s->wram, 0x7E1100 + 2 * uint32_t(n), 0);
      QvWramWrite8(s->wram, 0x7E1001 + 2 * uint32_t(n), 0);
      QvFieldTick(s);  // the lead reaches its op and waits there
    }
    const double x0 = rig.run->leadX;
    rig.Pad(kQvWalkRight);
    QvRunLeadStep(rig.run.get(), &rig.loop);
    ASSERT_EQ(rig.run->lead.stepResult, 1);
    ASSERT_GT(rig.run->leadX, x0);
    const double stepped = rig.run->leadX;
    QvRunFieldFrame(rig.run.get(), &rig.loop);
    ASSERT_EQ(QvRunFieldTicked(), 1);
    EXPECT_EQ(QvFieldLeadNoteApplied(), c.moved ? 0 : 1);
    EXPECT_DOUBLE_EQ(rig.run->leadX, c.moved ? stepped : x0);
    EXPECT_DOUBLE_EQ(rig.run->leadX, rig.walk.LeadWordX() / 16.0);  // the host and the game agree
  }
  QvTestLeadWalkReset();
  QvRunFieldFrameTestReset();
}

}  // namespace
