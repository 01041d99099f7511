// The soft reset on a run record over a small synthetic field state: every
// cause ends in the cold init and a load of the location the work RAM names,
// the pad's combination only when held alone and outside the black frames,
// the cold init's cleared and kept ranges, the boot scan's result in the
// flags, the re-upload on a synthetic sound side, and the game-over fade.
#include "run/soft_reset.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "audio/audio_host.h"
#include "audio/cpu_timeline.h"
#include "audio/driver_upload.h"
#include "field/field_state.h"
#include "field/field_tick.h"
#include "field/vm.h"
#include "field/wram.h"
#include "host/battery_save.h"
#include "host/input.h"
#include "menu/menu_services.h"
#include "oracle/timing_rules.h"
#include "run/field_frame.h"
#include "run/frame_loop.h"
#include "run/reboot.h"
#include "run/run_record.h"
#include "support/driver_blocks.h"
#include "support/field_run_rig.h"
#include "support/sram_image.h"
#include "support/temp_files.h"

namespace {

constexpr uint16_t kPadL = 0x400, kPadR = 0x800, kPadSelect = 0x04, kPadStart = 0x08;
constexpr uint16_t kPadResetCombo = kPadL | kPadR | kPadSelect | kPadStart;

// What the boot scan saw and what it leaves: a valid slot naming location
// $123 at tile (5,6), facing 1, on the cell's left edge (bit 2).
struct Scan {
  int calls = 0;
  const uint8_t* sram = nullptr;
  int32_t bytes = 0;
  QvWram* w = nullptr;
  uint16_t locationSeen = 0xFFFF;  // $0100 when the scan ran
  int32_t result = 2;
};
Scan* g_scan;

int32_t RecordingScan(void*, const uint8_t* sram, int32_t bytes, QvWram* w) {
  g_scan->calls++;
  g_scan->sram = sram;
  g_scan->bytes = bytes;
  g_scan->w = w;
  g_scan->locationSeen = QvWramRead16(w, 0x7E0100);
  QvWramWrite16(w, 0x7E0100, 0x123);
  QvWramWrite8(w, 0x7E0102, 5);
  QvWramWrite8(w, 0x7E0103, 6);
  QvWramWrite8(w, 0x7E0104, 0x05);
  return g_scan->result;
}

void ResetAll() {
  QvRunSoftResetTestReset();
  QvRunRebootTestReset();
  QvInputTestReset();
  QvSramTestReset();
  QvFrameLoopTestReset();
  QvRunFieldFrameTestReset();
  QvTimingRulesTestReset();
  QvMenuServicesTestReset();
}

class SoftReset : public ::testing::Test, public QvTestFieldRun {
 public:
  QvTestEnv fresh{"QV_SRAM_FRESH", "1"};
  QvFrameLoop loop{};
  Scan scan;

