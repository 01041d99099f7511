// Start-up run in the test's own process: what the run record holds when the
// frame loop takes over, the container records and their size checks, and
// the steps reached through the start hooks.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "field/field_scene_ops.h"
#include "field/field_state.h"
#include "field/wram.h"
#include "host/options.h"
#include "render/sheet_pictures.h"
#include "run/run_flags.h"
#include "run/run_main.h"
#include "run/run_record.h"
#include "run/start_hooks.h"
#include "support/start_up_data.h"
#include "support/synthetic_sheet.h"
#include "support/table_pack_writer.h"
#include "support/temp_files.h"

namespace {

// What the frame loop found at hand-over.
struct HandOver {
  // The one member with an initialiser. The others hold nothing usable until FrameLoopRecord has
  // run, so a test whose run stops before the frame loop may read calls and nothing else.
  int calls = 0;
  int32_t running, transition, brightness, menuState, stopFrame, scene;
  uint32_t frame, idleSeed;
  int interactive, paced;
  int32_t newGame;
  bool buffers;
  double leadX, leadY;
  uint16_t layerBase;  // $1D7C of the field's work RAM, set by the post-load fill
  uint8_t spriteSlot;  // $0B88 of the program's work RAM, $80 once the slots are freed
};

// Stands in for the frame loop. It copies values out of the run record, because a later reset may
// change them, and returns at once, so no frame is run. user is the HandOver that Build puts into
// hooks.user.
int FrameLoopRecord(void* user, QvRun* run) {
  HandOver* h = static_cast<HandOver*>(user);
  h->calls++;
  h->running = run->running;
  h->transition = run->transition;
  h->brightness = run->brightness;
  h->menuState = run->menu.state;
  h->stopFrame = run->stopFrame;
  h->scene = run->scene.location;
  h->frame = run->frame;
  h->idleSeed = run->idleSeed;
  h->leadX = run->leadX;
  h->leadY = run->leadY;
  h->interactive = QvHostInteractive();
  h->paced = QvRunPaced();
  h->newGame = run->newGame;
  // This reads the field's own work RAM, while the next line reads the program's. Without a field
  // the value is 0, which cannot pass for the expected 0x6000.
  h->layerBase = run->field ? uint16_t(QvWramRead16(run->field->wram, 0x7E1D7C)) : 0;
  h->spriteSlot = uint8_t(QvWramRead8(QvWramGet(), 0x7E0B88));
  // The null test comes first because the two index reads depend on it. Index 171031 + 1000 is the
  // far one, so the picture buffer must hold at least 172032 bytes, zero at both ends.
  h->buffers = run->frameRgb && run->frameRgb[0] == 0 && run->frameRgb[172031] == 0 && run->workMap[0] &&
               run->workMap[1] && run->menuSavedPicture && run->menuWork && run->secondPicture;
  return 0;
}

// Static storage, so the pointer FontPatch hands out stays valid for the whole run.
uint8_t g_patch[256];
const uint8_t* FontPatch(void*) { return g_patch; }

// The 0x5A filler keeps a record's content from looking empty. first sets a leading count byte
// where the record has one, and the guard lets n be 0.
std::vector<uint8_t> Sized(size_t n, uint8_t first = 0) {
  std::vector<uint8_t> v(n, 0x5A);
  if (n) v[0] = first;
  return v;
}

// A picture record: width, height, then w x h cells of cell bytes, short by cut.
std::vector<uint8_t> Picture(uint8_t w, uint8_t h, size_t cell, size_t cut) {
  // Picture(3, 2, 3, 1) gives 2 + 18 - 1 = 19 bytes under a header that calls for 20. cut must not
  // exceed the cell bytes, or the two header writes below would run past the end.
  std::vector<uint8_t> v(2 + size_t(w) * h * cell - cut, 0x33);
  v[0] = w;
  v[1] = h;
  return v;
}

// A sheet whose frame 1 is a 2 x 1 box of colour 1 and 2.
std::vector<uint8_t> Sheet() {
  QvTestSheetBuilder b(0);
  b.Colour(1, 10, 20, 30).Colour(2, 40, 50, 60);
  int32_t t = b.Tile({"12"});
  // Frame 0 is added first and left without cells. That makes the next one frame 1, and gives the
  // party test a frame that exists but draws nothing.
  b.Frame();
  int32_t f = b.Frame();
  b.Cell(f, 0, t);
  return b.Bytes();
}

// Each test starts from a fresh container and registered hooks. Tests add records to the container
// or change the hooks, then call Main, which runs the real start-up up to FrameLoopRecord; results
// are read from hand or from QvRunGet. A test that calls Main more than once resets the run in
// between.
class StartUp : public ::testing::Test {
 protected:
  QvTestDir dir;
  QvTestEnv video{"SDL_VIDEODRIVER", "dummy"};
  QvTestEnv nopace{"QV_NOPACE", nullptr};
  HandOver hand;
  // Value-initialised, so a hook slot that no test fills stays null.
  QvStartHooks hooks{};
  QvTestContainer container;

