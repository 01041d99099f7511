/*
 * Checks how a run's starting point is put together from captures, saved states, flag files and
 * command-line choices. The tests follow the order of a start: the RAM block is taken out of a
 * snapshot file, QvRunStartFlags settles the scene and the 512-byte flag block, and QvRunLeadStart
 * places the lead and rebuilds what depends on the work RAM; a capture taken on the overworld goes
 * through QvRunWorldCapture instead. Results are read from the run record, the work RAM and the
 * exact text of the notes. Hooks replace the heavier steps, and since hooks, marks and images are
 * process-wide, the tests reset them and hand back what they allocate.
 */
#include "run/start_capture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "field/field_scene.h"
#include "field/field_scene_ops.h"
#include "field/field_state.h"
#include "field/location_load.h"
#include "field/state_file.h"
#include "field/wram.h"
#include "data/rom_image.h"
#include "host/battery_save.h"
#include "menu/window_frame.h"
#include "render/field_scene_ops.h"
#include "render/scene.h"
#include "render/sprite_renderer.h"
#include "render/text_font.h"
#include "render/tile_service.h"
#include "render/vram_image.h"
#include "render/vram_seed.h"
#include "run/command_line.h"
#include "run/run_record.h"
#include "support/state_file_seeds.h"
#include "support/synthetic_rom.h"
#include "support/sram_image.h"
#include "support/synthetic_scene.h"
#include "support/temp_files.h"
#include "support/vram_seed_file.h"
#include "support/window_style_rom.h"
#include "support/wram_capture_file.h"

namespace {

// Makes a rising pattern that wraps at 256, so a block copied from the wrong offset shows.
// Bytes(300, 7) starts at 7 and reaches 0 at index 249, since 7 + 249 = 256.
std::vector<uint8_t> Bytes(size_t n, uint8_t first) {
  std::vector<uint8_t> v(n);
  for (size_t k = 0; k < n; k++) v[k] = uint8_t(first + k);
  return v;
}

struct SnapshotCase {
  const char* name;
  std::vector<uint8_t> file;
  bool found;
  size_t ramBytes;  // bytes of the RAM block that reach the image
};

TEST(SnapshotRam, TakesTheFirstRamBlockAndRefusesBrokenFiles) {
  const std::vector<uint8_t> ram = Bytes(300, 7);
  // The header promises 500 bytes while only 300 follow, so the reader has to stop at the end of
  // the file.
  std::vector<uint8_t> truncated = QvTestCaptureFile({{"CPU", Bytes(20, 1)}, {"RAM", ram, 500}});
  // 40 bytes more than the image can hold; the surplus must be dropped rather than written past
  // its end.
  std::vector<uint8_t> huge = QvTestCaptureFile({{"RAM", Bytes(131072 + 40, 3)}});
  std::vector<uint8_t> noEol = QvTestCaptureFile({{"RAM", ram}});
  noEol.erase(std::find(noEol.begin(), noEol.end(), uint8_t('\n')));
  // As the rows use it, a block's third value replaces the length in its header, with -1 keeping
  // the real one, and the fourth replaces the colon.
  const std::vector<SnapshotCase> cases = {
      {"after another block", QvTestCaptureFile({{"CPU", Bytes(20, 1)}, {"RAM", ram}, {"RAM", Bytes(4, 9)}}), true,
       300},
      {"a block longer than the file is cut at its end", truncated, true, 300},
      {"at most 131,072 bytes", huge, true, 131072},
      {"no RAM block", QvTestCaptureFile({{"CPU", Bytes(20, 1)}, {"VRA", Bytes(8, 1)}}), false, 0},
      {"a header without its colon", QvTestCaptureFile({{"RAM", ram, -1, ';'}}), false, 0},
      {"a colon missing before the RAM block", QvTestCaptureFile({{"CPU", Bytes(4, 1), -1, '-'}, {"RAM", ram}}), false,
       0},
      {"a negative length ends the search", QvTestCaptureFile({{"CPU", Bytes(4, 1), -5}, {"RAM", ram}}), false, 0},
      {"no first line", noEol, false, 0},
      {"empty", {}, false, 0},
  };
  QvTestDir dir;
  for (const SnapshotCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = QvTestWriteFile(dir.File("cap.bin"), c.file);
    uint8_t* image = QvRunSnapshotRam(path.c_str());
    ASSERT_EQ(image != nullptr, c.found);
    // For a refused file the null result is the whole expectation; there is nothing to compare or
    // free.
    if (!image) continue;
    const std::vector<uint8_t> want = c.ramBytes == 300 ? ram : Bytes(131072 + 40, 3);
    EXPECT_EQ(memcmp(image, want.data(), c.ramBytes), 0);
    // The image has its full 131,072 bytes however short the block was. With 300 bytes in the
    // file, indexes 300 to 131071 must read 0.
    for (size_t k = c.ramBytes; k < 131072; k++) ASSERT_EQ(image[k], 0) << k;
    // The image belongs to the caller and is released with free.
    free(image);
  }
  EXPECT_EQ(QvRunSnapshotRam(dir.File("missing").c_str()), nullptr);
  EXPECT_EQ(QvRunSnapshotRam(nullptr), nullptr);
}

// The start's precedence between its inputs.
struct StartCase {
  // A row names only what differs from these defaults. Designated initialisers must follow the
  // declaration order, so a new field's place here decides where the rows may name it.
  const char* name;
  bool flagFile = false;     // 512 bytes of $11
  bool shortFlagFile = false;
  bool testCapture = false;  // flags $22
  bool capture = false;      // flags $33, $0100 = captureLocation
  uint16_t captureLocation = 5;
  bool state = false;        // a field state of location $0E05 & $1FF, flags $44
  // -1 means that no scene was given, because 0 is itself a valid scene.
  int32_t scene = -1;        // "--scene"
  bool newGame = false, boot = false, at = false, battleTest = false;
  // The value the replaced scan returns; in a boot it is expected again in byte $61 of the flag
  // block.
  int32_t bootScan = 2;
  // What the start leaves.
  int32_t wantScene;
  bool wantValid;
  uint8_t wantFlag0;  // byte 0 of the flag block
  // Byte 0 shows which input supplied the block, while byte $61 also shows what was written over
  // it afterwards: 1 for a new game, then the scan's result for a boot.
  uint8_t wantFlag61;
  bool wantBoot = false, wantWorld = false;
  int32_t wantBias = 0;
};

class StartFlags : public ::testing::Test {
 protected:
  QvTestDir dir;
  std::unique_ptr<QvRun> run{new QvRun{}};
 public:
  // Public because the scan hook reaches these through a StartFlags pointer, and a derived test
  // class may not use protected members of its base that way.
  int32_t scanResult = 0;
  int scans = 0;

