// The battle host's step over a scripted battle module and a recording audio
// host: the return music row by row, the frames held after the return, the
// exit poll's patience line, and a battle staged, ended by F8, waited out and
// handed back to the field end to end.
#include "battle_draw/battle_host_step.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "audio/sound_mailbox.h"
#include "battle/battle_module.h"
#include "battle_draw/battle_return.h"
#include "battle_draw/battle_saved.h"
#include "battle_draw/battle_stage.h"
#include "battle_draw/module_link.h"
#include "field/pad_word.h"
#include "field/stage_list.h"
#include "field/wram.h"
#include "oracle/timing_rules.h"
#include "render/vram_image.h"
#include "support/battle_module_standin.h"
#include "support/synthetic_battle.h"
#include "support/temp_files.h"

namespace {

using Bytes = std::vector<uint8_t>;

// ---- The return music ----

struct Row {
  const char* label;
  uint8_t mail[4];
  uint8_t effects;
};
struct MusicCase {
  const char* name;
  uint8_t result, flags;
  std::vector<Row> rows;
};

// The mailbox starts as $EE everywhere; the song at $29AE is $33.
const MusicCase kMusic[] = {
    {"Defeat", 1, 0x00,
     {{"C0/1CA9", {0x81, 0x00, 0x00, 0xFF}, 0x00},
      {"C0/1CB7", {0x14, 0x26, 0x00, 0xFF}, 0x00},
      {"C0/1CCF", {0x81, 0x80, 0xFF, 0xFF}, 0x00},
      {"C0/1CE2", {0x82, 0x00, 0xFF, 0xFF}, 0x00},
      {"C0/1CF5", {0x83, 0x00, 0xFF, 0xFF}, 0x00}}},
    {"Victory", 0, 0x00,
     {{"C0/1C2A", {0x81, 0x00, 0x00, 0xFF}, 0x00},
      {"C0/1C3A", {0x11, 0x33, 0x00, 0xFF}, 0x00},
      {"C0/1C52", {0x81, 0x40, 0xFF, 0xFF}, 0x00},
      {"C0/1C65", {0x82, 0x00, 0xFF, 0xFF}, 0x00},
      {"C0/1C78", {0x83, 0x00, 0xFF, 0xFF}, 0x00}}},
    // A defeat that returns to the field takes the field's table.
    {"DefeatThatReturns", 1, 0x20,
     {{"C0/1C2A", {0x81, 0x00, 0x00, 0xFF}, 0x00},
      {"C0/1C3A", {0x11, 0x33, 0x00, 0xFF}, 0x00},
      {"C0/1C52", {0x81, 0x40, 0xFF, 0xFF}, 0x00},
      {"C0/1C65", {0x82, 0x00, 0xFF, 0xFF}, 0x00},
      {"C0/1C78", {0x83, 0x00, 0xFF, 0xFF}, 0x00}}},
    {"SongKept", 0, 0x40, {{"C0/1C89", {0x70, 0x00, 0xEE, 0xEE}, 0xEE}}},
    {"DefeatWithTheSongKept", 1, 0x40,
     {{"C0/1CA9", {0x81, 0x00, 0x00, 0xFF}, 0x00},
      {"C0/1CB7", {0x14, 0x26, 0x00, 0xFF}, 0x00},
      {"C0/1CCF", {0x81, 0x80, 0xFF, 0xFF}, 0x00},
      {"C0/1CE2", {0x82, 0x00, 0xFF, 0xFF}, 0x00},
      {"C0/1CF5", {0x83, 0x00, 0xFF, 0xFF}, 0x00}}},
};

class ReturnMusic : public ::testing::TestWithParam<MusicCase> {};

TEST_P(ReturnMusic, PostsEachRowWithItsLabelAndTheMailboxItWrote) {
  const MusicCase& c = GetParam();
  QvTestBattleHostAudio audio;
  Bytes wram(0x20000, 0);
  memset(&wram[0x1E00], 0xEE, 0x20);
  wram[0x29AE] = 0x33;
  wram[0x2A1F] = c.flags;
  QvBattleHostReturnMusic(nullptr, wram.data(), c.result);
  ASSERT_EQ(audio.posts.size(), c.rows.size());
  for (size_t i = 0; i < c.rows.size(); i++) {
    const Row& want = c.rows[i];
    const QvTestBattleHostAudio::Post& got = audio.posts[i];
    EXPECT_EQ(got.label, want.label) << i;
    EXPECT_EQ(Bytes(got.mail, got.mail + 4), Bytes(want.mail, want.mail + 4)) << want.label;
    EXPECT_EQ(got.effects, want.effects) << want.label;
  }
}

INSTANTIATE_TEST_SUITE_P(Tables, ReturnMusic, ::testing::ValuesIn(kMusic),
                         [](const ::testing::TestParamInfo<MusicCase>& i) { return std::string(i.param.name); });

TEST(ReturnMusicImage, NothingIsPostedWithoutAnImage) {
  QvTestBattleHostAudio audio;
  QvBattleHostReturnMusic(nullptr, nullptr, 0);
  EXPECT_TRUE(audio.posts.empty());
}

// ---- The hold ----

TEST(BattleHostHold, FourFramesPlusTheReloadsWholeFramesRoundedUp) {
  struct Case {
    int64_t cycles;
    int32_t frames;
  };
  const Case cases[] = {
      {0, 4},      {-5, 4},          {1, 5},          {346887, 5},      {346888, 5},
      {346889, 6}, {3 * 346888, 7},  {3 * 346888 + 1, 8}, {INT64_MAX, INT32_MAX},
  };
  for (const Case& c : cases) EXPECT_EQ(QvBattleHostHoldFrames(c.cycles), c.frames) << c.cycles;
}

// ---- The step ----

class BattleHostStep : public ::testing::Test {
 public:
  QvTestBattleField f;
  std::unique_ptr<QvBattleContext> ctx{new QvBattleContext{}};
  QvBattleHostRecord rec{};
  int32_t gameOver = 0;