  void SetUp() override { Build(QvTestStartData{}); }
  // A test may call this again with other start data. That replaces the container, so records
  // added to the old one are gone and must be added after the call. Scene operations are cleared
  // here because start-up keeps those it finds in place.
  void Build(const QvTestStartData& d) {
    QvRunMainTestReset();
    QvFieldSceneOpsSet(nullptr);
    container = QvTestFieldLocationContainer(d.loc);
    QvTestRomExcerptsAdd(container, QvTestFieldLocationRom(d.loc));
    QvTestTablePackAddTo(container, QvTestTablePackMake());
    hooks.user = &hand;
    hooks.frameLoop = FrameLoopRecord;
    QvStartHooksSet(&hooks);
  }
  // hooks.user points into this fixture, so the hooks are withdrawn before the fixture is
  // destroyed.
  void TearDown() override {
    QvStartHooksSet(nullptr);
    QvRunMainTestReset();
  }

  // Writes the container out anew on each call, so records added since SetUp or since the last run
  // are in the file that start-up opens. args follow the program name and the --assets pair.
  int Main(std::vector<std::string> args) {
    std::string path = QvTestWriteFile(dir.File("assets.dat"), QvTestContainerBytes(container));
    std::vector<std::string> texts = {"orrindale", "--assets", path};
    texts.insert(texts.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // Pointers are taken only once texts is complete, since a growing vector could move its
    // strings. The closing null follows the usual argv form and is not part of the count passed
    // on.
    for (std::string& t : texts) argv.push_back(t.data());
    argv.push_back(nullptr);
    return QvRunMain(int(texts.size()), argv.data());
  }
};

TEST_F(StartUp, FrameLoopFindsTheFirstValues) {
  QvTestNotes notes;
  ASSERT_EQ(Main({"--scene", "33"}), 0);
  ASSERT_EQ(hand.calls, 1);
  EXPECT_EQ(hand.running, 1);
  EXPECT_EQ(hand.transition, 0);
  EXPECT_EQ(hand.brightness, 15);
  EXPECT_EQ(hand.menuState, 0);
  EXPECT_EQ(hand.stopFrame, 1);
  EXPECT_EQ(hand.scene, 33);
  EXPECT_EQ(hand.frame, 0u);
  EXPECT_EQ(hand.idleSeed, 0x2C9E3D1Bu);
  EXPECT_TRUE(hand.buffers);
  // The dummy driver: no window; not headless and no QV_NOPACE: paced.
  EXPECT_EQ(hand.interactive, 0);
  EXPECT_EQ(hand.paced, 1);
  // The frame loop's slot is filled: its stand-in says nothing.
  EXPECT_EQ(notes.text.find("the frame loop"), std::string::npos) << notes.text;
}

// The start location gets the game's post-load pass before the first frame:
// its tile maps filled into video memory and the sprite slots freed.
TEST_F(StartUp, TheStartLocationGetsItsPostLoadPass) {
  // The program's work RAM outlives a single run. Clearing the byte first means that 0x80
  // afterwards must come from this start-up and not from an earlier test.
  QvWramWrite8(QvWramGet(), 0x7E0B88, 0);
  ASSERT_EQ(Main({"--scene", "33"}), 0);
  ASSERT_EQ(hand.calls, 1);
  EXPECT_EQ(hand.layerBase, 0x6000);
  EXPECT_EQ(hand.spriteSlot, 0x80);
}

TEST_F(StartUp, HeadlessOrNoPaceRunIsNotPaced) {
  {
    // The setting lasts only for this inner block, so in the second run below pacing is off
    // because of --menutest alone.
    QvTestEnv on{"QV_NOPACE", ""};
    ASSERT_EQ(Main({"--scene", "33"}), 0);
    EXPECT_EQ(hand.paced, 0);
  }
  QvRunMainTestReset();
  std::string cap = QvTestWriteFile(dir.File("cap.wram"), std::vector<uint8_t>(131072, 0));
  ASSERT_EQ(Main({"--scene", "33", "--menutest", cap}), 0);
  EXPECT_EQ(hand.paced, 0);
  EXPECT_EQ(hand.stopFrame, 600);
  // hand is not cleared between runs, so its count covers both.
  EXPECT_EQ(hand.calls, 2);
}

// A count of 0 or below leaves the mode's limit, 600 for --menutest and 3000 for --battletest,
// while --frames 5 replaces 3000 with 5.
TEST_F(StartUp, TestModeWithoutAPositiveFrameCountKeepsItsOwnLimit) {
  std::string cap = QvTestWriteFile(dir.File("cap.wram"), std::vector<uint8_t>(131072, 0));
  struct {
    const char* mode;
    const char* frames;
    int32_t limit;
  } cases[] = {{"--menutest", "-3", 600}, {"--battletest", "-1", 3000}, {"--menutest", "0", 600}, {"--battletest", "5", 5}};
  for (const auto& k : cases) {
    SCOPED_TRACE(std::string(k.mode) + " " + k.frames);
    QvRunMainTestReset();
    QvTestEnv autoAdv{"TB_AUTOADV", "1"};
    Main({"--scene", "33", k.mode, cap, "--frames", k.frames});
    EXPECT_EQ(hand.stopFrame, k.limit);
  }
}

TEST_F(StartUp, NewGameReachesTheRunRecord) {
  ASSERT_EQ(Main({"--scene", "33", "--newgame"}), 0);
  EXPECT_EQ(hand.newGame, 1);
  // The second run shows that the flag comes from the command line each time and does not survive
  // a reset.
  QvRunMainTestReset();
  ASSERT_EQ(Main({"--scene", "33"}), 0);
  EXPECT_EQ(hand.newGame, 0);
}

// Only the first character of the seed counts, so "10" acts like "1" and gives transition 2. The
// same "1" without --loadwram leaves transition at 0.
TEST_F(StartUp, LoadFadeSeedNeedsACapturePathAndALeadingOne) {
  struct {
    const char* seed;
    bool capture;
    int32_t transition;
  } cases[] = {{"1", true, 2}, {"10", true, 2}, {"0", true, 0}, {"1", false, 0}, {"", true, 0}};
  std::string cap = QvTestWriteFile(dir.File("w.sav"), std::vector<uint8_t>(16, 0));
  for (const auto& k : cases) {
    SCOPED_TRACE(std::string(k.seed) + (k.capture ? " capture" : ""));
    QvRunMainTestReset();
    QvTestEnv seed{"QV_SEED_LOADFADE", k.seed};
    std::vector<std::string> args = {"--scene", "33"};
    if (k.capture) args.insert(args.end(), {"--loadwram", cap});
    ASSERT_EQ(Main(args), 0);
    EXPECT_EQ(hand.transition, k.transition);
  }
}

TEST_F(StartUp, ContainerRecordsAreKeptOnlyWhenTheirSizePasses) {
  // Picture 5 alone is one byte short. Its neighbours on both sides must still be kept, so one bad
  // record may not end the loading of the rest.
  for (uint32_t k = 0; k < 8; k++) QvTestContainerAdd(container, 22, k, Picture(3, 2, 3, k == 5 ? 1 : 0));
  QvTestContainerAdd(container, 14, 0, Sized(4116));
  // The leading byte is the frame count, followed by 768 bytes for each frame: 1 + 2 x 768 = 1537.
  QvTestContainerAdd(container, 19, 0, Sized(768 * 2 + 1, 2));
  QvTestContainerAdd(container, 23, 0, Picture(2, 2, 4, 0));
  QvTestContainerAdd(container, 23, 1, Picture(2, 2, 4, 1));
  QvTestContainerAdd(container, 25, 0, Sized(3));
  QvTestContainerAdd(container, 26, 0, Sized(8));
  std::vector<uint8_t> font(4096);
  // Each byte is the low byte of its own offset, so a shifted or overlong patch shows up at the
  // edges checked below.
  for (size_t i = 0; i < font.size(); i++) font[i] = uint8_t(i);
  QvTestContainerAdd(container, 24, 0, font);
  memset(g_patch, 0xAB, sizeof g_patch);
  hooks.menuFontPatch = FontPatch;
  // Build registered the hooks before menuFontPatch was filled, so they are set again ahead of
  // Main.
  QvStartHooksSet(&hooks);
  ASSERT_EQ(Main({"--scene", "33"}), 0);
  const QvRun* run = QvRunGet();
  EXPECT_NE(run->textFont, nullptr);
  EXPECT_EQ(run->textFontSize, 4116u);
  ASSERT_NE(run->windowFrames, nullptr);
  EXPECT_EQ(run->windowFrameCount, 2);
  for (int k = 0; k < 8; k++) EXPECT_EQ(run->namingPictures[k] != nullptr, k != 5) << k;
  EXPECT_NE(run->cellPictures[0], nullptr);
  EXPECT_EQ(run->cellPictures[1], nullptr);
  EXPECT_EQ(run->namingRecordA, nullptr);
  EXPECT_NE(run->namingRecordB, nullptr);
  ASSERT_NE(run->menuFont, nullptr);
  // The 256 patch bytes cover offsets 768 to 1023. Just outside, the font's own values remain:
  // 0xFF at 767 and 0x00 at 1024, neither of which equals 0xAB.
  EXPECT_EQ(run->menuFont[767], uint8_t(767));
  EXPECT_EQ(run->menuFont[768], 0xAB);
  EXPECT_EQ(run->menuFont[1023], 0xAB);
  EXPECT_EQ(run->menuFont[1024], uint8_t(1024));
}

// The counterpart of the sizes accepted above. Record 25 goes the other way: 3 bytes were refused
// there and 4 are kept here, so its limit is pinned from both sides too.
TEST_F(StartUp, RecordsOneByteShortAreLeftOut) {
  QvTestContainerAdd(container, 14, 0, Sized(4115));
  QvTestContainerAdd(container, 19, 0, Sized(768 * 2, 2));
  QvTestContainerAdd(container, 24, 0, Sized(4095));
  QvTestContainerAdd(container, 26, 0, Sized(7));
  QvTestContainerAdd(container, 25, 0, Sized(4));
  ASSERT_EQ(Main({"--scene", "33"}), 0);
  const QvRun* run = QvRunGet();
  EXPECT_EQ(run->textFont, nullptr);
  EXPECT_EQ(run->textFontSize, 0u);
  EXPECT_EQ(run->windowFrames, nullptr);
  EXPECT_EQ(run->menuFont, nullptr);
  EXPECT_EQ(run->namingRecordB, nullptr);
  EXPECT_NE(run->namingRecordA, nullptr);
}

TEST_F(StartUp, PartyMembersGetTheirSheetPictureOnlyWithAUsableAnimationRecord) {
  const std::vector<uint8_t> sheet = Sheet();
  // Member 0: frame 1 (byte 3); 1: first byte 0; 2: 4 bytes; 3: no sheet;
  // 4: frame 0, which draws nothing; 5: frame 9, which the sheet lacks.
  struct {
    uint32_t member;
    bool withSheet;
    std::vector<uint8_t> anim;
    // kept covers sheet and animation together: a failure of either drops both. picture is
    // separate, because members 4 and 5 keep their records although no picture can be made from
    // the frame they name.
    bool kept;
    bool picture;
  } cases[] = {{0, true, {1, 0, 0, 1, 0}, true, true},   {1, true, {0, 0, 0, 1, 0}, false, false},
               {2, true, {1, 0, 0, 1}, false, false},    {3, false, {1, 0, 0, 1, 0}, false, false},
               {4, true, {1, 0, 0, 0, 0}, true, false},  {5, true, {1, 0, 0, 9, 0}, true, false}};
  for (const auto& k : cases) {
    if (k.withSheet) QvTestContainerAdd(container, 15, k.member, sheet);
    QvTestContainerAdd(container, 13, k.member, k.anim);
  }
  ASSERT_EQ(Main({"--scene", "33"}), 0);
  const QvRun* run = QvRunGet();
  for (const auto& k : cases) {
    SCOPED_TRACE(k.member);
    EXPECT_EQ(run->partySheet[k.member] != nullptr, k.kept);
    EXPECT_EQ(run->partyAnim[k.member] != nullptr, k.kept);
    EXPECT_EQ(run->partyPicture[k.member] != nullptr, k.picture);
  }
  const QvSheetPicture* p = run->partyPicture[0];
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(p->width, 2);
  ASSERT_EQ(p->height, 1);
  // Four bytes a cell: red, green, blue, then the colour number. The size checks above come first
  // because the compare reads 2 x 1 x 4 = 8 bytes.
  const uint8_t want[8] = {10, 20, 30, 1, 40, 50, 60, 2};
  EXPECT_EQ(memcmp(p->cells, want, 8), 0);
}

TEST_F(StartUp, WorldTestAndGoToExitPlaceTheLead) {
  QvTestStartData d;
  std::array<uint8_t, 16> skipped{}, taken{};
  const uint8_t skippedBytes[9] = {100, 0, 200, 0, 10, 0, 20, 0, 0};    // flag byte 0
  // Positions and sizes are 16-bit words, low byte first, so 0x28, 1 is 0x0128 = 296. The flag is
  // byte 8.
  const uint8_t takenBytes[9] = {0x28, 1, 60, 0, 16, 0, 9, 0, 0x80};    // (296, 60) 16 x 9
  memcpy(skipped.data(), skippedBytes, 9);
  memcpy(taken.data(), takenBytes, 9);
  // The exit with the clear flag stands first, so taking simply the first entry would give the
  // wrong place.
  d.loc.exits = {skipped, taken};
  Build(d);
  struct {
    std::vector<std::string> args;
    // The lead goes to the middle of the exit, halves rounded down: 296 + 16 / 2 = 304 and 60 + 9
    // / 2 = 64. With both switches given, the exit wins over the world test's place.
    double x, y;
  } cases[] = {{{"--worldtest"}, 176, 216}, {{"--gotoexit"}, 296 + 8, 60 + 4}, {{"--worldtest", "--gotoexit"}, 304, 64}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.args[0] + " " + std::to_string(k.args.size()));
    QvRunMainTestReset();
    std::vector<std::string> args = {"--scene", "33"};
    args.insert(args.end(), k.args.begin(), k.args.end());
    ASSERT_EQ(Main(args), 0);
    EXPECT_EQ(hand.leadX, k.x);
    EXPECT_EQ(hand.leadY, k.y);
  }
}

QvScene* NoScene(void*, const QvAssetContainer*, int32_t, int32_t) { return nullptr; }
uint8_t* NoPicture(void*, const QvAssetContainer*, int32_t, int32_t*, int32_t*, uint8_t**) { return nullptr; }

TEST_F(StartUp, StartSceneThatDoesNotLoadFailsWithThree) {
  // Scene operations in place before start-up are kept; these make no picture.
  QvFieldSceneOps ops{};
  ops.build = NoScene;
  ops.pictureBuild = NoPicture;
  // This has to follow SetUp, whose Build clears the scene operations. ops is local to the test,
  // so it is withdrawn again before the checks.
  QvFieldSceneOpsSet(&ops);
  testing::internal::CaptureStdout();
  int code = Main({"--scene", "33"});
  std::string out = testing::internal::GetCapturedStdout();
  QvFieldSceneOpsSet(nullptr);
  EXPECT_EQ(code, 3);
  EXPECT_EQ(out, "FAIL: render scene 33\n");
  EXPECT_EQ(hand.calls, 0);
}

TEST_F(StartUp, RunsAgainInTheSameProcess) {
  std::string second;
  for (int k = 0; k < 3; k++) {
    QvRunMainTestReset();
    QvTestNotes notes;
    // The limits 2, 3 and 4 differ from one another and from the default of 1, so a value left
    // from an earlier run would be noticed.
    ASSERT_EQ(Main({"--scene", "33", "--frames", std::to_string(k + 2)}), 0);
    EXPECT_EQ(hand.stopFrame, k + 2);
    // Start-up's own notes are said again after each reset (the first run
    // also says the notes of the families that stay quiet after it).
    EXPECT_NE(notes.Count("[run] NOT PORTED: "), 0) << notes.text;
    if (k == 1) second = notes.text;
    if (k == 2) {
      EXPECT_EQ(notes.text, second);
    }
  }
  EXPECT_EQ(hand.calls, 3);
}

}  // namespace
