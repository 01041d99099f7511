// The end of the run: the order of the frees (told step by step, the audio
// device's pause and close seen through its table), the steps a run without
// a device or capture leaves out, the effect programs' line, and whole
// headless runs in this process that end with nothing of theirs left.
#include "run/shutdown.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "audio/audio_output.h"
#include "field/field_scene_ops.h"
#include "run/run_main.h"
#include "run/run_record.h"
#include "run/sound_startup.h"
#include "run/start_hooks.h"
#include "support/start_up_data.h"
#include "support/table_pack_writer.h"
#include "support/temp_files.h"

namespace {

// The callbacks below capture nothing, so they reach the running test's log through this pointer;
// each fixture's SetUp must aim it at its own log before a hook can fire.
std::vector<std::string>* g_log;

void Freed(void*, const char* what) { g_log->push_back(what); }

// Only pause and close are filled in, the rest of the table stays null. Device 7 paused with on =
// 1 is logged as "pause 7 1".
QvAudioDeviceOps RecordingDevice() {
  QvAudioDeviceOps d{};
  d.pause = [](void*, uint32_t device, int on) {
    g_log->push_back("pause " + std::to_string(device) + " " + std::to_string(on));
  };
  d.close = [](void*, uint32_t device) { g_log->push_back("close " + std::to_string(device)); };
  return d;
}

// The memory comes from calloc, so whoever takes the block over must release it with free, not
// delete.
uint8_t* Block(size_t n) { return static_cast<uint8_t*>(calloc(n, 1)); }

// Calls QvRunShutdown directly on a record filled by hand, so each step can be checked without a
// start-up.
class Shutdown : public testing::Test {
 protected:
  static QvRun run;  // large: one for the program
  std::vector<std::string> log;