 protected:
  void SetUp() override {
    QvRunStartCaptureTestReset();
    QvRunCommandLineReset(&run->cl);
  }
  void TearDown() override {
    free(run->cl.testCapture);
    // Cleared after the free, so that no later clean-up can free the same block again.
    run->cl.testCapture = nullptr;
    QvRunStartCaptureTestReset();
  }
  // Saves a field state whose location word and 512 flag bytes are known, and returns the path of
  // the file. The state and its work RAM are temporary; the file alone is left.
  std::string StateFile(uint16_t location, uint8_t flagByte) {
    const std::vector<uint8_t> script = QvTestStateFileSeedScript();
    QvWram* w = QvWramCreate();
    QvWramWrite16(w, 0x7E0100, location);
    for (uint32_t k = 0; k < 512; k++) QvWramWrite8(w, 0x7F0000 + k, flagByte);
    QvFieldState* s = QvFieldStateCreate(w, script.data(), int32_t(script.size()), nullptr);
    EXPECT_NE(s, nullptr);
    // Written a second time because creating the state works on the same work RAM; the saved file
    // then holds these values whatever the creation stored there.
    QvWramWrite16(w, 0x7E0100, location);
    for (uint32_t k = 0; k < 512; k++) QvWramWrite8(w, 0x7F0000 + k, flagByte);
    const std::string path = dir.File("state.qvfs");
    EXPECT_EQ(QvFieldStateSave(s, path.c_str(), nullptr), 1);
    QvFieldStateFree(s);
    QvWramFree(w);
    return path;
  }
};

// The rows settle the order for the flag block: a test capture beats the flag file, the flag file
// beats a capture, and a capture beats a saved state, which still supplies the scene. New game and
// boot then write byte $61 over whichever block won. Scene 433 turns into a power-on only without
// a start position, new game or battle test.
TEST_F(StartFlags, EachInputTakesItsPlaceInTheOrder) {
  const std::vector<StartCase> cases = {
      {.name = "nothing", .wantScene = 1, .wantValid = false, .wantFlag0 = 0, .wantFlag61 = 0},
      {.name = "flag file", .flagFile = true, .wantScene = 1, .wantValid = true, .wantFlag0 = 0x11,
       .wantFlag61 = 0x11},
      {.name = "short flag file", .shortFlagFile = true, .wantScene = 1, .wantValid = false, .wantFlag0 = 0x11,
       .wantFlag61 = 0x11},
      {.name = "test capture over the flag file", .flagFile = true, .testCapture = true, .wantScene = 1,
       .wantValid = true, .wantFlag0 = 0x22, .wantFlag61 = 0x22},
      {.name = "a capture gives way to the flag file", .flagFile = true, .capture = true, .wantScene = 1,
       .wantValid = true, .wantFlag0 = 0x11, .wantFlag61 = 0x11},
      {.name = "capture alone", .capture = true, .wantScene = 1, .wantValid = true, .wantFlag0 = 0x33,
       .wantFlag61 = 0x33},
      {.name = "capture just below the overworld", .capture = true, .captureLocation = 0x1EF, .wantScene = 1,
       .wantValid = true, .wantFlag0 = 0x33, .wantFlag61 = 0x33},
      {.name = "capture on the overworld", .capture = true, .captureLocation = 0x1F0, .wantScene = 1,
       .wantValid = true, .wantFlag0 = 0x33, .wantFlag61 = 0x33, .wantWorld = true},
      {.name = "state gives its location and flags", .state = true, .wantScene = 5, .wantValid = true,
       .wantFlag0 = 0x44, .wantFlag61 = 0x44},
      {.name = "state's flags give way to a capture's", .capture = true, .state = true, .wantScene = 5,
       .wantValid = true, .wantFlag0 = 0x33, .wantFlag61 = 0x33},
      {.name = "new game", .newGame = true, .wantScene = 0, .wantValid = true, .wantFlag0 = 0, .wantFlag61 = 1},
      {.name = "new game keeps a given scene", .scene = 7, .newGame = true, .wantScene = 7, .wantValid = true,
       .wantFlag0 = 0, .wantFlag61 = 1},
      {.name = "new game marks the flag file's block", .flagFile = true, .newGame = true, .wantScene = 0,
       .wantValid = true, .wantFlag0 = 0x11, .wantFlag61 = 1},
      {.name = "scene 433 alone is a power-on", .scene = 433, .wantScene = 0, .wantValid = true, .wantFlag0 = 0,
       .wantFlag61 = 2, .wantBoot = true, .wantBias = -91},
      {.name = "scene 433 with a start position", .scene = 433, .at = true, .wantScene = 433, .wantValid = false,
       .wantFlag0 = 0, .wantFlag61 = 0},
      {.name = "scene 433 with the battle test", .scene = 433, .battleTest = true, .wantScene = 433,
       .wantValid = false, .wantFlag0 = 0, .wantFlag61 = 0},
      {.name = "scene 433 with a new game", .scene = 433, .newGame = true, .wantScene = 433, .wantValid = true,
       .wantFlag0 = 0, .wantFlag61 = 1},
      {.name = "boot over a blank cart", .boot = true, .bootScan = 0, .wantScene = 0, .wantValid = true,
       .wantFlag0 = 0, .wantFlag61 = 0, .wantBoot = true},
      {.name = "boot's scan over the new-game mark", .newGame = true, .boot = true, .wantScene = 0,
       .wantValid = true, .wantFlag0 = 0, .wantFlag61 = 2, .wantBoot = true},
      {.name = "boot keeps a given scene", .scene = 9, .boot = true, .wantScene = 9, .wantValid = true,
       .wantFlag0 = 0, .wantFlag61 = 2, .wantBoot = true},
  };
  const std::string flags = QvTestWriteFile(dir.File("flags.bin"), std::vector<uint8_t>(512, 0x11));
  // One byte short of a full block: its bytes still reach the run, but the flags are not marked
  // valid.
  const std::string shortFlags = QvTestWriteFile(dir.File("short.bin"), std::vector<uint8_t>(511, 0x11));
  // The location word carries more than the scene: $0E05 AND $1FF is 5, the scene the state rows
  // expect.
  const std::string state = StateFile(0x0E05, 0x44);
  for (const StartCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Called by hand for each row, so that the command line of the row before does not carry over.
    SetUp();
    QvRunCommandLine* cl = &run->cl;
    // $EE appears in none of the expected results, so a block that was never cleared or filled is
    // noticed.
    memset(run->startFlags, 0xEE, sizeof run->startFlags);
    run->worldCaptured = c.capture ? 1 : 0;  // a capture clears a stale mark
    if (c.flagFile) cl->flagPath = flags.c_str();
    if (c.shortFlagFile) cl->flagPath = shortFlags.c_str();
    if (c.testCapture) {
      cl->testCapture = static_cast<uint8_t*>(calloc(131072, 1));
      // The image starts at $7E0000, so offset $10000 is $7F0000, the address of the flag block.
      memset(cl->testCapture + 0x10000, 0x22, 512);
    }
    // Declared outside the branch because the command line keeps only the character pointer; the
    // string has to live until QvRunStartFlags has run.
    std::string capture;
    if (c.capture) {
      std::vector<uint8_t> ram = QvTestCaptureRam(c.captureLocation, 0, 0, 0);
      memset(ram.data() + 0x10000, 0x33, 512);
      capture = QvTestWriteFile(dir.File("cap.bin"), QvTestCaptureFile({{"RAM", ram}}));
      cl->wramCapturePath = capture.c_str();
    }
    if (c.state) cl->statePath = state.c_str();
    if (c.scene >= 0) {
      cl->startScene = c.scene;
      cl->sceneGiven = 1;
    }
    cl->newGame = c.newGame;
    cl->boot = c.boot;
    cl->battleTest = c.battleTest;
    if (c.at) cl->startX = cl->startY = 40;
    scanResult = c.bootScan;
    QvStartCaptureHooks hooks{};
    hooks.user = this;
    hooks.bootScan = [](void* user, QvRun*) {
      auto* t = static_cast<StartFlags*>(user);
      t->scans++;
      return t->scanResult;
    };
    QvStartCaptureHooksSet(&hooks);
    QvTestNotes notes;
    QvRunStartFlags(run.get());
    EXPECT_EQ(cl->startScene, c.wantScene);
    EXPECT_EQ(cl->flagsValid, c.wantValid ? 1 : 0);
    // The short file is checked here as well: it is not valid, yet its bytes were read in. In the
    // other invalid rows the block must have been cleared.
    if (c.wantValid || c.shortFlagFile) {
      EXPECT_EQ(run->startFlags[0], c.wantFlag0);
      EXPECT_EQ(run->startFlags[0x61], c.wantFlag61);
    } else {
      EXPECT_EQ(run->startFlags[0], 0);  // cleared first
    }
    EXPECT_EQ(cl->boot, c.wantBoot ? 1 : 0);
    EXPECT_EQ(cl->frameBias, c.wantBias);
    EXPECT_EQ(QvRunFreshStart(), c.wantBias ? 1 : 0);
    EXPECT_EQ(run->worldCaptured, c.wantWorld ? 1 : 0);
    EXPECT_EQ(notes.text, "");
    // Freed before the next row, whose SetUp resets the command line and would lose the pointer.
    free(cl->testCapture);
    cl->testCapture = nullptr;
  }
}

// The saved state decides the scene even against an explicit one. The note appears because 5 and 3
// differ; the table's state rows give no scene and stay silent.
TEST_F(StartFlags, AStateOfAnotherSceneSaysSoAndLoadsItsOwn) {
  const std::string state = StateFile(0x0E05, 0x44);
  run->cl.statePath = state.c_str();
  run->cl.startScene = 3;
  run->cl.sceneGiven = 1;
  QvTestNotes notes;
  QvRunStartFlags(run.get());
  EXPECT_EQ(notes.text, "[loadstate] " + state + " was taken in loc 005 (scene 5), not scene 3 -- loading its own\n");
  EXPECT_EQ(run->cl.startScene, 5);
}

// Without a hook the menus' scan reads the battery-save file.
TEST_F(StartFlags, AHeadlessBootPrintsTheScanOfTheBatterySaveFile) {
  // A slot whose sum does not match counts as no save at all, so the second row prints the same
  // line as a fresh file.
  const struct {
    const char* name;
    bool slot, badSum;
    uint8_t flag;
    const char* line;
  } cases[] = {
      {"a fresh file", false, false, 0, "boot: SRAM scan (C2/8D6A) -> $7F0061=0 (blank cart)\n"},
      {"slot 1 with a bad sum", true, true, 0, "boot: SRAM scan (C2/8D6A) -> $7F0061=0 (blank cart)\n"},
      {"slot 1 saved", true, false, 2, "boot: SRAM scan (C2/8D6A) -> $7F0061=2 (cart holds a save)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> image = QvTestSramImage();
    if (c.slot) QvTestSramSlotPut(&image, 1);
    if (c.badSum) QvTestSramSumBreak(&image, 1);
    QvTestEnv path{"QV_SRAM", QvTestWriteFile(dir.File("boot.srm"), image).c_str()};
    // Reset once the variable names this row's file, so that the image of the row before cannot
    // answer the scan.
    QvSramTestReset();
    QvRunCommandLineReset(&run->cl);
    run->cl.boot = 1;
    run->cl.headless = 1;
    QvTestNotes notes;
    testing::internal::CaptureStdout();
    QvRunStartFlags(run.get());
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, c.line);
    EXPECT_EQ(notes.Count("[run] NOT PORTED"), 0) << notes.text;
    EXPECT_EQ(run->startFlags[0x61], c.flag);
    EXPECT_EQ(run->cl.flagsValid, 1);
  }
  QvSramTestReset();
}

// A world capture whose world does not build keeps its location.
TEST_F(StartFlags, AWorldThatDoesNotBuildKeepsTheLocation) {
  const std::vector<uint8_t> script = QvTestStateFileSeedScript();
  QvWram* w = QvWramCreate();
  // Location $1F3 stands for world 3, counted from $1F0. The hook sees the word's low byte, $F3,
  // at offset $100 of the kept work RAM.
  QvWramWrite16(w, 0x7E0100, 0x1F3);
  run->scene.state = QvFieldStateCreate(w, script.data(), int32_t(script.size()), nullptr);
  ASSERT_NE(run->scene.state, nullptr);
  // The run's field pointer is an alias of the scene's state, so both must still stand after a
  // failed entry and both must be null after a successful one.
  run->field = run->scene.state;
  run->worldCaptured = 1;
  run->worldData = 1;
  run->cl.wramCapturePath = "cap.bin";
  struct Seen {
    int calls = 0;
    int32_t world = -1;
    // What the hook reports back: 0 for a world that did not build, 1 for one that did.
    int result = 0;
  } seen;
  QvStartCaptureHooks hooks{};
  hooks.user = &seen;
  hooks.worldEnter = [](void* user, QvRun* r, int32_t world, const uint8_t* kept, int32_t* x, int32_t* y,
                        int32_t* cx, int32_t* cy) {
    auto* s = static_cast<Seen*>(user);
    s->calls++;
    s->world = world;
    EXPECT_NE(r->scene.state, nullptr);  // the location stands while the world builds
    EXPECT_EQ(kept[0x100], 0xF3);
    *x = 100, *y = 200, *cx = 10, *cy = 20;
    return s->result;
  };
  QvStartCaptureHooksSet(&hooks);
  {
    QvTestNotes notes;
    // The first pass fails. The location, its state and the overworld flag stay as they were;
    // worldData alone is given up.
    QvRunWorldCapture(run.get());
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.world, 3);
    EXPECT_NE(run->scene.state, nullptr);
    EXPECT_EQ(run->field, run->scene.state);
    EXPECT_EQ(run->overworld, 0);
    EXPECT_EQ(run->worldData, 0);
    EXPECT_EQ(notes.text, "");
  }
  // The failed pass cleared this flag, so it is set again before the pass that succeeds. The
  // transition is set too, so that its return to 0 can be seen.
  run->worldData = 1;
  seen.result = 1;
  run->transition = 1;
  // The location's marks must not survive into the world's picture.
  memset(QvFieldMapLoadMarks(), 1, size_t(kQvFieldMapLoadMarks));
  QvRenderTileMark(0x1000, 0x1000, 1);
  QvTestNotes notes;
  QvRunWorldCapture(run.get());
  for (int32_t i = 0; i < kQvFieldMapLoadMarks; i++) ASSERT_EQ(QvFieldMapLoadMarks()[i], 0) << "map mark " << i;
  for (int32_t i = 0; i < kQvVramTileMarkCount; i++) ASSERT_EQ(QvRenderTileMarks()[i], 0) << "tile mark " << i;
  EXPECT_EQ(run->scene.state, nullptr);
  EXPECT_EQ(run->field, nullptr);
  EXPECT_EQ(run->overworld, 1);
  EXPECT_EQ(run->transition, 0);
  EXPECT_EQ(run->brightness, 15);
  EXPECT_EQ(notes.text, "[loadwram] a world capture: world 3 entered at its own (100,200), camera (10,20)\n");
  // The run's state pointer is null by now, which leaves the work RAM as the one thing to free
  // here.
  QvWramFree(w);
}

}  // namespace

