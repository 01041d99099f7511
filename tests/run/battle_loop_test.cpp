// The battle in the field frame over a small synthetic field state (nine
// objects resting at a halt: the lead at object 0, one enemy at object 8 on
// the camera) with the test support's stand-in battle module: the staging of
// a battle the field posted, the battle-entry music and its deferral, the
// headless battle run whole, the interactive battle, its input and its
// return hold, and the battle test's report with every check.
#include "run/battle_loop.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "audio/sound_mailbox.h"
#include "field/field_state.h"
#include "field/field_tick.h"
#include "field/object_move.h"
#include "field/pad_word.h"
#include "field/vm.h"
#include "field/wram.h"
#include "oracle/timing_rules.h"
#include "render/vram_image.h"
#include "run/battle_host.h"
#include "run/debug_switches.h"
#include "run/field_frame.h"
#include "run/frame_loop.h"
#include "run/run_record.h"
#include "battle/battle_module.h"
#include "battle_draw/battle_host_step.h"
#include "battle_draw/battle_saved.h"
#include "battle_draw/hud_panel.h"
#include "battle_draw/module_link.h"
#include "battle_draw/object_sheets.h"
#include "support/battle_module_standin.h"
#include "support/field_run_rig.h"
#include "support/synthetic_battle.h"
#include "support/temp_files.h"

namespace {

struct Posts {
  int count = 0;
  int32_t atBattleFrame = -1;
  uint8_t* wram = nullptr;
  uint8_t command = 0xAA;
};
Posts* g_posts;
QvBattleContext* g_ctx;

class BattleLoop : public ::testing::Test, public QvTestFieldRun {
 public:
  QvTestNotes notes;
  QvFrameLoop loop{};
  Posts posts;