  void SetUp() override {
    ResetAll();
    loop = QvFrameLoop{};
    scan = Scan{};
    ASSERT_TRUE(Make());
    run->frame = 42;
    g_scan = &scan;
    UseScan();
  }
  void TearDown() override {
    Free();
    ResetAll();
  }
  void UseScan() {
    QvRunSoftResetHooks h{};
    h.bootScan = RecordingScan;
    QvRunSoftResetHooksSet(&h);
  }
  // One reset step; what it printed.
  std::string Step() {
    testing::internal::CaptureStdout();
    QvRunSoftResetStep(run.get(), &loop);
    return testing::internal::GetCapturedStdout();
  }
  void ExpectNothingPerformed(const std::string& out, const std::string& what) {
    EXPECT_EQ(out, "") << what;
    EXPECT_EQ(run->loadRequest, 0) << what;
    EXPECT_EQ(run->pending.kind, 0) << what;
    EXPECT_EQ(scan.calls, 0) << what;
    EXPECT_EQ(QvWramRead8(w, 0x7E0200), 0x5A) << what;  // nothing cleared
  }
};

std::string ColdLine(const char* reason, const char* tail) {
  return std::string("reset: ") + reason + " -> C0/000E cold init at f42" + tail +
         ": WRAM cleared, $7F0061=2, reboot into loc 123\n";
}
constexpr const char* kRebootLine = "reboot: JML C0:0000 -> loc 123 tile(5,6) bits05\n";
constexpr const char* kGameOverLine =
    "battle: GAME OVER -- screen faded (C0/02A0 (a)+(b)), C0/02C3 quiesce, BRL ->000E\n";

TEST(SoftResetReasons, EachCauseNamesTheGameRoutineThatJumpsIntoTheColdInit) {
  struct Case {
    int32_t cause;
    const char* text;
  } cases[] = {
      {kQvResetPad, "C2/851B L+R+Select+Start JML C0:FF00"},
      {kQvResetGameOver, "C0/02CA BRL ->000E"},
      {kQvResetNativeJump, "C0/4181 op FF 96 JML FD:C000"},
      {kQvResetStageEnd, "7E:63FA JML 00:FF00"},
      {kQvResetBattle, "CF/E702 JML C0:FF00"},
      {-1, ""},
      {kQvResetCauses, ""},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(QvRunResetReason(c.cause), c.text) << c.cause;
    QvFrameLoop loop{};
    QvRunResetRaise(&loop, c.cause);
    EXPECT_EQ(loop.resetPending, 1) << c.cause;
    EXPECT_STREQ(loop.resetReason, c.text) << c.cause;
  }
  QvRunResetRaise(nullptr, kQvResetPad);  // no loop: nothing to raise
}

// Each cause in the frame it is raised: the cold init, the reboot's location
// load, the reset under way and the game over forgotten.
TEST_F(SoftReset, EveryCauseEndsInALoadOfTheLocationTheWorkRamNames) {
  struct Case {
    const char* name;
    void (*raise)(QvRun* run, QvFrameLoop* loop, QvWram* w);
    const char* reason;
    const char* tail;
    const char* before;  // printed before the reset's lines
  } cases[] = {
      {"pad", [](QvRun*, QvFrameLoop*, QvWram*) { QvInputPadToGame(kPadResetCombo); },
       "C2/851B L+R+Select+Start JML C0:FF00", "", ""},
      {"game over",
       [](QvRun* run, QvFrameLoop* loop, QvWram* w) {
         run->fieldFrame.gameOver = 1;
         run->brightness = 0;
         QvWramWrite8(w, 0x7E00F0, 0x80);
         QvRunGameOverFade(run, loop);
       },
       "C0/02CA BRL ->000E", "", kGameOverLine},
      {"native jump", [](QvRun*, QvFrameLoop* loop, QvWram*) { QvRunResetRaise(loop, kQvResetNativeJump); },
       "C0/4181 op FF 96 JML FD:C000", "", ""},
      {"stage end", [](QvRun*, QvFrameLoop* loop, QvWram*) { QvRunResetRaise(loop, kQvResetStageEnd); },
       "7E:63FA JML 00:FF00", "", ""},
      {"battle", [](QvRun*, QvFrameLoop* loop, QvWram*) { QvRunResetRaise(loop, kQvResetBattle); },
       "CF/E702 JML C0:FF00", " ($BB00 reached 0)", ""},
  };
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    loop.battle = 1;
    run->fieldFrame.gameOverStage = 0;
    testing::internal::CaptureStdout();
    c.raise(run.get(), &loop, w);
    QvRunSoftResetStep(run.get(), &loop);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, std::string(c.before) + ColdLine(c.reason, c.tail) + kRebootLine) << c.name;
    EXPECT_EQ(loop.resetInProgress, 1) << c.name;
    EXPECT_EQ(run->brightness, 0) << c.name;
    EXPECT_EQ(run->transition, 1) << c.name;
    EXPECT_EQ(run->loadRequest, 1) << c.name;
    const QvRunPendingLoad& p = run->pending;
    EXPECT_EQ(p.kind, 1) << c.name;
    EXPECT_EQ(p.location, 0x123) << c.name;
    EXPECT_EQ(p.tileX, 5) << c.name;
    EXPECT_EQ(p.tileY, 6) << c.name;
    EXPECT_EQ(p.facing, 1) << c.name;
    EXPECT_DOUBLE_EQ(p.arrivalX, 80.0) << c.name;       // bit 2 set: the cell's left edge
    EXPECT_DOUBLE_EQ(p.arrivalY, 111.9375) << c.name;   // bit 3 clear: half a cell lower
    EXPECT_EQ(run->trans.resetChargePending, 1) << c.name;
    EXPECT_EQ(QvRunSoftResetGet()->resetCharge, 755224) << c.name;
    EXPECT_EQ(run->fieldFrame.gameOver, 0) << c.name;
    EXPECT_EQ(run->fieldFrame.gameOverStage, 0) << c.name;
    EXPECT_EQ(QvInputSoftResetRequested(), 0) << c.name;
    EXPECT_EQ(scan.calls, 1) << c.name;
  }
}

