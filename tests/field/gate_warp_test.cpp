// The gate warp: its set-up (the native program or the counted flow), the
// frame count with $051B, and the end of a counted warp.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "field/exit_commit.h"
#include "field/field_state.h"
#include "field/gate_warp.h"
#include "field/wram.h"
#include "run/run_record.h"
#include "support/object_hooks.h"
#include "support/temp_files.h"

namespace {

// A stand-in for the picture unit and the native program.
struct FakeNative {
  // Filled with 0x5A so that a byte the set-up did not write can be told from a copied one.
  std::vector<uint8_t> picture = std::vector<uint8_t>(0x10470, 0x5A);
  int pictureOpen = 1;
  // The value gateWarpInit returns; a test sets 1 to make the program refuse.
  int result = 0;  // 0: it takes over
  int opened = 0, inits = 0, clears = 0;
  // Taken inside gateWarpInit, because only there can the work RAM copy be compared with the
  // engine image as it stood at that moment.
  int copyMatched = 0;
  int32_t scene = -1;
  const uint8_t* rom = nullptr;
  int32_t romLen = -1;
  QvFieldRunWords* clearedRun = nullptr;
  int host = 0;  // its address is the host record

  // Builds the hook table around this object. The lambdas capture nothing, so they fit plain
  // function pointers and find the object again through h.user. The object must therefore stay at
  // its address while the hooks are installed; assigning a new FakeNative to it is fine, as that
  // keeps the address.
  QvFieldExitHooks Hooks() {
    QvFieldExitHooks h{};
    h.user = this;
    h.seqPicOpen = [](void* u) -> uint8_t* {
      auto* f = static_cast<FakeNative*>(u);
      f->opened++;
      return f->pictureOpen ? f->picture.data() : nullptr;
    };
    // The host pointer is written even when the result is a refusal, which lets a test check that
    // a refused host does not end up in run.gate.host.
    h.gateWarpInit = [](void* u, void** host, uint8_t* copy, int32_t scene, uint8_t*, const uint8_t* rom,
                        int32_t romLen) {
      auto* f = static_cast<FakeNative*>(u);
      f->inits++;
      f->copyMatched = memcmp(copy, QvWramGet()->bytes, kQvWramSize) == 0;
      f->scene = scene;
      f->rom = rom;
      f->romLen = romLen;
      *host = &f->host;
      return f->result;
    };
    h.opFFSpecialClear = [](void* u, QvFieldRunWords* run) {
      auto* f = static_cast<FakeNative*>(u);
      f->clears++;
      f->clearedRun = run;
    };
    return h;
  }
};

// Starts each test with a warp waiting in state 1 at frame 300. The states seen here are 1 (set-up
// waiting), 2 (counting frames), 3 (native program running) and 0 (ended). With no field state
// named by the run, the warp works on the engine image w.
class GateWarp : public testing::Test {
 protected:
  QvTestNotes notes;
  QvRun run{};
  FakeNative fake;
  std::vector<uint8_t> rom = std::vector<uint8_t>(0x1000, 0);
  QvWram* w = nullptr;