  void SetUp() override {
    QvVmTraceTestReset();
    QvFieldMoveTestReset();
    QvRunDebugEnvTestReset();
    QvTimingRulesTestReset();
    QvSoundMailboxTestReset();
    QvFrameLoopTestReset();
    QvRunFieldFrameTestReset();
    QvBattleHostTestReset();
    QvRunBattleLoopTestReset();
    QvTestBattleModuleInstall();
    ASSERT_TRUE(Make(9));
    QvTestBattleCamera(w, 0, 0);
    QvWramWrite8(w, 0x7E0197, 0x00);
    QvTestBattleObjPut(s, 0, QvTestBattlePc(0, 8, 11));
    QvTestBattleObj brux = QvTestBattleEnemy(3, 0x92, 8, 6);
    brux.mode = 6;
    brux.stance = 2;
    brux.facing = 4;
    brux.prio = 2;
    brux.b1280 = 0x00;
    brux.b1281 = 0x80;
    QvTestBattleObjPut(s, 8, brux);
    run->stopFrame = 3000;
    g_posts = &posts;
    g_ctx = &run->battle.context;
  }
  void TearDown() override {
    Free();
    QvBattleModuleSet(nullptr);
    QvBattleHostTestReset();
    QvRunBattleLoopTestReset();
    QvRunFieldFrameTestReset();
    QvFrameLoopTestReset();
  }
  // The script's request once the field's transfer phase has taken bit 5.
  void Request() { QvWramWrite8(w, 0x7E0117, QvWramRead8(w, 0x7E0117) | 0x01u); }
  // The battle step of one field frame at the run's frame, then the frame's end.
  void Step() {
    QvRunBattleStep(run.get(), &loop);
    run->frame++;
  }
  // A recording host table: the post notes the battle frame it came in.
  void InstallOps() {
    QvBattleHostOps ops{};
    ops.cookie = this;
    ops.postBlock = [](void*, uint8_t* wram) {
      g_posts->count++;
      g_posts->atBattleFrame = g_ctx->frame;
      g_posts->wram = wram;
      g_posts->command = wram[0x1E00];
      return 1;
    };
    QvBattleHostOpsSet(&ops);
  }
};

// ---- Staging and the battle-entry music ----

TEST_F(BattleLoop, TheMusicIsPostedAtTheStagingFrameWithTheNmiHoldRuleOff) {
  QvTestEnv rule("QV_ORACLE_NMION_HOLD", "0");
  QvWramWrite8(w, 0x7E01FA, 0x2B);
  QvCgramCopy()[0] = 0x7FFF;
  QvCgramCopy()[255] = 0x1234;
  run->frame = 40;
  Request();
  Step();
  EXPECT_EQ(loop.battle, 1);
  EXPECT_EQ(QvWramRead8(w, 0x7E0117), 0x01);  // the battle's end takes the request
  EXPECT_EQ(QvWramRead8(w, 0x7E1E00), 0x14);
  EXPECT_EQ(QvWramRead8(w, 0x7E1E01), 0x2B);
  const QvRunBattle& b = run->battle;
  EXPECT_EQ(b.musicFrame, -1);
  EXPECT_EQ(b.musicPending, 0);
  EXPECT_EQ(b.host.aPrev + b.host.bPrev + b.host.upPrev + b.host.downPrev + b.host.leftPrev + b.host.rightPrev, 0);
  EXPECT_EQ(b.host.aArmed + b.host.over + b.host.countdown, 0);
  uint16_t saved[256];
  memcpy(saved, b.savedPalette, sizeof saved);
  EXPECT_EQ(saved[0], 0x7FFF);
  EXPECT_EQ(saved[255], 0x1234);
  EXPECT_EQ(b.testFrame, 0);  // an interactive battle is not the test's
  // The next location fill clears the map marks; the request was handed on.
  EXPECT_EQ(run->trans.mapMarksClearOnFill, 1);
  EXPECT_EQ(QvBattleHostSavedGet()->mapMarksClear, 0);
  QvCgramCopy()[0] = QvCgramCopy()[255] = 0;
}

TEST_F(BattleLoop, TheMusicIsPostedTwoFramesAfterTheStagingWithTheNmiHoldRuleOn) {
  run->frame = 40;
  Request();
  Step();  // f40: staged
  EXPECT_EQ(loop.battle, 1);
  EXPECT_EQ(run->battle.musicFrame, 42);
  EXPECT_EQ(run->battle.musicPending, 1);
  EXPECT_EQ(QvWramRead8(w, 0x7E1E00), 0x00);
  Step();  // f41
  EXPECT_EQ(QvWramRead8(w, 0x7E1E00), 0x00);
  EXPECT_EQ(run->battle.context.frame, 1);
  Step();  // f42: posted, then the battle's frame
  EXPECT_EQ(QvWramRead8(w, 0x7E1E00), 0x14);
  EXPECT_EQ(run->battle.musicFrame, -1);
  EXPECT_EQ(run->battle.musicPending, 0);
  EXPECT_EQ(run->battle.context.frame, 2);
}

TEST_F(BattleLoop, NothingIsStagedWithoutTheFieldsRequest) {
  Step();
  EXPECT_EQ(loop.battle, 0);
  EXPECT_EQ(QvBattleObjSheetsStaged(), 0);
  EXPECT_EQ(QvBattleHostStagedByte(0), 0);
}

// The battle's set-up gives the HUD's text tiles the run's menu font; a
// frame without the field's request leaves the HUD as it was.
TEST_F(BattleLoop, TheStagingGivesTheHudTheMenuFont) {
  QvBattleHudPanelTestReset();
  std::vector<uint8_t> font(4096, 0x5A);
  run->menuFont = font.data();
  Step();
  EXPECT_EQ(QvBattleHudFont(), nullptr);
  Request();
  Step();
  EXPECT_EQ(QvBattleHudFont(), font.data());
  run->menuFont = nullptr;
  QvBattleHudPanelTestReset();
}

// The staging frame runs no battle frame; each later frame steps the battle
// once with the frame's F8 edge as its end request, which ends it: the next
// frame sees the exit acknowledged, the one after hands the field back.
TEST_F(BattleLoop, EachFrameStepsTheBattleOnceAndF8EndsIt) {
  Request();
  Step();
  EXPECT_EQ(QvBattleObjSheetsStaged(), 1);  // the staging set the sheets up
  const QvTestBattleModuleLog* log = QvTestBattleModuleLogGet();
  EXPECT_EQ(log->inits, 1);
  EXPECT_EQ(log->steps, 0);
  for (int k = 1; k <= 9; k++) {
    Step();
    EXPECT_EQ(log->steps, k);
    EXPECT_EQ(log->lastEndRequest, 0);
  }
  EXPECT_EQ(loop.battle, 1);
  loop.edges.f8 = 1;
  Step();
  EXPECT_EQ(log->lastEndRequest, 1);
  EXPECT_EQ(run->battle.context.frame, 10);
  EXPECT_EQ(run->battle.context.endKind, kQvBattleEndUnresolved);
  EXPECT_EQ(QvWramRead8(w, 0x7F01EC), 0);
  EXPECT_EQ(loop.battle, 1);
  loop.edges.f8 = 0;
  Step();
  EXPECT_EQ(log->steps, 10);
  EXPECT_EQ(log->polls, 1);
  EXPECT_EQ(loop.battle, 1);
  Step();
  EXPECT_EQ(loop.battle, 0);
  EXPECT_EQ(log->steps, 10);
  EXPECT_EQ(QvWramRead8(w, 0x7E0117) & 1, 0);
  EXPECT_EQ(QvWramRead8(w, 0x7E0118) & 1, 1);
  EXPECT_EQ(QvBattleObjSheetsStaged(), 0);  // the return wrote them back
}

TEST_F(BattleLoop, AHostTableWithoutItsPostIsUninstalled) {
  InstallOps();
  ASSERT_NE(QvBattleHostOpsGet(), nullptr);
  QvBattleHostOps none{};
  none.voiceCount = [](void*) { return 3; };
  QvBattleHostOpsSet(&none);
  EXPECT_EQ(QvBattleHostOpsGet(), nullptr);
  run->cl.headless = 1;
  Request();
  Step();
  EXPECT_EQ(posts.count, 0);
}

TEST_F(BattleLoop, TheHostTableTakesTheSoundSidesTimedSlotsOnlyWithFrameTiming) {
  int cookie = 0;
  QvAudioHost* host = reinterpret_cast<QvAudioHost*>(&cookie);
  const QvBattleHostOps off = QvBattleHostOpsFromSound(QvSoundBattleHooksMake(host, 0));
  EXPECT_EQ(off.cookie, host);
  EXPECT_EQ(off.postBlock, &QvSoundHookPost);
  EXPECT_EQ(off.voiceCount, &QvSoundHookVoices);
  EXPECT_EQ(off.postAtLine, nullptr);
  EXPECT_EQ(off.frameRun, nullptr);
  EXPECT_EQ(off.portRead, nullptr);
  const QvBattleHostOps on = QvBattleHostOpsFromSound(QvSoundBattleHooksMake(host, 1));
  EXPECT_EQ(on.postAtLine, &QvSoundHookPostAt);
  EXPECT_EQ(on.frameRun, &QvSoundHookRunFrame);
  EXPECT_EQ(on.portRead, &QvSoundHookReadPort);
}

TEST_F(BattleLoop, AnInteractiveBattleIsSteppedAndAHeadlessOneRunsInOneCall) {
  for (const int headless : {0, 1}) {
    QvTestBattleModuleInstall();
    loop.battle = 0;
    run->cl.headless = headless;
    Request();
    QvRunBattleStep(run.get(), &loop);
    EXPECT_EQ(QvTestBattleModuleLogGet()->inits, headless ? 0 : 1) << headless;
    EXPECT_EQ(QvTestBattleModuleLogGet()->runs, headless ? 1 : 0) << headless;
    EXPECT_EQ(loop.battle, headless ? 0 : 1) << headless;
    EXPECT_EQ(run->battle.context.debugEndFrame, headless ? kQvBattleOneCallEnd : -1) << headless;
  }
}

// The battle's input word from the pad's edges: new presses against the
// previous frame, held buttons, and an A held from the start that confirms
// nothing until it was let go.
TEST(BattleHostInput, TheInputBitsFollowThePadsEdges) {
  struct Case {
    uint16_t pad;
    uint32_t bits;
  };
  const Case frames[] = {
      {kQvPadA, kQvBattleInAHeld},  // held from the start
      {uint16_t(kQvPadA | kQvPadUp), kQvBattleInAHeld | kQvBattleInUp | kQvBattleInUpHeld},
      {kQvPadUp, kQvBattleInUpHeld},
      {kQvPadA, kQvBattleInA | kQvBattleInAHeld},
      {uint16_t(kQvPadA | kQvPadDown | kQvPadB), kQvBattleInAHeld | kQvBattleInDown | kQvBattleInDownHeld | kQvBattleInB},
      {uint16_t(kQvPadLeft | kQvPadRight), kQvBattleInLeft | kQvBattleInRight},
      {uint16_t(kQvPadLeft | kQvPadRight | kQvPadL), 0},
      {uint16_t(kQvPadL | kQvPadR), kQvBattleInLR},
      {0, 0},
      {kQvPadA, kQvBattleInA | kQvBattleInAHeld},
  };
  QvBattleHostRecord b{};
  QvBattleHostRecordStart(&b);  // as the staging leaves it
  int k = 0;
  for (const Case& c : frames) EXPECT_EQ(QvBattleHostInputBits(&b, c.pad), c.bits) << k++;
}

// ---- The headless battle ----

TEST_F(BattleLoop, AHeadlessBattleRunsWholeInsideOneFrame) {
  run->cl.headless = 1;
  for (uint32_t i = 0; i < 64; i++) QvWramWrite8(w, 0x7E29B0 + i, 0x40 + i);
  Request();
  Step();
  EXPECT_EQ(loop.battle, 0);
  const QvBattleContext& ctx = run->battle.context;
  EXPECT_EQ(ctx.frame, kQvBattleOneCallEnd);
  EXPECT_EQ(ctx.endKind, kQvBattleEndUnresolved);
  EXPECT_EQ(QvWramRead8(w, 0x7E0117) & 1, 0);
  EXPECT_EQ(QvWramRead8(w, 0x7E0118) & 1, 1);  // acknowledged for $D8
  EXPECT_EQ(run->fieldFrame.holdCount, 0);
  // The staging's copy of $29B0-$29EF stays as it was taken: seat 0 written,
  // seats 1 and 2 (no object) as they were.
  const uint8_t seat1 = QvWramRead8(w, 0x7E29B5);
  for (uint32_t i = 0; i < 64; i++) QvWramWrite8(w, 0x7E29B0 + i, 0);
  EXPECT_EQ(QvBattleHostStagedByte(0), 0x08);
  EXPECT_EQ(QvBattleHostStagedByte(5), seat1);
  EXPECT_EQ(QvBattleHostStagedByte(5), 0x45);
  EXPECT_EQ(QvBattleHostStagedByte(64), 0);
  EXPECT_EQ(QvBattleHostStagedByte(-1), 0);
  for (int k = 0; k < 5; k++) Step();
  EXPECT_EQ(loop.battle, 0);
}

TEST_F(BattleLoop, TheTestsBattleFrameIsTheStagingFrameAndOneAtFrameZero) {
  struct Case {
    uint32_t frame;
    int32_t want;
  };
  for (const Case c : {Case{0, 1}, Case{1, 1}, Case{37, 37}}) {
    run->battle.testFrame = 0;
    run->cl.headless = 1;
    run->frame = c.frame;
    Request();
    QvRunBattleStep(run.get(), &loop);
    EXPECT_EQ(run->battle.testFrame, c.want) << c.frame;
  }
  // A later battle keeps the first one's frame.
  run->frame = 90;
  Request();
  QvRunBattleStep(run.get(), &loop);
  EXPECT_EQ(run->battle.testFrame, 37);
}

TEST_F(BattleLoop, DebugEndCapsAHeadlessBattle) {
  QvTestEnv cap("QV_BATTLE_DEBUGEND", "30");
  run->cl.headless = 1;
  Request();
  Step();
  EXPECT_EQ(run->battle.context.frame, 30);
  EXPECT_EQ(run->battle.context.endKind, kQvBattleEndUnresolved);
  EXPECT_EQ(loop.battle, 0);
}

TEST_F(BattleLoop, TheStandInsSayTheirNotesOnce) {
  run->cl.headless = 1;
  for (int k = 0; k < 3; k++) {
    Request();
    Step();
  }
  // Each battle was staged with its sheets and written back at its return.
  EXPECT_EQ(QvBattleObjSheetsStaged(), 0);
  EXPECT_EQ(notes.Count("NOT PORTED"), 0);
}

// ---- The interactive battle in the field frame ----

class BattleInField : public BattleLoop {
 public:
  // One whole field frame; 1 when the engine ticked.
  int Frame() {
    loop.returnHeld = 0;
    QvRunFieldFrame(run.get(), &loop);
    run->frame++;
    return QvRunFieldTicked();
  }
};

// The battles below end at frame 120 (QV_BATTLE_DEBUGEND).
constexpr int kEndFrame = 120;

TEST_F(BattleInField, AnInteractiveBattleIsSteppedItsFramesAndItsReturnHoldsTheTick) {
  QvTestEnv rule("QV_ORACLE_NMION_HOLD", "0");
  QvTestEnv end("QV_BATTLE_DEBUGEND", "120");
  Request();
  EXPECT_EQ(Frame(), 1);  // f0: ticks, then stages
  EXPECT_EQ(loop.battle, 1);
  for (int k = 1; k <= kEndFrame; k++) {
    EXPECT_EQ(Frame(), 0) << k;
    EXPECT_EQ(run->battle.context.frame, k);
    EXPECT_EQ(loop.battle, 1) << k;
  }
  // The exit is acknowledged at once; the silent run's music took no upload
  // frame, so the countdown of 1 hands the field back in the next frame.
  EXPECT_EQ(Frame(), 0);
  EXPECT_EQ(loop.battle, 1);
  EXPECT_EQ(Frame(), 0);
  EXPECT_EQ(loop.battle, 0);
  EXPECT_EQ(run->battle.context.endKind, kQvBattleEndUnresolved);
  EXPECT_EQ(run->battle.returned, 1);
  EXPECT_EQ(run->battle.returnFrame, kEndFrame + 2);
  EXPECT_EQ(run->fieldFrame.holdCount, 4);
  EXPECT_EQ(QvWramRead8(w, 0x7E0118) & 1, 1);
  for (int k = 0; k < 4; k++) EXPECT_EQ(Frame(), 0) << k;
  EXPECT_EQ(run->fieldFrame.holdCount, 0);
  EXPECT_EQ(Frame(), 1);
  EXPECT_EQ(QvBattleObjSheetsStaged(), 0);
}

std::vector<int32_t>* g_types;

TEST_F(BattleInField, UnderTheNmiHoldRuleTheReturnRunsItsPassesInTheHold) {
  QvTestEnv fast("QV_ORACLE_IFAST", "0");
  QvTestEnv end("QV_BATTLE_DEBUGEND", "120");
  std::vector<int32_t> types;
  g_types = &types;
  QvRunFieldFrameHooks h{};
  h.battleReturn = [](void*, QvRun*, int32_t type) {
    g_types->push_back(type);
    return int32_t(0);
  };
  QvRunFieldFrameHooksSet(&h);
  Request();
  for (int k = 0; k <= kEndFrame + 2; k++) Frame();
  EXPECT_EQ(loop.battle, 0);
  EXPECT_EQ(loop.returnHeld, 1);
  EXPECT_EQ(run->fieldFrame.returnPass, 0);
  EXPECT_EQ(run->fieldFrame.holdCount, 4);
  EXPECT_TRUE(types.empty());  // the map pass ran inside the step
  for (int k = 0; k < 4; k++) EXPECT_EQ(Frame(), 0) << k;
  EXPECT_EQ(types, (std::vector<int32_t>{1, 2, 3, 4}));
  EXPECT_EQ(run->fieldFrame.returnPass, -1);
  EXPECT_EQ(Frame(), 1);
}

// The return's held flag per frame from the battle's last frame on: with
// infinitely-fast timing it is never raised, else only for passes 0-2.
TEST_F(BattleInField, TheReturnHoldsTheFrameOnlyForItsFirstPassesAndNeverWhenInfinitelyFast) {
  struct Case {
    const char* ifast;
    int held[5];  // the battle's last frame, then the four hold frames (passes 1-4)
  };
  QvTestEnv end("QV_BATTLE_DEBUGEND", "120");
  for (const Case& c : {Case{"0", {1, 1, 1, 0, 0}}, Case{"1", {0, 0, 0, 0, 0}}}) {
    QvTestEnv fast("QV_ORACLE_IFAST", c.ifast);
    QvTimingRulesTestReset();
    loop.battle = 0;
    run->fieldFrame.holdCount = 0;
    Request();
    for (int k = 0; k < kEndFrame + 2; k++) Frame();
    ASSERT_EQ(loop.battle, 1) << c.ifast;
    for (int k = 0; k < 5; k++) {
      EXPECT_EQ(Frame(), 0) << c.ifast << " " << k;
      EXPECT_EQ(loop.returnHeld, c.held[k]) << c.ifast << " " << k;
    }
    EXPECT_EQ(run->fieldFrame.returnPass, -1) << c.ifast;
    EXPECT_EQ(Frame(), 1) << c.ifast;
  }
}

// A battle run whole in its staging was never staged for the loop: no
// battle-entry music, no phase line, no cost signature.
TEST_F(BattleLoop, AHeadlessBattlePostsNoBattleEntryMusic) {
  QvTestEnv trace("QV_BATTLE_TRACE", "1");
  QvWramWrite8(w, 0x7E1E00, 0x55);
  QvWramWrite8(w, 0x7E01FA, 0x2B);
  run->cl.headless = 1;
  run->frame = 9;
  Request();
  Step();
  EXPECT_EQ(loop.battle, 0);
  EXPECT_EQ(QvTestBattleModuleLogGet()->runs, 1);
  EXPECT_EQ(QvWramRead8(w, 0x7E1E00), 0x55);
  EXPECT_EQ(run->battle.musicFrame, -1);
  EXPECT_EQ(run->battle.testFrame, 9);
  EXPECT_EQ(notes.Count("battlephase:"), 0);
  EXPECT_EQ(notes.Count("the cost signature line"), 0);
}

TEST_F(BattleLoop, ThePadSetsTheBattlesLatches) {
  Request();
  Step();
  loop.pad = uint16_t(kQvPadA | kQvPadLeft | kQvPadB);
  Step();
  const QvBattleHostRecord& b = run->battle.host;
  EXPECT_EQ(b.aPrev, 1);
  EXPECT_EQ(b.aArmed, 0);  // the A held at the start was never let go
  EXPECT_EQ(b.leftPrev, 1);
  EXPECT_EQ(b.bPrev, 1);
  EXPECT_EQ(b.upPrev + b.downPrev + b.rightPrev, 0);
  loop.pad = kQvPadUp;
  Step();
  EXPECT_EQ(b.aPrev, 0);
  EXPECT_EQ(b.aArmed, 1);
  EXPECT_EQ(b.upPrev, 1);
  EXPECT_EQ(b.leftPrev + b.bPrev, 0);
}

// ---- Switches of the staging ----

TEST_F(BattleLoop, HostDumpWritesTheContextAndSaysItsLine) {
  QvTestDir dir;
  const std::string base = dir.File("ctx");
  QvTestEnv dump("QV_BATTLE_HOSTDUMP", base.c_str());
  QvTestEnv trace("QV_BATTLE_TRACE", "1");
  run->frame = 7;
  Request();
  Step();
  EXPECT_EQ(QvTestReadFile(base + ".0").size(), size_t(28672));
  EXPECT_EQ(notes.Count("[hostdump] f7 " + base + ".0 (28672 bytes)\n"), 1);
  EXPECT_EQ(notes.Count("battlephase: begins at field f7\n"), 1);
  // Beside it, the program's own writable image (at least one region record).
  EXPECT_GT(QvTestReadFile(base + ".0.data").size(), size_t(8));
  EXPECT_EQ(notes.Count("host image dump"), 0);
  loop.battle = 0;
  Request();
  Step();
  EXPECT_EQ(notes.Count("[hostdump] f8 " + base + ".1 (28672 bytes)\n"), 1);
}

TEST_F(BattleLoop, AnUnwritableDumpIsSkippedAndStillNamed) {
  QvTestEnv dump("QV_BATTLE_HOSTDUMP", "/nonexistent-dir/ctx");
  Request();
  Step();
  EXPECT_EQ(loop.battle, 1);
  EXPECT_EQ(notes.Count("[hostdump] f0 /nonexistent-dir/ctx.0 (28672 bytes)\n"), 1);
}

std::string* g_sig;

TEST_F(BattleLoop, TheStagingPrintsTheBattleCostSignature) {
  std::string sig;
  g_sig = &sig;
  QvRunBattleLoopHooks h{};
  h.costSigPrint = [](void*, const char* label, uint32_t frame, int32_t value) {
    *g_sig += std::string(label) + " " + std::to_string(frame) + " " + std::to_string(value);
  };
  QvRunBattleLoopHooksSet(&h);
  run->frame = 12;
  Request();
  Step();
  EXPECT_EQ(sig, "battle 12 0");
}

// ---- The battle test ----

// A capture as a passing test leaves it: the staging writes the records from
// the objects on the camera and keeps its copy of $29B0-$29EF; the report
// reads the rest as the battle left it.
class BattleTest : public BattleLoop {
 public:
  void SetUp() override {
    BattleLoop::SetUp();
    run->cl.headless = 1;
    run->cl.battleTest = 1;
    QvRunBattleLoopHooks h{};
    h.enemyName = [](void*, int32_t id, char* out, int32_t size) {
      snprintf(out, size_t(size), "%s", id == 146 ? "Brux" : id == 94 ? "Mossel" : "?");
      return int32_t(strlen(out));
    };
    QvRunBattleLoopHooksSet(&h);
  }
  void Put(uint32_t address, std::initializer_list<uint8_t> bytes) {
    for (uint8_t v : bytes) QvWramWrite8(w, 0x7E0000 + address++, v);
  }
  void Brux() {
    Put(0x29E3, {0x08, 0x06, 0x08, 0x0F, 0x04, 0x92, 0x00, 0x42, 0x01, 0x00, 0x80, 0x7F});
    Put(0x019D, {0x10, 0x80});
    Put(0x2989, {0x92});
    Put(0x2A1F, {0x20});
    Put(0x0102, {8, 11});
    Put(0x01A6, {0x10});
    Put(0x612D, {146});
    QvWramWrite16(w, 0x7E6132, 76);
    QvWramWrite16(w, 0x7E5E30, 61);
    QvWramWrite16(w, 0x7E5EB0, 44);
    QvWramWrite8(w, 0x7E2981, 0x00);  // the second member is in the party
    QvWramWrite8(w, 0x7F0052, 0x0F);
    QvWramWrite16(w, 0x7E0100, 0x0A);
  }
  // The two-enemy fight's objects: 7, 6 and 5 into slots 0, 1 and 2.
  void MosselObjects() {
    s->mode[8] = 128;
    struct Obj {
      int n, slot, x, y;
      uint8_t facing;
    };
    for (const Obj o : {Obj{7, 0, 7, 3, 5}, Obj{6, 1, 5, 5, 5}, Obj{5, 2, 10, 7, 4}}) {
      QvTestBattleObj e = QvTestBattleEnemy(o.slot, 0x5E, o.x, o.y);
      e.facing = o.facing;
      e.prio = 2;
      QvTestBattleObjPut(s, o.n, e);
    }
  }
  void Mossel() {
    MosselObjects();
    Put(0x29BF, {0x07, 0x03, 0x08, 0x0F, 0x05, 0x5E, 0x00, 0x00, 0x01, 0x40, 0xC0, 0x7F});
    Put(0x29CB, {0x05, 0x05, 0x08, 0x0F, 0x05, 0x5E, 0x00, 0x00, 0x01, 0x40, 0xC0, 0x7F});
    Put(0x29D7, {0x0A, 0x07, 0x08, 0x0F, 0x04, 0x5E, 0x00, 0x00, 0x01, 0x40, 0xC0, 0x7F});
    Put(0xAF0D, {0x5E, 0x5E, 0x5E, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
    Put(0x2989, {0x02});
    Put(0x2A1F, {0x00});
    Put(0x2980, {0x00, 0x01, 0x80});
    Put(0x5FAD, {94});
    QvWramWrite16(w, 0x7E5FB2, 14);
    QvWramWrite16(w, 0x7E5E30, 20);
    QvWramWrite16(w, 0x7E5EB0, 18);
    QvWramWrite16(w, 0x7E0100, 0x013);
  }
  // The staging (headless: the battle runs whole) and the test in one frame;
  // a live byte of the work RAM may be changed between them, as the battle
  // would leave it.
  std::string StageAndReport(uint32_t liveAt = 0, uint8_t live = 0) {
    Request();
    testing::internal::CaptureStdout();
    QvRunBattleStep(run.get(), &loop);
    if (liveAt) QvWramWrite8(w, 0x7E0000 + liveAt, live);
    QvRunBattleTest(run.get(), &loop);
    return testing::internal::GetCapturedStdout();
  }
  std::string Report() {
    testing::internal::CaptureStdout();
    QvRunBattleTest(run.get(), &loop);
    return testing::internal::GetCapturedStdout();
  }
};

const char kBruxPass[] =
    "battletest: battle f1, id $612D=92 maxHP=76 name='Brux' points=$0F\n"
    "battletest: PASS (staging 18/18, stats OK (Brux HP 76), points 0F)\n";

TEST_F(BattleTest, TheSingleEnemyFightPassesAndEndsTheRun) {
  Brux();
  EXPECT_EQ(StageAndReport(), kBruxPass);
  EXPECT_EQ(run->running, 0);
  EXPECT_EQ(Report(), "");  // once a run
}

TEST_F(BattleTest, SlotThreesByteSevenPassesWithEither42Or40) {
  for (const uint8_t b7 : {uint8_t(0x42), uint8_t(0x40)}) {
    run->battle = QvRunBattle{};
    run->running = 1;
    Brux();
    EXPECT_EQ(StageAndReport(0x29EA, b7), kBruxPass) << int(b7);
  }
  run->battle = QvRunBattle{};
  Brux();
  const std::string out = StageAndReport(0x29EA, 0x02);
  EXPECT_NE(out.find("battletest: MISMATCH $29EA=02 want 42 (BRUX slot-3 rec +7)\n"), std::string::npos) << out;
  EXPECT_NE(out.find("battletest: FAIL (staging 17/18, stats OK (Brux HP 76), points 0F)\n"), std::string::npos);
}

TEST_F(BattleTest, TheTwoEnemyFightPassesAtItsLocation) {
  Mossel();
  QvWramWrite8(w, 0x7E2981, 0x01);
  EXPECT_EQ(StageAndReport(),
            "battletest: anim-frame bytes (+4 = $0F01, EXCLUDED -- the accepted 1-frame drain lead): got 05 05 04, "
            "oracle 05 05 04\n"
            "battletest: battle f1, id $5FAD=5E maxHP=14 name='Mossel' ack=clean\n"
            "battletest: PASS (staging 7/7, stats OK (Mossel HP 14), ack clean)\n");
  EXPECT_EQ(run->running, 0);
}

struct MismatchCase {
  const char* name;
  int mossel;              // 1: the two-enemy fight's capture
  int beforeStaging;       // 1: a byte the staging reads is changed before it stages
  uint32_t address;
  uint8_t value;
  const char* line;        // the mismatch line ("" none)
  const char* summary;
};

const MismatchCase kMismatches[] = {
    // Object 8's screen X ($0A10) gives record byte 2, its facing ($0F11) byte 4.
    {"BruxStagedByte2", 0, 1, 0x0A10, 0x09, "battletest: MISMATCH $29E5=09 want 08 (BRUX slot-3 rec +2)\n",
     "battletest: FAIL (staging 17/18, stats OK (Brux HP 76), points 0F)\n"},
    {"BruxStagedByte4", 0, 1, 0x0F11, 0x05, "battletest: MISMATCH $29E7=05 want 04 (BRUX slot-3 rec +4)\n",
     "battletest: FAIL (staging 17/18, stats OK (Brux HP 76), points 0F)\n"},
    // Bytes 0-4 come from the staging's copy: a later change does not count.
    {"BruxByte4AfterStaging", 0, 0, 0x29E7, 0x05, "", "battletest: PASS (staging 18/18, stats OK (Brux HP 76), points 0F)\n"},
    {"BruxLiveByte5", 0, 0, 0x29E8, 0x00, "battletest: MISMATCH $29E8=00 want 92 (BRUX slot-3 rec +5)\n",
     "battletest: FAIL (staging 17/18, stats OK (Brux HP 76), points 0F)\n"},
    {"BruxLiveByte11", 0, 0, 0x29EE, 0x7E, "battletest: MISMATCH $29EE=7E want 7F (BRUX slot-3 rec +11)\n",
     "battletest: FAIL (staging 17/18, stats OK (Brux HP 76), points 0F)\n"},
    {"Brux019D", 0, 0, 0x019D, 0x12, "battletest: MISMATCH $019D=12 want 10 (eligible list = obj8*2)\n",
     "battletest: FAIL (staging 17/18, stats OK (Brux HP 76), points 0F)\n"},
    {"Brux019E", 0, 0, 0x019E, 0x00, "battletest: MISMATCH $019E=00 want 80 (list terminator)\n",
     "battletest: FAIL (staging 17/18, stats OK (Brux HP 76), points 0F)\n"},
    {"Brux2989", 0, 0, 0x2989, 0x93, "battletest: MISMATCH $2989=93 want 92 (D8 imm1)\n",
     "battletest: FAIL (staging 17/18, stats OK (Brux HP 76), points 0F)\n"},
    {"Brux2A1F", 0, 0, 0x2A1F, 0x40, "battletest: MISMATCH $2A1F=40 want 20 (D8 imm2)\n",
     "battletest: FAIL (staging 17/18, stats OK (Brux HP 76), points 0F)\n"},
    {"Brux0103", 0, 0, 0x0103, 12, "battletest: MISMATCH $0102/03=(8,12) want (8,11) (lead respawn cell)\n",
     "battletest: FAIL (staging 17/18, stats OK (Brux HP 76), points 0F)\n"},
    {"Brux01A6", 0, 0, 0x01A6, 0x11, "battletest: MISMATCH $01A6=11 want 10 (slot-3 back-map)\n",
     "battletest: FAIL (staging 17/18, stats OK (Brux HP 76), points 0F)\n"},
    {"BruxEnemyId", 0, 0, 0x612D, 0x91, "", "battletest: FAIL (staging 18/18, stats BAD (Brux HP 76), points 0F)\n"},
    {"BruxMaxHp", 0, 0, 0x6132, 75, "", "battletest: FAIL (staging 18/18, stats BAD (Brux HP 76), points 0F)\n"},
    // Object 7's screen Y ($0A8E) gives slot 0's byte 3.
    {"MosselSlot0", 1, 1, 0x0A8E, 0x04,
     "battletest: MISMATCH $29BF slot0 rec mismatch (excl +4): got 07 03 08 04 .. 5E... want 07 03 08 0F .. 5E...\n",
     "battletest: FAIL (staging 6/7, stats OK (Mossel HP 14), ack clean)\n"},
    {"MosselSlot2Live", 1, 0, 0x29DC, 0x5D,
     "battletest: MISMATCH $29D7 slot2 rec mismatch (excl +4): got 0A 07 08 0F .. 5D... want 0A 07 08 0F .. 5E...\n",
     "battletest: FAIL (staging 6/7, stats OK (Mossel HP 14), ack clean)\n"},
    // Byte 4 (the animation frame) is excluded.
    {"MosselByte4", 1, 1, 0x0F0D, 0x06, "", "battletest: PASS (staging 7/7, stats OK (Mossel HP 14), ack clean)\n"},
    {"MosselIdMirror", 1, 0, 0xAF12, 0x00, "battletest: MISMATCH $AF0D=5E5E5EFF.. want 5E5E5EFF.. (id mirror)\n",
     "battletest: FAIL (staging 6/7, stats OK (Mossel HP 14), ack clean)\n"},
    {"MosselIdMirrorHead", 1, 0, 0xAF0E, 0x5F, "battletest: MISMATCH $AF0D=5E5F5EFF.. want 5E5E5EFF.. (id mirror)\n",
     "battletest: FAIL (staging 6/7, stats OK (Mossel HP 14), ack clean)\n"},
    {"Mossel2989", 1, 0, 0x2989, 0x03, "battletest: MISMATCH $2989=03 want 02 (D8 imm1)\n",
     "battletest: FAIL (staging 6/7, stats OK (Mossel HP 14), ack clean)\n"},
    {"Mossel2A1F", 1, 0, 0x2A1F, 0x40, "battletest: MISMATCH $2A1F=40 want 00 (D8 imm2)\n",
     "battletest: FAIL (staging 6/7, stats OK (Mossel HP 14), ack clean)\n"},
    {"MosselParty", 1, 0, 0x2982, 0x81, "battletest: MISMATCH $2980..2=000181 want 000180 (party: Tavin+Ysolt)\n",
     "battletest: FAIL (staging 6/7, stats OK (Mossel HP 14), ack clean)\n"},
    {"MosselHp", 1, 0, 0x5FB2, 15, "", "battletest: FAIL (staging 7/7, stats BAD (Mossel HP 14), ack clean)\n"},
};

class BattleTestMismatch : public BattleTest, public ::testing::WithParamInterface<MismatchCase> {};

TEST_P(BattleTestMismatch, PrintsItsLineExactlyAndCountsTheOthers) {
  const MismatchCase& c = GetParam();
  if (c.mossel) Mossel();
  else Brux();
  if (c.beforeStaging) QvWramWrite8(w, 0x7E0000 + c.address, c.value);
  Request();
  testing::internal::CaptureStdout();
  QvRunBattleStep(run.get(), &loop);
  if (!c.beforeStaging) QvWramWrite8(w, 0x7E0000 + c.address, c.value);
  QvRunBattleTest(run.get(), &loop);
  const std::string out = testing::internal::GetCapturedStdout();
  int mismatches = 0;
  for (size_t at = out.find("MISMATCH"); at != std::string::npos; at = out.find("MISMATCH", at + 1)) mismatches++;
  EXPECT_EQ(mismatches, c.line[0] ? 1 : 0) << out;
  if (c.line[0]) {
    EXPECT_NE(out.find(c.line), std::string::npos) << out;
  }
  EXPECT_NE(out.find(c.summary), std::string::npos) << out;
  EXPECT_EQ(run->running, 0);
}

INSTANTIATE_TEST_SUITE_P(EveryCheck, BattleTestMismatch, ::testing::ValuesIn(kMismatches),
                         [](const ::testing::TestParamInfo<MismatchCase>& i) { return std::string(i.param.name); });

TEST_F(BattleTest, WhenEveryCheckFailsEachMismatchIsPrinted) {
  run->battle.testFrame = 3;
  QvWramWrite8(w, 0x7F0052, 0x0F);
  const std::string out = Report();
  int mismatches = 0;
  for (size_t at = out.find("MISMATCH"); at != std::string::npos; at = out.find("MISMATCH", at + 1)) mismatches++;
  EXPECT_EQ(mismatches, 16);  // all but slot 3's bytes 6 and 9, which want 00
  EXPECT_NE(out.find("battletest: battle f3, id $612D=00 maxHP=0 name='Brux' points=$0F\n"), std::string::npos);
  EXPECT_NE(out.find("battletest: FAIL (staging 2/18, stats BAD (Brux HP 76), points 0F)\n"), std::string::npos);
  EXPECT_EQ(out.find("battleloop:"), std::string::npos);  // no battle result
}

struct WhenCase {
  const char* name;
  int32_t testFrame;
  uint8_t points;
  uint16_t location;
  uint8_t b117, b118;
  uint32_t frame;
  int reports;
};

const WhenCase kWhen[] = {
    {"PointsReached", 5, 0x0F, 0x00A, 0, 0, 10, 1},
    {"PointsMissing", 5, 0x0E, 0x00A, 0, 1, 10, 0},
    {"CleanAckAtTheTwoEnemyLocation", 5, 0x00, 0x013, 0x20, 0x01, 10, 1},
    {"RequestStillPosted", 5, 0x00, 0x013, 0x01, 0x01, 10, 0},
    {"ReturnNotAcknowledged", 5, 0x00, 0x013, 0x00, 0x00, 10, 0},
    {"CleanAckElsewhere", 5, 0x00, 0x014, 0x00, 0x01, 10, 0},
    {"NoBattleYetWithPoints", 0, 0x0F, 0x00A, 0, 0, 10, 0},
    {"NoBattleAtTheLimitMinusOne", 0, 0x00, 0x00A, 0, 0, 99, 1},
    {"NoBattleAtTheLimitMinusTwo", 0, 0x00, 0x00A, 0, 0, 98, 0},
    {"BattleWithoutResultAtTheLimitMinusOne", 5, 0x00, 0x013, 1, 0, 99, 1},
};

class BattleTestWhen : public BattleTest, public ::testing::WithParamInterface<WhenCase> {};

TEST_P(BattleTestWhen, ReportsEarlyOnlyOnTheResultElseAtTheLimitMinusOne) {
  const WhenCase& c = GetParam();
  run->stopFrame = 100;
  run->frame = c.frame;
  run->battle.testFrame = c.testFrame;
  QvWramWrite8(w, 0x7F0052, c.points);
  QvWramWrite16(w, 0x7E0100, c.location);
  QvWramWrite8(w, 0x7E0117, c.b117);
  QvWramWrite8(w, 0x7E0118, c.b118);
  const std::string out = Report();
  const std::string summary = c.location == 0x013 ? "(Mossel HP 14)" : "(Brux HP 76)";
  EXPECT_EQ(out.find(summary) != std::string::npos ? 1 : 0, c.reports) << out;
  EXPECT_EQ(run->running, c.reports ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, BattleTestWhen, ::testing::ValuesIn(kWhen),
                         [](const ::testing::TestParamInfo<WhenCase>& i) { return std::string(i.param.name); });

TEST_F(BattleTest, TheBattleLineNamesTheResult) {
  struct Case {
    int32_t endKind;
    uint8_t b2981;
    const char* line;
  };
  const Case cases[] = {
      {kQvBattleEndVictory, 0x00, "battleloop: victory f77 pcAttacks=5 tavinHP=61 ysoltHP=44\n"},
      {kQvBattleEndVictory, 0x80, "battleloop: victory f77 pcAttacks=5 tavinHP=61 ysoltHP=-1\n"},
      {kQvBattleEndFlight, 0x00, "battleloop: flee f77 tavinHP=61 ysoltHP=44 1EC=9\n"},
      {kQvBattleEndFlight, 0x81, "battleloop: flee f77 tavinHP=61 ysoltHP=-1 1EC=9\n"},
      {kQvBattleEndDefeat, 0x00, ""},
      {kQvBattleEndUnresolved, 0x00, ""},
  };
  for (const Case& c : cases) {
    run->battle = QvRunBattle{};
    run->running = 1;
    Brux();
    QvWramWrite8(w, 0x7E2981, c.b2981);
    QvWramWrite8(w, 0x7F01EC, 9);
    run->battle.testFrame = 2;
    QvBattleContext& ctx = run->battle.context;
    ctx.endKind = c.endKind;
    ctx.frame = 77;
    run->battle.pcAttacks = 5;
    ctx.wram7f = QvWramBytes(w) + 0x10000;
    const std::string out = Report();
    const size_t at = out.find("battleloop:");
    if (c.line[0]) {
      EXPECT_EQ(out.substr(at, strlen(c.line)), c.line);
    } else {
      EXPECT_EQ(at, std::string::npos) << out;
    }
  }
}

TEST_F(BattleTest, SolidLivePrintsTheGateCountsBeforeTheSummary) {
  QvTestEnv live("QV_SOLIDLIVE", "1");
  int32_t counts[3] = {10, 3, 2};
  QvFieldMoveGateStateBlock(counts, 0);
  Brux();
  const std::string out = StageAndReport();
  const size_t line = out.find("solidlive: battletest entered=10 gated=3 reached=7 deflected=2\n");
  ASSERT_NE(line, std::string::npos) << out;
  EXPECT_LT(out.find("battletest: battle f1"), line);
  EXPECT_LT(line, out.find("battletest: PASS"));
}

TEST_F(BattleTest, WithoutTheEnemyNamesTheStatsAreBad) {
  QvRunBattleLoopHooksSet(nullptr);
  Brux();
  const std::string out = StageAndReport();
  EXPECT_NE(out.find("name='' points=$0F"), std::string::npos) << out;
  EXPECT_NE(out.find("battletest: FAIL (staging 18/18, stats BAD (Brux HP 76), points 0F)\n"), std::string::npos);
  EXPECT_EQ(notes.Count("[run] NOT PORTED: the battle engine's enemy names (taken as empty)\n"), 1);
}

TEST_F(BattleTest, TheFieldFrameRunsTheTestOnlyInABattleTestRun) {
  Brux();
  run->battle.testFrame = 1;
  run->cl.battleTest = 0;
  testing::internal::CaptureStdout();
  QvRunFieldFrame(run.get(), &loop);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(run->running, 1);
  run->cl.battleTest = 1;
  testing::internal::CaptureStdout();
  QvRunFieldFrame(run.get(), &loop);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("battletest: FAIL (staging 13/18, stats OK (Brux HP 76), points 0F)"), std::string::npos) << out;
  EXPECT_EQ(run->running, 0);
}

TEST_F(BattleTest, AHeadlessBattleTestStagesAndReportsInOneFieldFrame) {
  Brux();
  Request();
  testing::internal::CaptureStdout();
  QvRunFieldFrame(run.get(), &loop);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), kBruxPass);
  EXPECT_EQ(loop.battle, 0);
  EXPECT_EQ(run->running, 0);
}

}  // namespace

namespace {

// The battle reads the loop's scripted word and the host's own pad together.
TEST_F(BattleLoop, TheBattleSeesTheScriptedWordAndTheHostsPad) {
  Request();
  Step();
  loop.pad = 0;
  loop.rawPad = 0;
  Step();  // A seen released: armed
  loop.pad = kQvPadLeft;
  loop.rawPad = kQvPadA;
  Step();
  EXPECT_EQ(QvTestBattleModuleLogGet()->lastInput, kQvBattleInA | kQvBattleInAHeld | kQvBattleInLeft);
}

}  // namespace