  void SetUp() override {
    Reset();
    // The record is static and outlives each test; without the wipe, pointers and flags of one
    // test would reach the next.
    memset(static_cast<void*>(&run), 0, sizeof run);
    g_log = &log;
    QvShutdownHooks h{};
    h.freed = Freed;
    h.overlayShutdown = [](void*, QvRun*) { g_log->push_back("overlay shutdown"); };
    // This 4 comes back as "stops=4" in the printed line.
    h.effectStops = [](void*) { return int32_t(4); };
    QvShutdownHooksSet(&h);
    QvAudioDeviceOps d = RecordingDevice();
    QvAudioDeviceOpsSet(&d);
  }
  void TearDown() override { Reset(); }
  static void Reset() {
    QvRunShutdownTestReset();
    QvRunSoundStartupTestReset();
  }
  // What start-up leaves for the shutdown to free.
  static void Buffers(bool capture) {
    run.frameRgb = Block(172032);
    run.workMap[0] = Block(544 * 224);
    run.workMap[1] = Block(544 * 224);
    run.menuSavedPicture = Block(172032);
    run.menuPicture = Block(172032);
    run.menuWork = Block(24824);
    run.secondPicture = Block(172032);
    // These two are second names for blocks the run already holds, not allocations of their own;
    // freeing them too would free the same memory twice.
    run.menu.savedField = run.menuSavedPicture;
    run.menu.savedMenu = run.menuPicture;
    if (capture) run.cl.testCapture = Block(131072);
    run.container.image = Block(64);
    // The assets pointer leads into the run record itself, so only the container's image is heap
    // memory.
    run.assets = &run.container;
  }
};
QvRun Shutdown::run;

TEST_F(Shutdown, FreesInItsOrderAndGivesZero) {
  QvTestEnv trace{"QV_BATTLE_TRACE", "1"};
  Buffers(true);
  // A device number other than 0 brings in the pause and close steps; the 7 has to turn up in both
  // of their log lines.
  QvRunAudioGet()->device = 7;
  QvRunAudioGet()->samples = static_cast<int16_t*>(calloc(1600, sizeof(int16_t)));
  testing::internal::CaptureStdout();
  EXPECT_EQ(QvRunShutdown(&run), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "fleeprog: run total stops=4\n");
  // The pause and close lines come from the device table and "overlay shutdown" from its hook; the
  // others are reported through Freed. The device is paused and closed before "audio", and the
  // asset container goes last.
  const std::vector<std::string> want = {
      "frame picture", "work maps",    "test capture",     "saved field picture", "run pictures",
      "field scene",   "pause 7 1",    "close 7",          "audio",               "overlay shutdown",
      "overlay",       "presenter",    "SDL",              "effect stops",        "asset container"};
  EXPECT_EQ(log, want);
  EXPECT_EQ(run.frameRgb, nullptr);
  EXPECT_EQ(run.workMap[0], nullptr);
  EXPECT_EQ(run.workMap[1], nullptr);
  EXPECT_EQ(run.cl.testCapture, nullptr);
  EXPECT_EQ(run.menuSavedPicture, nullptr);
  // No saved picture: no menu can open over a freed buffer.
  EXPECT_EQ(run.menu.savedField, nullptr);
  EXPECT_EQ(run.menu.savedMenu, nullptr);
  EXPECT_EQ(run.container.image, nullptr);
  EXPECT_EQ(run.assets, nullptr);
  EXPECT_EQ(QvRunAudioGet()->device, 0u);
  EXPECT_EQ(QvRunAudioGet()->samples, nullptr);
}

TEST_F(Shutdown, ARunWithoutADeviceOrCaptureSkipsTheirSteps) {
  Buffers(false);
  testing::internal::CaptureStdout();
  EXPECT_EQ(QvRunShutdown(&run), 0);
  // Without QV_BATTLE_TRACE there is no stop count either.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  // Four of the fifteen steps are gone: the test capture, the pause, the close and the effect
  // stops. The "audio" step is still reported without a device.
  const std::vector<std::string> want = {"frame picture", "work maps", "saved field picture", "run pictures",
                                         "field scene",   "audio",     "overlay shutdown",    "overlay",
                                         "presenter",     "SDL",       "asset container"};
  EXPECT_EQ(log, want);
}

TEST_F(Shutdown, WithoutTheEffectProgramsTheCountIsZeroAndSaidOnce) {
  QvTestEnv trace{"QV_BATTLE_TRACE", "1"};
  // This set takes the place of the fixture's and has neither effectStops nor overlayShutdown.
  QvShutdownHooks h{};
  h.freed = Freed;
  QvShutdownHooksSet(&h);
  QvTestNotes notes;
  for (int k = 0; k < 2; k++) {
    // The first shutdown released the buffers, so the second pass needs new ones.
    Buffers(false);
    testing::internal::CaptureStdout();
    EXPECT_EQ(QvRunShutdown(&run), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "fleeprog: run total stops=0\n");
  }
  // Comparing the whole text shows that two shutdowns leave a single note, while the stops=0 line
  // is printed both times.
  EXPECT_EQ(notes.text, "[run] NOT PORTED: the effect programs' stop count (0 is printed)\n");
}

TEST_F(Shutdown, ASecondShutdownFindsNothingLeftToFree) {
  Buffers(true);
  QvRunShutdown(&run);
  // Only what the second call reports may count. The record is not refilled in between, so a
  // pointer the first call left set would be freed again here.
  log.clear();
  EXPECT_EQ(QvRunShutdown(&run), 0);
  EXPECT_EQ(std::count(log.begin(), log.end(), std::string("test capture")), 0);
}

// ---- Whole runs in this process ----

int LoopEnds(void* user, QvRun* run) {
  // The loop ended the run (window closed, Escape, the overlay's quit, a limit).
  *static_cast<int*>(user) += 1;
  run->running = 0;
  return 0;
}

// Drives QvRunMain from its argument list to its return, with a synthetic asset container written
// to a temporary folder. The run record is read through QvRunGet after the run is over.
class ShutdownRun : public testing::Test {
 protected:
  QvTestDir dir;
  // SDL's dummy driver needs no display, so these runs also work on a machine without a screen.
  QvTestEnv video{"SDL_VIDEODRIVER", "dummy"};
  QvTestEnv nopace{"QV_NOPACE", nullptr};
  QvTestEnv trace{"QV_BATTLE_TRACE", nullptr};
  QvTestContainer container;
  std::vector<std::string> log;

