// The overworld frame on a run record built by hand: without a loaded world
// it presents one backdrop frame (black for a zeroed record) and counts one frame a frame, takes the "ow"
// shots, paces only a paced run, fades the world picture under the menu's
// opening and closing, and stops a headless run at its limit.
#include "run/world_frame.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "field/wram.h"
#include "menu/menu_services.h"
#include "run/debug_switches.h"
#include "run/field_finish.h"
#include "run/frame_loop.h"
#include "run/menu_frame.h"
#include "run/menu_shell.h"
#include "run/menu_shell_steps.h"
#include "run/run_record.h"
#include "run/soft_reset.h"
#include "host/input.h"
#include "host/frame_sink.h"
#include "support/temp_files.h"
#include "world/world_frame.h"
#include "world/world_hooks.h"
#include "world/world_render.h"

namespace {

struct Seen {
  std::vector<uint8_t> firstPixel;  // byte 0 of each presented frame
  std::vector<int32_t> widths;
  std::vector<bool> allEqual;       // every byte of the frame equals byte 0
  std::vector<std::string> shotTags;
  std::vector<uint32_t> shotFrames;
  std::vector<int32_t> menuStates;  // the menu state after each present
  std::vector<uint16_t> pads;       // the pads the game was handed
  int paces = 0, watches = 0, summaries = 0, worldFrames = 0;
  std::vector<int32_t> copies;
  uint8_t paint = 150;              // the world picture's value when rendered
  QvRun* run = nullptr;
};
Seen* g_seen;

const char* const kWorldNote = "[world] NOT PORTED: the world renderer (the backdrop colour only)\n";

class WorldFrame : public testing::Test {
 protected:
  static QvRun run;  // large: one for the program
  std::vector<uint8_t> frame = std::vector<uint8_t>(size_t(kQvMenuPictureBytes), 0x55);
  std::vector<uint8_t> saved = std::vector<uint8_t>(size_t(kQvMenuPictureBytes), 0);
  std::vector<uint8_t> menuPic = std::vector<uint8_t>(size_t(kQvMenuPictureBytes), 0);
  QvFrameSink sink{};
  Seen seen;