TEST_F(SoftReset, ThePadClearsTheBattleFlagWhenItResets) {
  loop.battle = 1;
  QvInputPadToGame(kPadResetCombo);
  Step();
  EXPECT_EQ(loop.battle, 0);
  EXPECT_STREQ(loop.resetReason, "C2/851B L+R+Select+Start JML C0:FF00");
}

TEST_F(SoftReset, TheCombinationWithAnotherButtonHeldDoesNothing) {
  const uint16_t others[] = {0x01, 0x02, 0x10, 0x20, 0x40, 0x80, 0x100, 0x200};
  for (uint16_t other : others) {
    TearDown();
    SetUp();
    QvWramWrite8(w, 0x7E0200, 0x5A);
    QvInputPadToGame(uint16_t(kPadResetCombo | other));
    ExpectNothingPerformed(Step(), "extra bit " + std::to_string(other));
    EXPECT_EQ(loop.resetInProgress, 0);
  }
  // Three of the four are not the combination either.
  TearDown();
  SetUp();
  QvWramWrite8(w, 0x7E0200, 0x5A);
  QvInputPadToGame(uint16_t(kPadResetCombo & ~kPadSelect));
  ExpectNothingPerformed(Step(), "without Select");
}

// Held through a load's black frames or a reset under way, the combination
// is dropped; only a new press after the fade-in resets.
TEST_F(SoftReset, APadRequestInTheBlackFramesOrDuringAResetIsDroppedNotDeferred) {
  struct Case {
    const char* name;
    int32_t transition, blackAtTop, inProgress;
  } cases[] = {
      {"black frames", 3, 0, 0},
      {"black at the top of the frame", 2, 1, 0},
      {"a reset under way", 0, 0, 1},
  };
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    QvWramWrite8(w, 0x7E0200, 0x5A);
    loop.battle = 1;
    run->transition = c.transition;
    loop.blackAtTop = c.blackAtTop;
    loop.resetInProgress = c.inProgress;
    QvInputPadToGame(kPadResetCombo);
    ExpectNothingPerformed(Step(), c.name);
    EXPECT_EQ(QvInputSoftResetRequested(), 0) << c.name;  // taken and dropped
    EXPECT_EQ(loop.battle, 1) << c.name;
    EXPECT_EQ(loop.resetPending, 0) << c.name;
    // The screen back: the dropped request does not come back by itself.
    run->transition = 0;
    loop.blackAtTop = 0;
    loop.resetInProgress = 0;
    ExpectNothingPerformed(Step(), std::string(c.name) + ", next frame");
    QvInputPadToGame(0);
    QvInputPadToGame(kPadResetCombo);
    EXPECT_EQ(Step(), ColdLine("C2/851B L+R+Select+Start JML C0:FF00", "") + kRebootLine) << c.name;
  }
}

// A reset already pending in the frame takes the pad's request with its own
// reason, also while another reset is under way.
TEST_F(SoftReset, APendingResetTakesThePadRequestWithItsOwnReason) {
  loop.resetInProgress = 1;
  run->transition = 3;
  QvRunResetRaise(&loop, kQvResetBattle);
  QvInputPadToGame(kPadResetCombo);
  EXPECT_EQ(Step(), ColdLine("CF/E702 JML C0:FF00", " ($BB00 reached 0)") + kRebootLine);
  EXPECT_EQ(QvInputSoftResetRequested(), 0);
}

TEST_F(SoftReset, WithoutARequestOrAPendingResetNothingRuns) {
  QvWramWrite8(w, 0x7E0200, 0x5A);
  strcpy(loop.resetReason, "CF/E702 JML C0:FF00");  // a reason alone is not a pending reset
  ExpectNothingPerformed(Step(), "no flag");
}