  void SetUp() override {
    QvRunMainTestReset();
    QvRunShutdownTestReset();
    QvFieldSceneOpsSet(nullptr);
    QvTestStartData d;
    container = QvTestFieldLocationContainer(d.loc);
    QvTestRomExcerptsAdd(container, QvTestFieldLocationRom(d.loc));
    QvTestTablePackAddTo(container, QvTestTablePackMake());
    g_log = &log;
    // Only freed is set, so the log holds just the names told to Freed.
    QvShutdownHooks h{};
    h.freed = Freed;
    QvShutdownHooksSet(&h);
  }
  void TearDown() override {
    QvStartHooksSet(nullptr);
    QvRunShutdownTestReset();
    QvRunMainTestReset();
  }
  int Main(std::vector<std::string> args) {
    // The file is written at each call, so a test may still change the container before it calls
    // Main.
    std::string path = QvTestWriteFile(dir.File("assets.dat"), QvTestContainerBytes(container));
    std::vector<std::string> texts = {"orrindale", "--assets", path};
    texts.insert(texts.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The pointers lead into the strings of texts, so they are taken only after the last insert; a
    // growing vector would move its strings and leave them dangling.
    for (std::string& t : texts) argv.push_back(t.data());
    // C promises a null after the last argument, and the count leaves it out: "--scene 33" gives a
    // count of 5 and 6 entries.
    argv.push_back(nullptr);
    return QvRunMain(int(texts.size()), argv.data());
  }
  static void ExpectNothingLeft() {
    const QvRun* run = QvRunGet();
    EXPECT_EQ(run->frameRgb, nullptr);
    EXPECT_EQ(run->workMap[0], nullptr);
    EXPECT_EQ(run->workMap[1], nullptr);
    EXPECT_EQ(run->menuSavedPicture, nullptr);
    EXPECT_EQ(run->menuPicture, nullptr);
    EXPECT_EQ(run->menuWork, nullptr);
    EXPECT_EQ(run->secondPicture, nullptr);
    EXPECT_EQ(run->cl.testCapture, nullptr);
    EXPECT_EQ(run->scene.picture, nullptr);
    EXPECT_EQ(run->scene.state, nullptr);
    EXPECT_EQ(run->field, nullptr);
    EXPECT_EQ(run->presenter, nullptr);
    EXPECT_EQ(run->audioHost, nullptr);
    EXPECT_EQ(run->container.image, nullptr);
  }
};

TEST_F(ShutdownRun, ARunEndedByItsLoopReachesTheShutdownAndEndsWithZero) {
  int loops = 0;
  QvStartHooks hooks{};
  // LoopEnds receives this as its first argument and casts it to int*, so it must point at an int.
  hooks.user = &loops;
  hooks.frameLoop = LoopEnds;
  QvStartHooksSet(&hooks);
  EXPECT_EQ(Main({"--scene", "33"}), 0);
  EXPECT_EQ(loops, 1);
  // An assertion that stops the test, because front and back on an empty vector are undefined.
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.front(), "frame picture");
  EXPECT_EQ(log.back(), "asset container");
  ExpectNothingLeft();
}

TEST_F(ShutdownRun, AHeadlessRunStartsAndEndsWithNothingOfItsOwnLeft) {
  testing::internal::CaptureStdout();
  Main({"--scene", "33", "--selftest", "--frames", "2"});
  testing::internal::GetCapturedStdout();
  // The exit code is not checked here; the frame counter, still readable after the shutdown, shows
  // that both requested frames ran.
  EXPECT_EQ(QvRunGet()->frame, 2u);
  ExpectNothingLeft();
}

TEST_F(ShutdownRun, AFinishedHeadlessTestEndsWithZeroAndFreesItsCapture) {
  std::string cap = QvTestWriteFile(dir.File("cap.wram"), std::vector<uint8_t>(131072, 0));
  testing::internal::CaptureStdout();
  const int code = Main({"--scene", "33", "--menutest", cap, "--frames", "1"});
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(code, 0);
  // A null pointer alone would also fit a capture that was never loaded; the log entry shows that
  // there was one to free.
  EXPECT_NE(std::find(log.begin(), log.end(), std::string("test capture")), log.end());
  ExpectNothingLeft();
}

}  // namespace