  void SetUp() override {
    Reset();
    seen = Seen{};
    memset(static_cast<void*>(&run), 0, sizeof run);
    QvMenuShellReset(&run.menu, saved.data(), menuPic.data());
    run.overworld = 1;
    run.running = 1;
    run.cl.headless = 1;
    run.cl.reenterLocation = -1;
    run.cl.talkObject = -1;
    run.brightness = 15;
    run.stopFrame = 1000;
    run.frameRgb = frame.data();
    seen.run = &run;
    g_seen = &seen;
    sink.user = &seen;
    sink.present = [](void*, const uint8_t* px, int32_t width, int) {
      g_seen->firstPixel.push_back(px[0]);
      g_seen->widths.push_back(width);
      bool same = true;
      for (int32_t i = 1; i < kQvMenuPictureBytes && same; i++) same = px[i] == px[0];
      g_seen->allEqual.push_back(same);
      g_seen->menuStates.push_back(g_seen->run->menu.state);
    };
    run.frameSink = &sink;
    QvFieldFinishHooks shots{};
    shots.debugShots = [](void*, const uint8_t*, int32_t, int32_t, uint32_t f, int32_t, const char* tag,
                          const QvWram*) {
      g_seen->shotTags.push_back(tag);
      g_seen->shotFrames.push_back(f);
    };
    QvFieldFinishHooksSet(&shots);
    QvFrameLoopHooks h{};
    h.eventsPump = [](void*, QvRun*, QvFrameLoop*) { return 0; };
    h.padRead = [](void*) { return uint16_t(0); };
    h.padToGame = [](void*, QvRun*, uint16_t pad) { g_seen->pads.push_back(pad); };
    h.pace = [](void*) { g_seen->paces++; };
    h.byteWatch = [](void*, QvRun*, int32_t) { g_seen->watches++; };
    h.frameCopies = [](void*, QvRun*, int32_t f) { g_seen->copies.push_back(f); };
    h.selftestSummary = [](void*, QvRun* r) {
      g_seen->summaries++;
      r->running = 0;
      return 0;
    };
    QvFrameLoopHooksSet(&h);
  }
  void TearDown() override { Reset(); }
  static void Reset() {
    QvRunWorldFrameTestReset();
    QvWorldRenderTestReset();
    QvWorldHooksReset();
    QvFrameLoopTestReset();
    QvRunFieldFinishTestReset();
    QvRunMenuFrameTestReset();
    QvMenuShellStepsTestReset();
    QvMenuServicesTestReset();
    QvRunDebugEnvTestReset();
  }
  // A world whose picture is one value and which counts its frames.
  static void PaintedWorld() {
    QvRunWorldSlots w{};
    w.frame = [](void*, QvRun*, QvWram*) { g_seen->worldFrames++; };
    w.snapshot = [](void*, QvRun*) {};
    w.render256 = [](void*, QvRun*, uint8_t* f) { memset(f, g_seen->paint, size_t(kQvMenuPictureBytes)); };
    QvRunWorldSlotsSet(&w);
  }
};
QvRun WorldFrame::run;

TEST_F(WorldFrame, WithoutTheWorldTheLoopPresentsOneBlackFrameAndCountsOneFrameAFrame) {
  QvTestNotes notes;
  run.stopFrame = 3;
  EXPECT_EQ(QvFrameLoopRun(&run), 0);
  EXPECT_EQ(int32_t(run.frame), 3);
  ASSERT_EQ(seen.firstPixel.size(), 3u);
  for (size_t k = 0; k < 3; k++) {
    EXPECT_EQ(seen.firstPixel[k], 0) << k;
    EXPECT_TRUE(seen.allEqual[k]) << k;
    EXPECT_EQ(seen.widths[k], 256) << k;
  }
  EXPECT_EQ(seen.shotTags, (std::vector<std::string>{"ow", "ow", "ow"}));
  EXPECT_EQ(seen.shotFrames, (std::vector<uint32_t>{0, 1, 2}));
  // The byte watch and the counter's copies follow each frame's count.
  EXPECT_EQ(seen.watches, 3);
  EXPECT_EQ(seen.copies, (std::vector<int32_t>{1, 2, 3}));
  // A headless run is not paced; it still ends at its limit, once.
  EXPECT_EQ(seen.paces, 0);
  EXPECT_EQ(seen.summaries, 1);
  EXPECT_EQ(run.running, 0);
  size_t said = 0;
  for (size_t at = notes.text.find(kWorldNote); at != std::string::npos; at = notes.text.find(kWorldNote, at + 1))
    said++;
  EXPECT_EQ(said, 1u) << notes.text;
}

TEST_F(WorldFrame, TheGameGetsTheLoopsPadAndTheWorldRunsOnceAFrame) {
  PaintedWorld();
  QvFrameLoop loop{};
  loop.pad = 0x0180;
  QvRunWorldFrame(&run, &loop);
  loop.pad = 0x0001;
  QvRunWorldFrame(&run, &loop);
  EXPECT_EQ(seen.pads, (std::vector<uint16_t>{0x0180, 0x0001}));
  EXPECT_EQ(seen.worldFrames, 2);
  EXPECT_EQ(seen.firstPixel, (std::vector<uint8_t>{150, 150}));
  EXPECT_EQ(int32_t(run.frame), 2);
}

struct PaceCase {
  int headless;
  const char* noPace;
  int paces;
};

TEST_F(WorldFrame, OnlyAPacedRunIsPaced) {
  const PaceCase cases[] = {{0, nullptr, 2}, {1, nullptr, 0}, {0, "1", 0}};
  for (const PaceCase& k : cases) {
    SCOPED_TRACE(std::to_string(k.headless) + (k.noPace ? " nopace" : ""));
    QvTestEnv nopace{"QV_NOPACE", k.noPace};
    SetUp();
    run.cl.headless = k.headless;
    QvRunDebugEnvRead();
    QvRunWorldFrame(&run, nullptr);
    QvRunWorldFrame(&run, nullptr);
    EXPECT_EQ(seen.paces, k.paces);
    EXPECT_EQ(seen.firstPixel.size(), 2u);
  }
}

TEST_F(WorldFrame, MenuFadeOutDimsTheWorldAndOpensTheMenuOnItsSixteenthFrame) {
  PaintedWorld();
  run.menu.state = kQvMenuFadingOut;
  run.menu.fade = 0;
  for (int n = 1; n <= 16; n++) QvRunWorldFrame(&run, nullptr);
  ASSERT_EQ(seen.firstPixel.size(), 16u);
  for (int n = 1; n <= 15; n++) {
    EXPECT_EQ(seen.firstPixel[size_t(n - 1)], uint8_t(150 * (15 - n) / 15)) << n;
    EXPECT_EQ(seen.menuStates[size_t(n - 1)], kQvMenuFadingOut) << n;
  }
  EXPECT_EQ(seen.firstPixel[14], 0);  // black on the 15th frame
  EXPECT_EQ(seen.firstPixel[15], 0);
  EXPECT_EQ(seen.menuStates[15], kQvMenuOpen);
  EXPECT_EQ(run.menu.openCounter, 0);
  EXPECT_EQ(run.menu.fade, 0);
  EXPECT_EQ(int32_t(run.frame), 16);
}

TEST_F(WorldFrame, MenuFadeInIsWholeOnItsFifteenthFrameAndClosesTheMenuThere) {
  PaintedWorld();
  run.menu.state = kQvMenuFadingIn;
  run.menu.fade = 0;
  run.menu.exchangeKind = 3;  // the overworld's party exchange
  run.menu.screen = kQvScreenExchange;
  for (int n = 1; n <= 15; n++) QvRunWorldFrame(&run, nullptr);
  ASSERT_EQ(seen.firstPixel.size(), 15u);
  for (int n = 1; n <= 14; n++) {
    EXPECT_EQ(seen.firstPixel[size_t(n - 1)], uint8_t(150 * n / 15)) << n;
    EXPECT_EQ(seen.menuStates[size_t(n - 1)], kQvMenuFadingIn) << n;
  }
  EXPECT_EQ(seen.firstPixel[14], 150);
  EXPECT_EQ(seen.menuStates[14], kQvMenuClosed);
  EXPECT_EQ(run.menu.exchangeKind, 0);
  EXPECT_EQ(run.menu.screen, 0);
  // Closed: the next frame is the world's own, at full brightness.
  QvRunWorldFrame(&run, nullptr);
  EXPECT_EQ(seen.firstPixel.back(), 150);
  EXPECT_EQ(seen.menuStates.back(), kQvMenuClosed);
}

TEST_F(WorldFrame, OpenMenuStatesOnTheOverworldAreTheMenuFramesNotTheWorlds) {
  PaintedWorld();
  QvFrameLoopHooks h = *QvFrameLoopHooksGet();
  h.menuFrame = [](void*, QvRun*, QvFrameLoop*) { return 0; };
  h.present = [](void*, QvRun*) {};
  QvFrameLoopHooksSet(&h);
  for (int32_t state : {kQvMenuOpen, kQvMenuClosing, kQvMenuBlack}) {
    SCOPED_TRACE(state);
    seen.worldFrames = 0;
    seen.shotTags.clear();
    run.menu.state = state;
    run.running = 1;
    run.stopFrame = int32_t(run.frame) + 1;
    QvFrameLoopRun(&run);
    EXPECT_EQ(seen.worldFrames, 0);
    EXPECT_TRUE(seen.shotTags.empty());
  }
}

TEST_F(WorldFrame, AWorldTestWithoutTheWorldEndsAtItsFrameLimit) {
  run.cl.worldTest = 1;
  run.stopFrame = 2;
  QvRunWorldFrame(&run, nullptr);
  EXPECT_EQ(run.running, 1);
  QvRunWorldFrame(&run, nullptr);
  EXPECT_EQ(run.running, 0);
  // With the world in place the world says when its test ends.
  PaintedWorld();
  run.running = 1;
  QvRunWorldFrame(&run, nullptr);
  EXPECT_EQ(run.running, 1);
}

TEST_F(WorldFrame, ALoadedWorldWalksTheLeaderWithTheLoopsPad) {
  QvWram* w = QvWramGet();
  memset(w->bytes, 0, sizeof w->bytes);  // no terrain blocks the walk
  memset(static_cast<void*>(&run.world), 0, sizeof run.world);
  run.world.wram = w;
  run.world.loaded = 1;
  run.world.walk.state = 1;
  run.world.exitUnderLeader = -1;
  run.world.paletteRgb[0] = 40;
  // The snapshot start: the blob's objects stand and the frame walks the
  // leader itself while no leader object exists.
  QvWorldCaptureEntrySet(1);
  QvRunWorldFrameEntered(&run, 0);
  QvWorldCaptureEntrySet(0);
  QvWramWrite8(w, 0x7E027C, 1);
  QvWramWrite16(w, 0x7E001C, 0x0F00);
  QvFrameLoop loop{};
  loop.pad = 0x0040;  // left, in the host's layout as the frame loop builds it
  for (int f = 0; f < 8; f++) QvRunWorldFrame(&run, &loop);
  EXPECT_EQ(run.world.walk.x, 1528);
  EXPECT_EQ(run.world.walk.state, 1);
  EXPECT_EQ(run.worldFrame.worldTick, 8);
  EXPECT_EQ(QvWramRead16(w, 0x7E0283), 1528);
  ASSERT_EQ(seen.firstPixel.size(), 8u);
  EXPECT_EQ(seen.firstPixel.back(), 40);
  EXPECT_EQ(QvWorldHooksGet()->input, &QvWorldHookLeader);
}

TEST_F(WorldFrame, TheResetButtonsOnTheWorldMapRebootIntoALocation) {
  QvWram* w = QvWramGet();
  QvWramWrite16(w, 0x7E0100, 0x1F2);
  QvFrameLoop loop{};
  QvInputPadToGame(0x0C0C);  // L + R + Select + Start: the game sees $3030
  ASSERT_TRUE(QvInputSoftResetRequested());
  QvRunWorldFrame(&run, &loop);
  EXPECT_FALSE(QvInputSoftResetRequested());
  EXPECT_EQ(loop.resetInProgress, 1);
  EXPECT_STREQ(loop.resetReason, "C2/851B L+R+Select+Start JML C0:FF00");
  EXPECT_EQ(run.pending.kind, 1);
  EXPECT_EQ(run.loadRequest, 1);
  // In the black frames the request is dropped.
  QvFrameLoop black{};
  run.transition = 3;
  run.pending.kind = 0;
  QvInputPadToGame(0x0000);
  QvInputPadToGame(0x0C0C);
  QvRunWorldFrame(&run, &black);
  EXPECT_FALSE(QvInputSoftResetRequested());
  EXPECT_EQ(black.resetInProgress, 0);
  EXPECT_EQ(run.pending.kind, 0);
}

TEST_F(WorldFrame, AFrameWithoutAPictureBufferIsStillCounted) {
  run.frameRgb = nullptr;
  QvRunWorldFrame(&run, nullptr);
  EXPECT_EQ(int32_t(run.frame), 1);
  EXPECT_TRUE(seen.firstPixel.empty());
}

}  // namespace