TEST_F(SoftReset, TheColdInitClearsItsRangesAndKeepsTheRestByteForByte) {
  for (uint32_t off = 0; off < kQvWramSize; off++) w->bytes[off] = uint8_t(0xA5 ^ (off * 7) ^ (off >> 9));
  QvRunSoftResetHooksSet(nullptr);
  // The built scan finds a blank cart; its new game (tested with the party
  // data) would set bytes of its own among the kept ones.
  QvMenuServices svc{};
  svc.partyNewGameInit = [](void*, QvWram*, const uint8_t*, int32_t) {};
  QvMenuServicesSet(&svc);
  int32_t charge = 0, reupload = 1234;
  testing::internal::CaptureStdout();
  EXPECT_EQ(QvRunColdReset(nullptr, w, "7E:63FA JML 00:FF00", 7, &charge, &reupload), w);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "reset: 7E:63FA JML 00:FF00 -> C0/000E cold init at f7: WRAM cleared, $7F0061=0, reboot into loc 000\n");
  EXPECT_EQ(charge, 755224);
  EXPECT_EQ(reupload, 1234);  // no sound side: no re-upload
  auto cleared = [](uint32_t a) {
    return (a <= 0x7E04FF) || (a >= 0x7E0700 && a <= 0x7EEFFF) || (a >= 0x7F5080 && a <= 0x7FA0FF);
  };
  int wrong = 0;
  for (uint32_t off = 0; off < kQvWramSize; off++) {
    const uint32_t a = kQvWramBase + off;
    const uint8_t want = a == 0x7F0061 ? 0 : cleared(a) ? 0 : uint8_t(0xA5 ^ (off * 7) ^ (off >> 9));
    if (w->bytes[off] != want && wrong++ < 8) ADD_FAILURE() << std::hex << "at $" << a;
  }
  EXPECT_EQ(wrong, 0);
  // The range edges, and the play-time clock at $0400 among the cleared bytes.
  for (uint32_t a : {0x7E04FFu, 0x7E0700u, 0x7EEFFFu, 0x7F5080u, 0x7FA0FFu, 0x7E0400u})
    EXPECT_EQ(QvWramRead8(w, a), 0) << std::hex << a;
  for (uint32_t a : {0x7E0500u, 0x7E06FFu, 0x7EF000u, 0x7EFFFFu, 0x7F0000u, 0x7F507Fu, 0x7FA100u, 0x7FFFFFu})
    EXPECT_NE(QvWramRead8(w, a), 0) << std::hex << a;  // the pattern has no 0 at these
}

TEST_F(SoftReset, TheBootScanSeesTheClearedWorkRamAndTheBatterySaveAndItsResultReachesTheFlags) {
  QvWramWrite16(w, 0x7E0100, 0x77);
  scan.result = 2;
  QvRunResetRaise(&loop, kQvResetStageEnd);
  Step();
  EXPECT_EQ(scan.calls, 1);
  EXPECT_EQ(scan.sram, QvSramGet());
  EXPECT_EQ(scan.bytes, 8192);
  EXPECT_EQ(scan.w, w);
  EXPECT_EQ(scan.locationSeen, 0);  // the scan runs after the clear
  EXPECT_EQ(QvWramRead8(w, 0x7F0061), 2);
  EXPECT_EQ(run->pending.flags[0x61], 2);  // the flag block goes with the load
}

TEST_F(SoftReset, WithoutAHookTheMenusScanFindsABlankCartAndTheClearedWorkRamBootsLocationZero) {
  QvRunSoftResetHooksSet(nullptr);
  QvWramWrite16(w, 0x7E0100, 0x77);
  QvWramWrite8(w, 0x7F0061, 2);
  QvTestNotes notes;
  for (int k = 0; k < 2; k++) {
    QvRunResetRaise(&loop, kQvResetNativeJump);
    EXPECT_EQ(Step(),
              "reset: C0/4181 op FF 96 JML FD:C000 -> C0/000E cold init at f42: WRAM cleared, $7F0061=0, reboot into "
              "loc 000\nreboot: JML C0:0000 -> loc 000 tile(0,0) bits00\n");
    EXPECT_EQ(run->pending.location, 0);
    EXPECT_EQ(run->pending.flags[0x61], 0);
  }
  EXPECT_EQ(notes.Count("[run] NOT PORTED"), 0) << notes.text;
}