  void SetUp() override {
    w = QvWramGet();
    // The memory and the module state are shared by the whole process, so they are cleared before
    // the patterns below are written.
    QvWramInit(w);
    QvFieldEngineReset();
    QvFieldExitHooksSet(nullptr);
    QvFieldExitTestReset();
    QvFieldGateWarpTestReset();
    memset(static_cast<void*>(&run), 0, sizeof run);
    run.frame = 300;
    run.gate.phase = QvRunGatePhase{1, 0};
    run.gate.scene = 0x81;
    // A counted warp lasts setupFrames + loopFrames, here 4 + 6 = 10 frames.
    run.gate.setupFrames = 4;
    run.gate.loopFrames = 6;
    run.gate.enable = 1;
    // Handover and cleared start non-zero so that a step that zeroes them can be seen.
    run.gate.handover = 1;
    run.gate.cleared = 5;
    // The flag block and the palette get different patterns, so a copy from the wrong source would
    // not match. Flag 5, for example, is 5 * 5 + 1 = 26.
    for (uint32_t k = 0; k < 512; k++) QvWramWrite8(w, 0x7F0000 + k, (k * 5 + 1) & 0xFF);
    for (uint32_t k = 0; k < 512; k++) QvWramWrite8(w, 0x7E2200 + k, (k * 3 + 2) & 0xFF);
    // 514 bytes: the 512 of the save area and one guard byte on each side. A save that starts
    // early or runs long changes a guard.
    for (uint32_t k = 0; k < 514; k++) QvWramWrite8(w, kQvGateFlagsSave - 1 + k, 0xC3);
    QvWramWrite16(w, 0x7E051B, 0xAAAA);
  }
  void TearDown() override {
    // The ROM pointer and the hooks' user pointer lead into this fixture, which is destroyed after
    // the test, so neither may stay installed.
    QvFieldRomSet(nullptr, 0);
    QvFieldExitHooksSet(nullptr);
  }
  void Fake() {
    const QvFieldExitHooks h = fake.Hooks();
    QvFieldExitHooksSet(&h);
  }
  void Rom() { QvFieldRomSet(rom.data(), int32_t(rom.size())); }
  std::vector<uint8_t> Ram(uint32_t addr, uint32_t n) const {
    std::vector<uint8_t> b;
    for (uint32_t k = 0; k < n; k++) b.push_back(QvWramRead8(w, addr + k));
    return b;
  }
  std::vector<uint8_t> Flags() const { return Ram(0x7F0000, 512); }
  // Whether the set-up saved the flag block, with the bytes either side kept.
  void ExpectSaved(bool saved) const {
    EXPECT_EQ(QvWramRead8(w, kQvGateFlagsSave - 1), 0xC3);
    EXPECT_EQ(QvWramRead8(w, kQvGateFlagsSave + 512), 0xC3);
    // An unsaved area must still hold the 0xC3 fill. The saved case compares with the flags as
    // they are now, so call this before a test changes a flag.
    EXPECT_EQ(Ram(kQvGateFlagsSave, 512), saved ? Flags() : std::vector<uint8_t>(512, 0xC3));
  }
  void ExpectPhase(int32_t state, int32_t frames) const {
    EXPECT_EQ(run.gate.phase.state, state);
    EXPECT_EQ(run.gate.phase.frames, frames);
  }
  // Runs one frame of the warp and returns what it printed. run.frame does not advance here, so
  // the takeover line keeps saying f300 however many steps were made.
  std::string Step() {
    testing::internal::CaptureStdout();
    QvFieldGateWarp(&run);
    // Pushes buffered text out while the capture is still on.
    fflush(stdout);
    return testing::internal::GetCapturedStdout();
  }
};

TEST_F(GateWarp, TheSetUpWaitsForTheEnableFlag) {
  Rom();
  Fake();
  run.gate.enable = 0;
  EXPECT_EQ(Step(), "");
  ExpectPhase(1, 0);
  // The handover flag is cleared even in a step that only waits.
  EXPECT_EQ(run.gate.handover, 0);
  EXPECT_EQ(fake.opened + fake.inits, 0);
  ExpectSaved(false);
  EXPECT_EQ(QvWramRead16(w, 0x7E051B), 0xAAAA);
  run.gate.enable = 1;
  EXPECT_EQ(Step(), "gatewarp: the native program takes over at f300 (JML $FD:FFEB)\n");
  ExpectPhase(3, 0);
}

TEST_F(GateWarp, TheNativeProgramTakesOverWithThePaletteAndAWorkRamCopy) {
  struct Case {
    int32_t scene;
    const char* line;
  };
  // The scene picks the entry address in the printed line. 0x83 and 0x8F share one, so the last
  // address also serves a scene above 0x83.
  const Case cases[] = {{0x80, "gatewarp: the native program takes over at f300 (JML $FD:FFF1)\n"},
                        {0x81, "gatewarp: the native program takes over at f300 (JML $FD:FFEB)\n"},
                        {0x82, "gatewarp: the native program takes over at f300 (JML $FD:FFE8)\n"},
                        {0x83, "gatewarp: the native program takes over at f300 (JML $FD:FFE5)\n"},
                        {0x8F, "gatewarp: the native program takes over at f300 (JML $FD:FFE5)\n"}};
  Rom();
  for (const Case& c : cases) {
    // Fresh counters and a fresh 0x5A picture for each scene. The gate fields are put back by
    // hand, since the previous pass left state 3 and a host.
    fake = FakeNative{};
    Fake();
    run.gate.phase = QvRunGatePhase{1, 0};
    run.gate.scene = c.scene;
    run.gate.host = nullptr;
    run.gate.cleared = 5;
    EXPECT_EQ(Step(), c.line);
    ExpectPhase(3, 0);
    EXPECT_EQ(run.gate.host, &fake.host);
    EXPECT_EQ(run.gate.takeoverFrame, 300u);
    EXPECT_EQ(run.gate.cleared, 0);
    EXPECT_EQ(fake.opened, 1);
    EXPECT_EQ(fake.inits, 1);
    EXPECT_EQ(fake.copyMatched, 1);
    EXPECT_EQ(fake.scene, c.scene);
    EXPECT_EQ(fake.rom, rom.data());
    EXPECT_EQ(fake.romLen, int32_t(rom.size()));
    // The palette $2200-$23FF into the picture's colour memory, nothing beside it.
    EXPECT_EQ(std::vector<uint8_t>(fake.picture.begin() + kQvSeqPicCgram, fake.picture.begin() + kQvSeqPicCgram + 512),
              Ram(0x7E2200, 512));
    EXPECT_EQ(fake.picture[kQvSeqPicCgram - 1], 0x5A);
    EXPECT_EQ(fake.picture[kQvSeqPicCgram + 512], 0x5A);
    // A native takeover does not save the flag block; that belongs to the counted flow.
    ExpectSaved(false);
  }
  // While it runs, each step only clears the handover flag.
  run.gate.handover = 1;
  EXPECT_EQ(Step(), "");
  ExpectPhase(3, 0);
  EXPECT_EQ(run.gate.handover, 0);
  EXPECT_EQ(fake.inits, 1);
  EXPECT_EQ(QvWramRead16(w, 0x7E051B), 0xAAAA);
}

TEST_F(GateWarp, WhenTheNativeProgramDoesNotTakeOverTheFlagsAreSavedAndTheFramesCounted) {
  struct Case {
    const char* what;
    bool rom, hooks, flowOnly;
    int pictureOpen, result;
    int opened, inits;
  };
  // The opened and inits columns show the order of the tests. Without a ROM, or with the flow-only
  // variable set, the picture is not even opened. A null picture stops the set-up before
  // gateWarpInit, and a refusal comes after both calls.
  const Case cases[] = {
      {"no ROM", false, true, false, 1, 0, 0, 0},
      {"the program refuses", true, true, false, 1, 1, 1, 1},
      {"no picture unit state", true, true, false, 0, 0, 1, 0},
      {"QV_GWARP_FLOWONLY", true, true, true, 1, 0, 0, 0},
      {"no hooks", true, false, false, 1, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // Called again for each case because the previous one left state 2 and a filled save area. It
    // also removes the hooks, which the last case relies on, but not the ROM; the end of the loop
    // does that.
    SetUp();
    fake = FakeNative{};
    fake.pictureOpen = c.pictureOpen;
    fake.result = c.result;
    if (c.hooks) Fake();
    if (c.rom) Rom();
    QvTestEnv flow("QV_GWARP_FLOWONLY", c.flowOnly ? "1" : nullptr);
    // SetUp made this reset before the variable was set, so it is repeated with the variable in
    // place.
    QvFieldGateWarpTestReset();
    EXPECT_EQ(Step(), "") << c.what;
    // The set-up's frame is the first counted.
    ExpectPhase(2, 1);
    // In the refusing case the hook did write a host, yet the run must not keep it.
    EXPECT_EQ(run.gate.host, nullptr) << c.what;
    EXPECT_EQ(run.gate.cleared, 5) << c.what;
    EXPECT_EQ(fake.opened, c.opened) << c.what;
    EXPECT_EQ(fake.inits, c.inits) << c.what;
    ExpectSaved(true);
    QvFieldRomSet(nullptr, 0);
  }
  // Counted over all six set-ups together: the note appears once, not once per case.
  EXPECT_EQ(notes.Count("[field] gate-warp native program NOT PORTED: the warp counts its frames\n"), 1);
}

TEST_F(GateWarp, TheCountedWarpWrites051BFromTheSetUpsEndAndEndsAtTheLoopLength) {
  Fake();  // no ROM: the counted flow
  std::vector<uint16_t> words;
  for (int f = 0; f < 10; f++) {
    // Changed after the set-up saved the block, so the restore at the end has something to undo.
    if (f == 2) QvWramWrite8(w, 0x7F0005, 0xEE);  // a script changes a flag meanwhile
    const std::string out = Step();
    words.push_back(QvWramRead16(w, 0x7E051B));
    if (f < 9) {
      EXPECT_EQ(out, "") << f;
      ExpectPhase(2, f + 1);
    } else {
      EXPECT_EQ(out, "gatewarp: op-0xFF 81 ran 10 frames -> JML C0:0000\n");
    }
  }
  // The word is the frame count less setupFrames, written once that reaches 0. Steps 1 to 3 leave
  // 0xAAAA, step 4 gives 4 - 4 = 0, and step 10 gives 10 - 4 = 6, where the warp ends.
  EXPECT_EQ(words, (std::vector<uint16_t>{0xAAAA, 0xAAAA, 0xAAAA, 0, 1, 2, 3, 4, 5, 6}));
  ExpectPhase(0, 0);
  EXPECT_EQ(fake.clears, 1);
  EXPECT_EQ(fake.clearedRun, &run);
  EXPECT_EQ(run.gate.rebootRequest, 1);
  EXPECT_EQ(run.gate.rebootPending, 1);
  EXPECT_EQ(QvWramRead8(w, 0x7F0005), (5 * 5 + 1) & 0xFF);  // restored
  // The first byte after the flag block. A restore one byte too long would bring the guard value
  // 0xC3 here.
  EXPECT_EQ(QvWramRead8(w, 0x7F0200), 0);
  // Ended: later steps do nothing.
  EXPECT_EQ(Step(), "");
  ExpectPhase(0, 0);
  EXPECT_EQ(fake.clears, 1);
  EXPECT_EQ(QvWramRead16(w, 0x7E051B), 6);
}

TEST_F(GateWarp, TheCountIsA16BitWordAndTheEndClearsTheFieldsSpecialScene) {
  QvTestState s = QvTestStateHalting();
  ASSERT_TRUE(s);
  s->sceneSpecial = 0x81;
  s->sceneLit = 1;
  // One frame short of 300. With setupFrames 0 the word equals the count: 300 is 0x012C, stored
  // low byte first. The last frame, 767, gives 0x02FF.
  run.gate.phase = QvRunGatePhase{2, 299};
  run.gate.setupFrames = 0;
  run.gate.loopFrames = 767;
  EXPECT_EQ(Step(), "");
  EXPECT_EQ(Ram(0x7E051B, 2), (std::vector<uint8_t>{0x2C, 0x01}));
  run.gate.phase = QvRunGatePhase{2, 766};
  EXPECT_EQ(Step(), "gatewarp: op-0xFF 81 ran 767 frames -> JML C0:0000\n");
  ExpectPhase(0, 0);
  EXPECT_EQ(Ram(0x7E051B, 2), (std::vector<uint8_t>{0xFF, 0x02}));
  EXPECT_EQ(run.gate.rebootRequest, 1);
  EXPECT_EQ(s->sceneSpecial, 0x81);  // the run names no field state yet
  // With no hooks installed, the end clears the request in the field state itself, once the run
  // names one. The phase is set back because the warp had already ended.
  run.field = s.get();
  run.gate.phase = QvRunGatePhase{2, 766};
  Step();
  EXPECT_EQ(s->sceneSpecial, 0);
  EXPECT_EQ(s->sceneLit, 0);
  EXPECT_EQ(notes.text.find("NOT PORTED: the request stays"), std::string::npos);
}

TEST_F(GateWarp, TheWarpWorksOnTheFieldStatesImage) {
  QvTestState s = QvTestStateHalting();
  ASSERT_TRUE(s);
  // The test means something only if the two images are separate, so that a write to the wrong one
  // shows.
  ASSERT_NE(s->wram, w);
  run.field = s.get();
  for (uint32_t k = 0; k < 512; k++) QvWramWrite8(s->wram, 0x7F0000 + k, 0x30 + (k & 15));
  Step();
  ExpectPhase(2, 1);
  ExpectSaved(false);  // the engine image is left alone
  for (uint32_t k = 0; k < 512; k++) ASSERT_EQ(QvWramRead8(s->wram, kQvGateFlagsSave + k), 0x30 + (k & 15));
  // Jumps to the last frame: the next step counts 10 = 4 + 6, restores the flags and writes 6.
  run.gate.phase = QvRunGatePhase{2, 9};
  QvWramWrite8(s->wram, 0x7F0001, 0);
  Step();
  ExpectPhase(0, 0);
  EXPECT_EQ(QvWramRead8(s->wram, 0x7F0001), 0x31);
  EXPECT_EQ(QvWramRead16(s->wram, 0x7E051B), 6);
  EXPECT_EQ(QvWramRead16(w, 0x7E051B), 0xAAAA);
}

// Passes if the call returns.
TEST_F(GateWarp, ANullRunIsIgnored) { QvFieldGateWarp(nullptr); }

}  // namespace