namespace {

// Prepares a run with a loaded field state and a start at (40,72) in scene $123, the position the
// lead keeps when no capture, restore or option moves it.
class LeadStart : public ::testing::Test {
 protected:
  QvTestDir dir;
  std::unique_ptr<QvRun> run{new QvRun{}};
  QvWram* w = nullptr;
  void SetUp() override {
    QvRunStartCaptureTestReset();
    QvRunCommandLineReset(&run->cl);
    const std::vector<uint8_t> script = QvTestStateFileSeedScript();
    w = QvWramCreate();
    run->scene.state = QvFieldStateCreate(w, script.data(), int32_t(script.size()), nullptr);
    ASSERT_NE(run->scene.state, nullptr);
    run->scene.startX = 40;
    run->scene.startY = 72;
    run->cl.startScene = 0x123;
    QvStartCaptureHooks hooks{};
    // The location's own set-up is replaced by nothing, which keeps it out of the notes and values
    // compared here.
    hooks.locationSetup = [](void*, QvRun*, int) {};
    QvStartCaptureHooksSet(&hooks);
  }
  void TearDown() override {
    // The scene goes before the work RAM that its state points to.
    QvFieldSceneFree(&run->scene);
    QvWramFree(w);
    QvRunStartCaptureTestReset();
  }
  QvWram* Wram() { return run->scene.state->wram; }
};

TEST_F(LeadStart, TheStartGoesIntoTheWorkRam) {
  // 6 AND 3 is 2, unlike the facing 1 expected below, so the step facing cannot have been copied
  // from the facing.
  QvWramWrite8(Wram(), 0x7E0155, 6);
  QvTestNotes notes;
  QvRunLeadStart(run.get());
  EXPECT_EQ(QvWramRead16(Wram(), 0x7E0100), 0x123);
  // The division drops the remainder: 40 / 16 = 2.5 is stored as 2, and 72 / 16 = 4.5 in the next
  // byte as 4.
  EXPECT_EQ(QvWramRead8(Wram(), 0x7E0102), 2);  // 40 / 16
  EXPECT_EQ(QvWramRead8(Wram(), 0x7E0103), 4);  // 72 / 16
  EXPECT_EQ(QvWramRead8(Wram(), 0x7E0104), 1);
  EXPECT_EQ(run->leadFacing, 1);
  EXPECT_EQ(run->leadStepFacing, 2);  // $0155 AND 3 with a field state
  EXPECT_EQ(QvRunSeeded(), 0);
  EXPECT_EQ(notes.text, "");
}

TEST_F(LeadStart, AStartPositionMovesTheLeadButNotTheWrittenTile) {
  run->cl.startX = 100;
  run->cl.startY = 50;
  QvRunLeadStart(run.get());
  // Still the tile of the scene's own start at 40. Had the given position been used, 100 / 16
  // would have stored 6.
  EXPECT_EQ(QvWramRead8(Wram(), 0x7E0102), 2);
  EXPECT_DOUBLE_EQ(run->leadX, 100);
  EXPECT_DOUBLE_EQ(run->leadY, 50);
}

struct SeedCase {
  const char* name;
  bool write;        // the file exists
  bool ramBlock;     // it holds a RAM block
  // Object positions in sixteenths of a pixel: $0500 is 1280, and 1280 / 16 = 80; $0300 is 768,
  // and 768 / 16 = 48.
  uint16_t x16, y16;
  std::string note;  // with %s for the path
  bool seeded;
  double x, y;
  int32_t facing;
};

// Two zero words mean that the capture holds no position. Its work RAM is adopted all the same and
// the note is written, but the lead stays at the scene's start and the run does not count as
// seeded.
TEST_F(LeadStart, ACaptureSeedsTheLeadFromItsObjectWords) {
  const std::vector<SeedCase> cases = {
      {"placed", true, true, 0x0500, 0x0300, "[loadwram] seeded VM from %s, lead obj3 at (80,48)\n", true, 80, 48, 2},
      {"both words zero", true, true, 0, 0, "[loadwram] seeded VM from %s, lead obj3 at (40,72)\n", false, 40, 72, 1},
      {"unreadable", false, false, 0, 0, "[loadwram] FAILED to read %s\n", false, 40, 72, 1},
      {"no RAM block", true, false, 0, 0, "[loadwram] FAILED to find RAM block in %s\n", false, 40, 72, 1},
  };
  for (const SeedCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A full teardown and set-up for each row, because an adopted capture replaces the contents of
    // the work RAM that the next row starts from.
    TearDown();
    SetUp();
    const std::string path = dir.File(c.name);
    std::vector<uint8_t> ram = QvTestCaptureRam(0x123, 3, c.x16, c.y16);
    // $0E is binary 1110, so AND 3 gives 2, which the placed row expects; the other rows keep the
    // start's facing 1.
    ram[0x1606] = 0x0E;  // the lead's facing, AND 3
    if (c.write) QvTestWriteFile(path, QvTestCaptureFile({{c.ramBlock ? "RAM" : "CPU", ram}}));
    run->cl.wramCapturePath = path.c_str();
    QvTestNotes notes;
    QvRunLeadStart(run.get());
    std::string want = c.note;
    want.replace(want.find("%s"), 2, path);
    // The scene's rebuild from the adopted work RAM speaks after it.
    EXPECT_EQ(notes.text.compare(0, want.size(), want), 0) << notes.text;
    EXPECT_EQ(notes.Count("[loadwram] BG from the WRAM"), c.write && c.ramBlock ? 1 : 0) << notes.text;
    EXPECT_EQ(QvRunSeeded(), c.seeded ? 1 : 0);
    EXPECT_DOUBLE_EQ(run->leadX, c.x);
    EXPECT_DOUBLE_EQ(run->leadY, c.y);
    EXPECT_EQ(run->leadFacing, c.facing);
    if (c.write && c.ramBlock) {
      EXPECT_EQ(QvWramRead8(Wram(), 0x7E1606), 0x0E);  // the capture was adopted
    }
  }
}

// The test capture's animated tiles: when they differ from the load's, the
// field picture is baked again over them; as loaded, it stays.
TEST_F(LeadStart, ATestCaptureWithOtherAnimatedTilesBakesThePictureAgain) {
  struct Seed {
    int calls = 0;
    int changed = 0;
  };
  for (const int changed : {0, 1}) {
    SCOPED_TRACE(changed);
    Seed seed{0, changed};
    QvTileAnimHooks h{};
    h.user = &seed;
    // Takes the place of the step that copies the animated tiles; its answer tells the start
    // whether they differ from the loaded ones.
    h.seed = [](void* u, QvScene*, QvWram*) {
      Seed* k = static_cast<Seed*>(u);
      k->calls++;
      return k->changed;
    };
    QvRenderTileAnimHooksSet(&h);
    QvScene* scene = QvTestSceneMake(QvTestSceneStandard());
    ASSERT_NE(scene, nullptr);
    run->scene.scene = scene;
    run->cl.testCapture = static_cast<uint8_t*>(calloc(131072, 1));
    run->cl.testCapturePath = "test.cap";
    QvTestNotes notes;
    QvRunLeadStart(run.get());
    EXPECT_EQ(seed.calls, 1);
    // No picture was baked beforehand, so a non-null pointer can only come from this start.
    EXPECT_EQ(run->scene.picture != nullptr, changed == 1);
    EXPECT_EQ(run->scene.pictureWidth > 0, changed == 1);
    free(run->scene.picture);
    free(run->scene.pictureAux);
    // Cleared so that the second pass begins without a picture and TearDown does not free these
    // blocks again.
    run->scene.picture = run->scene.pictureAux = nullptr;
    run->scene.pictureWidth = run->scene.pictureHeight = 0;
    // The scene belongs to the test, so it is taken out of the run before it is freed; TearDown
    // would otherwise reach it a second time.
    run->scene.scene = nullptr;
    QvSceneFree(scene);
    free(run->cl.testCapture);
    run->cl.testCapture = nullptr;
  }
  QvRenderTileAnimHooksSet(nullptr);
}

// A start from a captured work RAM builds again what the load built from its
// own: the window frame of the capture's style becomes the dialogue window's
// picture, and the video memory comes from QV_SEED_VRAM; the --loadwram
// capture also takes every loaded map as loaded.
TEST_F(LeadStart, ACaptureRebuildsTheWindowFrameAndSeedsTheVideoMemory) {
  QvTestEnv noPatch("QV_ROM_MEMPATCH", nullptr);
  QvTestRom rom = QvTestRomMake();
  QvTestWindowStyleFill(rom, 5, 3, 6, 9);
  QvTestRomTrust(rom);
  const std::string romPath = QvTestWriteFile(dir.File("r.sfc"), rom);
  const std::vector<uint8_t> vram = QvTestVramBytes(65536, 11);
  const std::string vramPath = QvTestWriteFile(dir.File("vram.bin"), vram);
  for (const bool testCapture : {false, true}) {
    SCOPED_TRACE(testCapture ? "test capture" : "--loadwram");
    TearDown();
    SetUp();
    // These images and marks are process-wide. Without the resets the second pass could find the
    // first one's window frame and video memory and succeed without rebuilding anything.
    QvRomTestReset();
    ASSERT_EQ(QvRomLoad(romPath.c_str()), 1);
    QvTextDrawStateTestReset();
    QvMenuWindowFrameTestReset();
    QvVramImageTestReset();
    QvVramSeedTestReset();
    QvSpriteRendererTestReset();
    QvTestEnv seed("QV_SEED_VRAM", vramPath.c_str());
    std::vector<uint8_t> ram = QvTestCaptureRam(0x123, 3, 0x0500, 0x0300);
    // Only the low digit counts as the style: $15 gives 5, the style filled into the ROM above.
    ram[0x2991] = 0x15;  // window style 5
    const std::string capPath = dir.File("cap.bin");
    // Both passes start from the same RAM, held in memory for the test capture and read from a
    // file for --loadwram, so the rebuilt results can share their checks.
    if (testCapture) {
      run->cl.testCapture = static_cast<uint8_t*>(calloc(131072, 1));
      memcpy(run->cl.testCapture, ram.data(), ram.size());
      run->cl.testCapturePath = "test.cap";
    } else {
      QvTestWriteFile(capPath, QvTestCaptureFile({{"RAM", ram}}));
      run->cl.wramCapturePath = capPath.c_str();
    }
    const std::string tag = testCapture ? "battletest" : "loadwram";
    QvTestNotes notes;
    QvRunLeadStart(run.get());
    EXPECT_EQ(QvRunSeeded(), 1);

    const QvTextDrawState* st = QvTextDrawStateGet();
    const QvWindowFrame* frame = QvMenuWindowFrameGet();
    EXPECT_EQ(frame->style, 5);
    EXPECT_EQ(st->windowPicture, frame->picture);
    EXPECT_EQ(st->windowRows, 80);
    EXPECT_EQ(st->windowMapValid, 1);
    // Row 79 takes the colour as it is: (3, 6, 9) widened.
    const uint8_t* px = frame->picture + 3 * (256 * 79 + 128);
    // Five bits become eight by repeating the top bits at the bottom: 3 gives 24 | 0 = 24, 6 gives
    // 48 | 1 = 49, and 9 gives 72 | 2 = 74. The pointer stands at row 79, column 128 of a picture
    // 256 pixels wide with three bytes each.
    EXPECT_EQ(px[0], (3 << 3) | (3 >> 2));
    EXPECT_EQ(px[1], (6 << 3) | (6 >> 2));
    EXPECT_EQ(px[2], (9 << 3) | (9 >> 2));

    // The seed file covers all 65,536 bytes, so the whole video memory is compared.
    EXPECT_EQ(memcmp(QvVramImageGet()->words, vram.data(), vram.size()), 0);
    EXPECT_EQ(QvRenderTileMarks()[0], 1);
    EXPECT_EQ(notes.Count("[" + tag + "] VRAM seeded from " + vramPath + " (65536 bytes)\n"), 1) << notes.text;
    if (!testCapture) {
      const uint8_t* loaded = QvFieldMapLoadMarks();
      int32_t set = 0;
      // Counts the marks that are exactly 1, so the total matches only if each map is marked.
      for (int32_t k = 0; k < kQvFieldMapLoadMarks; k++) set += loaded[k] == 1;
      EXPECT_EQ(set, kQvFieldMapLoadMarks);
      // The scene is baked again before the video memory is seeded.
      EXPECT_LT(notes.text.find("[loadwram] BG from the WRAM"), notes.text.find("[loadwram] VRAM seeded"));
    }
    // This fixture's TearDown does not free the test capture, and the two paths point to strings
    // that end with this test or this pass.
    free(run->cl.testCapture);
    run->cl.testCapture = nullptr;
    run->cl.testCapturePath = nullptr;
    run->cl.wramCapturePath = nullptr;
  }
  QvMenuWindowFrameTestReset();
  QvTextDrawStateTestReset();
  QvVramSeedTestReset();
  QvVramImageTestReset();
  QvRomTestReset();
  QvRomTestDigestSet(nullptr);
}

TEST_F(LeadStart, ARestoreResetsTheCameraAndGivesBackTheMapsScrollSetUp) {
  // The real scene operations are needed here, since the scroll bytes checked below are worked out
  // from the map's own data.
  QvRenderFieldSceneOpsInstall();
  QvTestSceneDesc d = QvTestSceneStandard();
  d.with_trailer = true;
  d.trailer[0] = 0x30;  // both layers' scroll-rate bits: $1D35 = $1D36 = 6
  run->scene.scene = QvTestSceneMake(d);
  ASSERT_NE(run->scene.scene, nullptr);
  const std::string path = dir.File("restore.qvfs");
  // Four doubles fill the 32 caller bytes of the state file exactly; the first two are the lead's
  // position, which the restore note repeats as (40,72).
  const double caller[4] = {40, 72, 1, 1};
  uint8_t bytes[32];
  memcpy(bytes, caller, sizeof bytes);
  ASSERT_EQ(QvFieldStateSave(run->scene.state, path.c_str(), bytes), 1);
  run->cl.statePath = path.c_str();
  QvTestNotes notes;
  QvRunLeadStart(run.get());
  EXPECT_EQ(QvRunRestored(), 1) << notes.text;
  EXPECT_EQ(notes.Count("[loadstate] restored " + path + ", lead at (40,72)\n"), 1) << notes.text;
  EXPECT_EQ(QvWramRead8(Wram(), 0x7E1D35), 6);
  EXPECT_EQ(QvWramRead8(Wram(), 0x7E1D36), 6);
  // Freed and cleared by the test itself, so that TearDown finds no scene to free.
  QvSceneFree(run->scene.scene);
  run->scene.scene = nullptr;
  QvFieldSceneOpsSet(nullptr);
}

}  // namespace

namespace {

// The file is there and full of $12, yet both ends of the image read $FF. A fresh start therefore
// begins with a blank cart even when QV_SRAM names a saved one.
TEST_F(StartFlags, AFreshStartReadsNoBatterySaveFile) {
  const std::string path = dir.File("qv_sram.srm");
  QvTestWriteFile(path, std::vector<uint8_t>(8192, 0x12));
  QvTestEnv sram("QV_SRAM", path.c_str());
  QvSramTestReset();
  // A given scene equal to the fresh one, with no position, new game or battle test beside it, is
  // what makes the start a fresh one; the frame bias confirms it before the image is read.
  run->cl.sceneGiven = 1;
  run->cl.startScene = kQvRunFreshScene;
  QvRunStartFlags(run.get());
  ASSERT_EQ(run->cl.frameBias, kQvRunFreshFrameBias);
  const uint8_t* image = QvSramGet();
  EXPECT_EQ(image[0], 0xFF);
  EXPECT_EQ(image[8191], 0xFF);
  QvSramTestReset();
}

}  // namespace