TEST_F(SoftReset, WithoutAHookAValidSlotInTheBatterySaveReachesTheFlags) {
  QvRunSoftResetHooksSet(nullptr);
  std::vector<uint8_t> image = QvTestSramImage();
  QvTestSramSlotPut(&image, 2);
  memcpy(QvSramGet(), image.data(), image.size());
  QvRunResetRaise(&loop, kQvResetStageEnd);
  Step();
  EXPECT_EQ(QvWramRead8(w, 0x7F0061), 2);
  EXPECT_EQ(run->pending.flags[0x61], 2);
  EXPECT_EQ(QvWramRead8(w, 0x7E2990), 0x84);  // the boot reset's configuration
}

// The reset under way holds the field's tick; the field frame's reset step
// takes the pad's request that the frame's hand-over raised.
TEST_F(SoftReset, TheFieldFrameResetsOnThePadAndHoldsItsTickWhileTheResetIsUnderWay) {
  QvTestNotes notes;
  QvInputPadToGame(kPadResetCombo);
  testing::internal::CaptureStdout();
  QvRunFieldFrame(run.get(), &loop);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find(ColdLine("C2/851B L+R+Select+Start JML C0:FF00", "") + kRebootLine), std::string::npos) << out;
  EXPECT_EQ(loop.resetInProgress, 1);
  EXPECT_EQ(run->pending.location, 0x123);
  const uint32_t ticks = QvFieldEngineGet()->tick;
  for (int k = 0; k < 3; k++) {
    loop.resetPending = 0;  // the frame loop's top of the frame
    loop.resetReason[0] = 0;
    QvRunFieldFrame(run.get(), &loop);
  }
  EXPECT_EQ(QvFieldEngineGet()->tick, ticks);
  EXPECT_EQ(scan.calls, 1);  // performed once
}

// ---- The re-upload on a synthetic sound side ----

class SoftResetSound : public SoftReset {
 public:
  QvTestEnv side{"QV_AUDIO_SPC", "ref"};
  std::unique_ptr<QvTestHeldContainer> held;
  QvAudioHost* host = nullptr;
  void SetUp() override {
    SoftReset::SetUp();
    QvAudioHostTestReset();
    QvAudioTimelineTestReset();
    QvAudioUploadTestReset();
    QvTestContainer tc;
    QvTestAddDriverBlocks(tc, QvTestEchoDriver());
    held = std::make_unique<QvTestHeldContainer>(tc);
    host = QvAudioCreate(nullptr, 0, &held->c, 1);  // prepared, not uploaded
    ASSERT_NE(host, nullptr);
  }
  void TearDown() override {
    if (host) QvAudioFree(host);
    host = nullptr;
    held.reset();
    QvAudioHostTestReset();
    QvAudioTimelineTestReset();
    QvAudioUploadTestReset();
    SoftReset::TearDown();
  }
};

constexpr const char* kUploadHead = "reset: C0/0053 JSL C7:0000 re-uploaded the driver on the running SPC: ";

TEST_F(SoftResetSound, TheDriverGoesUpAgainItsCyclesBecomeTheChargeAndTheMailboxIsSeeded) {
  run->audioHost = host;
  QvRunSoftResetGet()->reuploadCharge = 1234;
  QvRunResetRaise(&loop, kQvResetBattle);
  const std::string out = Step();
  ASSERT_EQ(out.compare(0, strlen(kUploadHead), kUploadHead), 0) << out;
  const long long cycles = atoll(out.c_str() + strlen(kUploadHead));
  EXPECT_GT(cycles, 0);
  EXPECT_EQ(QvRunSoftResetGet()->reuploadCharge, int32_t(cycles));
  const size_t cold = out.find(ColdLine("CF/E702 JML C0:FF00", " ($BB00 reached 0)"));
  EXPECT_NE(cold, std::string::npos) << out;
  EXPECT_NE(out.find(" master cycles, "), std::string::npos);
  EXPECT_LT(out.find(" frame(s)\n"), cold);
  EXPECT_EQ(QvWramRead8(w, 0x7E1EFB), 0xC7);  // the sound area as the upload leaves it
  EXPECT_EQ(QvWramRead8(w, 0x7E1EF2), 0xC9);
  EXPECT_EQ(QvWramRead8(w, 0x7E1EF0), 5);
}