  void SetUp() override {
    QvBattleStageTestReset();
    QvBattleHostSavedTestReset();
    QvBattleHostStepTestReset();
    QvVramImageTestReset();
    QvStageListTestReset();
    QvSoundMailboxTestReset();
    QvTimingRulesTestReset();
    QvTestBattleModuleInstall();
    ASSERT_TRUE(f.Make(6));
    f.Camera(4, 3);
    // One stageable object whose class names no slot: a battle with no enemy
    // on the map and no party seat to put back.
    QvTestBattleObj odd = QvTestBattleEnemy(0, 0x5E, 8, 6);
    odd.cls = 0xC0;
    f.Put(3, odd);
    f.Set(0x0197, 0xFE);
    f.Set(0x0199, 0x80);
    f.Set(0x019B, 0x80);
    QvWramWrite16(f.w, 0x7E0100, 0x0213);
  }
  void TearDown() override {
    QvBattleModuleSet(nullptr);
    QvBattleStageTestReset();
    QvBattleHostStepTestReset();
    QvTimingRulesTestReset();
  }
  void Stage() {
    int32_t started = 0;
    f.Request();
    QvBattleHostStage(f.s, 1, ctx.get(), nullptr, &gameOver, &started);
    ASSERT_EQ(started, 1);
    QvBattleHostRecordStart(&rec);
  }
  QvBattleHostFrame Step(uint16_t pad = 0, int32_t f8 = 0) {
    QvBattleHostFrame io{};
    io.field = f.s;
    io.ctx = ctx.get();
    io.pad = pad;
    io.endRequest = f8;
    io.testRun = 1;
    io.gameFrame = frame++;
    io.leadObject = -1;
    io.gameOver = &gameOver;
    QvBattleHostStep(&rec, &io);
    return io;
  }
  int32_t frame = 100;
};

// A held A confirms nothing until it was let go once; the battle sees every
// frame's bits through its step.
TEST_F(BattleHostStep, AHeldAtTheStartConfirmsOnlyAfterARelease) {
  Stage();
  const QvTestBattleModuleLog* log = QvTestBattleModuleLogGet();
  const uint16_t pads[] = {kQvPadA, kQvPadA, 0, kQvPadA, kQvPadA};
  const uint32_t want[] = {kQvBattleInAHeld, kQvBattleInAHeld, 0, kQvBattleInA | kQvBattleInAHeld, kQvBattleInAHeld};
  for (int k = 0; k < 5; k++) {
    Step(pads[k]);
    EXPECT_EQ(log->lastInput, want[k]) << k;
  }
}

// The battle's pad word is the hand-over's previous word, unless
// QV_WS_BATTLE_LEAD is exactly "1" and the run has a walk script.
TEST_F(BattleHostStep, TheBattlePadIsThePreviousWordUnlessTheWalkScriptLeads) {
  struct Case {
    const char* lead;
    int32_t walk;
    uint16_t want;
  };
  const Case cases[] = {{nullptr, 1, 0x1111}, {"1", 0, 0x1111}, {"1", 1, 0x2222}, {"11", 1, 0x1111}, {"0", 1, 0x1111}};
  for (const Case& c : cases) {
    QvTestEnv lead("QV_WS_BATTLE_LEAD", c.lead);
    QvBattleHostStepTestReset();
    Stage();
    QvBattleHostFrame io{};
    io.field = f.s;
    io.ctx = ctx.get();
    io.walkScript = c.walk;
    io.gamePrevious = 0x1111;
    io.gameCurrent = 0x2222;
    io.leadObject = -1;
    QvBattleHostStep(&rec, &io);
    EXPECT_EQ(ctx->battlePad, c.want) << (c.lead ? c.lead : "unset") << " " << c.walk;
  }
}

TEST_F(BattleHostStep, BrightnessIsTheGamesByteHalvedWhileTheFlashRuns) {
  Stage();
  f.Set(0xBB00, 0x0F);
  EXPECT_EQ(Step().brightness, 0x0F);
  f.Set(0xCD02, 1);
  EXPECT_EQ(Step().brightness, 0x07);
}

// Stage, F8, three busy polls, the ack with a music upload of 2 frames a
// post (5 posts: a countdown of 11), then the teardown and the whole return:
// the field's work RAM is back byte for byte and the script sees the end.
TEST_F(BattleHostStep, AStagedBattleEndedByF8IsWaitedOutAndHandedBack) {
  QvTestEnv hold("QV_ORACLE_NMION_HOLD", "0");
  QvTimingRulesTestReset();
  QvTestBattleHostAudio audio;
  audio.framesPerPost = 2;
  audio.cycles = 700000;  // 3 reload frames
  QvTestBattleModuleLogGet()->busyPolls = 3;
  for (uint32_t a = 0x0920; a < 0x1E00; a++) f.Set(a, uint8_t(a * 7 + 1));
  f.Camera(4, 3);
  f.Put(3, [] {
    QvTestBattleObj o = QvTestBattleEnemy(0, 0x5E, 8, 6);
    o.cls = 0xC0;
    return o;
  }());
  const Bytes field = [&] {
    Bytes b;
    for (uint32_t a = 0x0920; a < 0x1E00; a++) b.push_back(f.Ram(a));
    return b;
  }();
  f.Set(0x0118, 0);
  Stage();
  for (int k = 0; k < 4; k++) EXPECT_EQ(Step().ended, 0);
  // The battle scribbles over the field's part of the work RAM.
  for (uint32_t a = 0x0920; a < 0x1E00; a++) f.Set(a, 0xA5);
  EXPECT_EQ(Step(0, 1).ended, 0);
  EXPECT_EQ(rec.over, 1);
  const QvTestBattleModuleLog* log = QvTestBattleModuleLogGet();
  for (int k = 0; k < 3; k++) {
    EXPECT_EQ(Step().ended, 0);
    EXPECT_EQ(rec.over, 1) << k;
  }
  EXPECT_EQ(log->polls, 3);
  EXPECT_TRUE(audio.posts.empty());
  testing::internal::CaptureStdout();
  EXPECT_EQ(Step().ended, 0);  // the ack
  EXPECT_EQ(log->polls, 4);
  EXPECT_EQ(rec.over, 0);
  EXPECT_EQ(audio.Labels(), (std::vector<std::string>{"C0/1C2A", "C0/1C3A", "C0/1C52", "C0/1C65", "C0/1C78"}));
  EXPECT_EQ(rec.countdown, 11);
  EXPECT_TRUE(audio.hdma.empty());  // the frame-timing rule is off
  QvBattleHostFrame io{};
  for (int k = 0; k < 11; k++) {
    io = Step();
    EXPECT_EQ(io.ended, k == 10 ? 1 : 0) << k;
  }
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(log->lastKeepPalette, 0);  // the countdown's last frame
  EXPECT_EQ(io.holdFrames, 7);
  EXPECT_EQ(io.transStep, -1);
  EXPECT_EQ(gameOver, 0);
  Bytes back;
  for (uint32_t a = 0x0920; a < 0x1E00; a++) back.push_back(f.Ram(a));
  EXPECT_EQ(back, field);
  EXPECT_EQ(f.Ram(0x0118) & 1, 1);
  EXPECT_EQ(f.Ram(0x0117) & 1, 0);
  EXPECT_EQ(QvBattleHostReloadPending(), 0x013);
  EXPECT_EQ(audio.costed, (std::vector<uint32_t>{0x013}));
  EXPECT_EQ(out,
            "battle-return: loc 013 -- acked at f119 after 10 of C0/1BE6's upload + 1 in the battle's tail; 700000 "
            "cycles of C0/0304's reload = 3 frame(s) + 4 counted = 7 frame(s) held\n");
  EXPECT_EQ(rec.firstReturnSeen, 1);
  EXPECT_EQ(rec.firstReturnFrame, 119);
}

// Under the NMI hold a returning battle holds 4 frames whatever its reload
// costs and starts the staged passes; the HDMA load is told around the music
// while frame timing is on.
TEST_F(BattleHostStep, UnderTheNmiHoldAReturningBattleHoldsFourFrames) {
  QvTestEnv hold("QV_ORACLE_NMION_HOLD", "1");
  QvTestEnv fast("QV_ORACLE_IFAST", "0");
  QvTimingRulesTestReset();
  QvTestBattleHostAudio audio;
  audio.cycles = 5000000;
  Stage();
  Step(0, 1);
  QvBattleHostFrame io{};
  io.field = f.s;
  io.ctx = ctx.get();
  io.frameTiming = 1;
  io.testRun = 1;
  io.gameFrame = 40;
  io.leadObject = -1;
  io.gameOver = &gameOver;
  testing::internal::CaptureStdout();
  QvBattleHostStep(&rec, &io);  // the ack
  ASSERT_EQ(audio.hdma.size(), 2u);
  EXPECT_TRUE(audio.hdma[0].wram);
  EXPECT_EQ(audio.hdma[0].mode, 1);
  EXPECT_EQ(audio.hdma[0].on, 0);
  EXPECT_EQ(audio.hdma[0].fromVblank, 1);
  EXPECT_EQ(audio.hdma[0].line, 0xD3);
  EXPECT_FALSE(audio.hdma[1].wram);
  EXPECT_EQ(audio.hdma[1].mode, 0);
  EXPECT_EQ(audio.hdma[1].line, -1);
  EXPECT_EQ(rec.countdown, 1);
  io.gameFrame = 41;
  QvBattleHostStep(&rec, &io);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(io.ended, 1);
  EXPECT_EQ(io.holdFrames, 4);
  EXPECT_EQ(io.transStep, 0);
  EXPECT_EQ(io.instant, 1);
  EXPECT_EQ(QvBattleHostReloadPending(), -1);  // the staged return reloads in its passes
  EXPECT_EQ(out,
            "battle-return: loc 013 -- acked at f41 after 0 of C0/1BE6's upload + 1 in the battle's tail; C0/0304's "
            "reload held, its five C0/00EB waits = the ack's frame + 4 frame(s) held\n");
}

// A defeat that ends the game holds nothing and skips the return.
TEST_F(BattleHostStep, AGameOverHoldsNoFrame) {
  QvTestEnv hold("QV_ORACLE_NMION_HOLD", "0");
  QvTimingRulesTestReset();
  QvTestBattleHostAudio audio;
  audio.cycles = 1000000;
  Stage();
  Step(0, 1);
  ctx->wram7f[0x01EC] = 1;
  testing::internal::CaptureStdout();
  Step();
  const QvBattleHostFrame io = Step();
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(io.ended, 1);
  EXPECT_EQ(gameOver, 1);
  EXPECT_EQ(io.holdFrames, 0);
  EXPECT_EQ(audio.Labels().front(), "C0/1CA9");
  EXPECT_EQ(QvBattleHostReloadPending(), -1);
}

// The exit poll waits for ever, as the console does, and says so once after
// its patience ran out.
TEST_F(BattleHostStep, TheExitPollSaysOneLineAfterSixHundredBusyFrames) {
  QvTestBattleHostAudio audio;
  QvTestBattleModuleLogGet()->busyPolls = 700;
  Stage();
  Step(0, 1);
  QvTestNotes notes;
  for (int k = 0; k < 700; k++) Step();
  EXPECT_EQ(rec.over, 1);
  EXPECT_EQ(notes.Count("battle-return: the exit poll has seen the sound driver busy for 600 frames; still waiting\n"),
            1);
  testing::internal::CaptureStdout();
  Step();
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(rec.over, 0);
  EXPECT_EQ(audio.posts.size(), 5u);
}

// Outside a test run the return's line needs QV_LOADCOST (any non-empty
// value) or QV_BATTLE_TRACE.
TEST_F(BattleHostStep, TheReturnLineOutsideATestRunNeedsItsSwitch) {
  QvTestEnv hold("QV_ORACLE_NMION_HOLD", "0");
  QvTimingRulesTestReset();
  struct Case {
    const char* value;
    bool line;
  };
  for (const Case& c : {Case{nullptr, false}, Case{"", false}, Case{"1", true}, Case{"%s%n", true}}) {
    QvTestEnv cost("QV_LOADCOST", c.value);
    QvBattleHostStepTestReset();
    QvTestBattleHostAudio audio;
    Stage();
    QvBattleHostFrame io{};
    io.field = f.s;
    io.ctx = ctx.get();
    io.leadObject = -1;
    io.endRequest = 1;
    testing::internal::CaptureStdout();
    for (int k = 0; k < 3 && !io.ended; k++) {
      QvBattleHostStep(&rec, &io);
      io.endRequest = 0;
    }
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(io.ended, 1);
    EXPECT_EQ(out.find("battle-return: loc 013") != std::string::npos, c.line) << (c.value ? c.value : "unset");
  }
}

}  // namespace