TEST_F(SoftResetSound, AFailedReuploadKeepsTheChargeStillSeedsAndStillPrints) {
  host->blockBytes[0] = nullptr;  // a driver block that was never found
  int32_t charge = 0, reupload = 1234;
  testing::internal::CaptureStdout();
  QvRunColdReset(host, w, "CF/E702 JML C0:FF00", 9, &charge, &reupload);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, std::string(kUploadHead) +
                     "0 master cycles, 0 frame(s)\n"
                     "reset: CF/E702 JML C0:FF00 -> C0/000E cold init at f9 ($BB00 reached 0): WRAM cleared, "
                     "$7F0061=2, reboot into loc 123\n");
  EXPECT_EQ(reupload, 1234);
  EXPECT_EQ(charge, 755224);
  EXPECT_EQ(QvWramRead8(w, 0x7E1EFB), 0xC7);
}

// ---- The game-over fade ----

class GameOverFade : public SoftReset {
 public:
  // One frame of the fade; what it printed.
  std::string Fade() {
    testing::internal::CaptureStdout();
    QvRunGameOverFade(run.get(), &loop);
    return testing::internal::GetCapturedStdout();
  }
};

TEST_F(GameOverFade, WaitsForAButtonThenLowersTheBrightnessOneStepAFrameAndResetsWhenDark) {
  run->fieldFrame.gameOver = 1;
  run->brightness = 3;
  EXPECT_EQ(Fade(), "");
  EXPECT_EQ(run->fieldFrame.gameOverStage, 1);
  EXPECT_EQ(Fade(), "");  // still no button
  EXPECT_EQ(run->brightness, 3);
  QvWramWrite8(w, 0x7E00F6, 0x01);
  const int32_t levels[] = {2, 1, 0};
  for (int32_t level : levels) {
    EXPECT_EQ(Fade(), "") << level;
    EXPECT_EQ(run->fieldFrame.gameOverStage, 2);
    EXPECT_EQ(run->brightness, level);
    EXPECT_EQ(QvWramRead8(w, 0x7E0119), level);
    EXPECT_EQ(loop.resetPending, 0);
    QvWramWrite8(w, 0x7E00F6, 0);  // the button need not stay held
  }
  EXPECT_EQ(Fade(), kGameOverLine);
  EXPECT_EQ(loop.resetPending, 1);
  EXPECT_STREQ(loop.resetReason, "C0/02CA BRL ->000E");
}

TEST_F(GameOverFade, ALevelOfZeroResetsInTheFrameTheButtonIsSeenTheFirstFrameIncluded) {
  struct Case {
    const char* name;
    uint32_t address;
    int32_t waitFrames;  // frames without a button first
  } cases[] = {
      {"$00F0 in the first frame", 0x7E00F0, 0},
      {"$00F6 in the first frame", 0x7E00F6, 0},
      {"$00F0 after two frames", 0x7E00F0, 2},
  };
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    run->fieldFrame.gameOver = 1;
    run->brightness = 0;
    for (int k = 0; k < c.waitFrames; k++) EXPECT_EQ(Fade(), "") << c.name;
    EXPECT_EQ(loop.resetPending, 0) << c.name;
    QvWramWrite8(w, c.address, 0x10);
    EXPECT_EQ(Fade(), kGameOverLine) << c.name;
    EXPECT_EQ(loop.resetPending, 1) << c.name;
  }
}

TEST_F(GameOverFade, DoesNothingWithoutTheGameOverFlag) {
  QvWramWrite8(w, 0x7E00F0, 0x80);
  run->brightness = 0;
  EXPECT_EQ(Fade(), "");
  EXPECT_EQ(run->fieldFrame.gameOverStage, 0);
  EXPECT_EQ(loop.resetPending, 0);
}

}  // namespace
