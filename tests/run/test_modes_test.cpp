// The start-up test modes on made-up starts: the sprite test's member lines
// with and without art and bounds, the description test's text and counts,
// the self-checks and the battle render test with and without their
// routines, the sprite probe's line and file, the location dump's file and
// region list, and the dump of the program's writable image.
#include "run/test_modes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/le.h"
#include "battle/battle_context.h"
#include "battle_draw/self_checks.h"
#include "data/asset_container.h"
#include "data/rom_image.h"
#include "field/field_state.h"
#include "field/wram.h"
#include "render/sheet_pictures.h"
#include "run/menu_test.h"
#include "run/run_record.h"
#include "support/container_writer.h"
#include "support/party_fixture.h"
#include "support/synthetic_sheet.h"
#include "support/temp_files.h"

namespace {

// Gives each test a fresh QvRun and clears the module-wide state of the test modes and the menu
// test both before and after, so that a service set by one test can't reach the next. The run is
// value-initialised; a test fills in just the fields its mode reads.
class TestModes : public testing::Test {
 protected:
  void SetUp() override {
    QvTestModesTestReset();
    QvRunMenuTestTestReset();
    run.reset(new QvRun{});
  }
  void TearDown() override {
    // The run holds plain pointers, so pictures that a test puts into partyPicture are freed here.
    // The loop also passes the entries that a test left null.
    for (QvSheetPicture*& p : run->partyPicture) QvSheetPictureFree(p);
    QvAssetClose(&run->container);
    QvTestModesTestReset();
    QvRunMenuTestTestReset();
    // The service struct handed over by the sprite test is a local of the test body and is gone by
    // now, so its registration is withdrawn.
    QvMenuTestServicesSet(nullptr);
  }
  // Opens a container holding the given records.
  void Open(const QvTestContainer& c) {
    // A failing ASSERT in this helper only leaves Open itself; the calling test goes on, then with
    // a container that is not open.
    const std::string path = QvTestWriteFile(dir.File("assets.dat"), QvTestContainerBytes(c));
    ASSERT_TRUE(QvAssetOpen(&run->container, path.c_str()));
  }
  QvTestDir dir;
  std::unique_ptr<QvRun> run;
};

// Returns what the mode printed and hands its result back through code, as one call has to deliver
// both. Googletest allows one stdout capture at a time, so a mode run through here must not be
// wrapped in another capture.
std::string Captured(int (*mode)(QvRun*), QvRun* run, int* code) {
  testing::internal::CaptureStdout();
  *code = mode(run);
  return testing::internal::GetCapturedStdout();
}

// ---- Sprite test ----

TEST_F(TestModes, SpriteTestWithoutArtPrintsSevenNoArtLinesWithTheFrameByte) {
  // Names of three and four letters show the padding: the expected lines fill a name up to five
  // places and add one space, so "Dov" is followed by three spaces and "Ayla" by two.
  const char* names[] = {"Ayla", "Bron", "Cass", "Dov", "Esk", "Fenn", "Gil"};
  for (int m = 0; m < 7; m++) QvFieldPartyNameSet(m, names[m]);
  // Member 2 has an animation record (frame byte 9) but no picture.
  static const uint8_t anim[5] = {1, 1, 0, 9, 0};
  // The run keeps a bare pointer and a size, hence the static array. The frame is read from byte 3
  // of the record; members without a record print -1.
  run->partyAnim[2] = anim;
  run->partyAnimSize[2] = 5;
  int code = -1;
  std::string out = Captured(QvRunSpriteTest, run.get(), &code);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(out,
            "sprtest: char=0 Ayla  spr=0 frame=-1 NO ART\n"
            "sprtest: char=1 Bron  spr=1 frame=-1 NO ART\n"
            "sprtest: char=2 Cass  spr=2 frame=9 NO ART\n"
            "sprtest: char=3 Dov   spr=3 frame=-1 NO ART\n"
            "sprtest: char=4 Esk   spr=4 frame=-1 NO ART\n"
            "sprtest: char=5 Fenn  spr=5 frame=-1 NO ART\n"
            "sprtest: char=6 Gil   spr=6 frame=-1 NO ART\n");
}

// A 16 x 16 block picture for member m from a synthetic sheet.
QvSheetPicture* BlockPicture() {
  // The values -8 and -16 are the same offsets that FakeBounds uses for the left and top edge of
  // its box.
  std::vector<uint8_t> sheet = QvTestSheetBlocks({{{200, 10, 10}}}, 4, -8, -16);
  int32_t x = 0, y = 0;
  // The sheet's bytes go away on return, so the picture must not refer to them. The caller owns
  // the result; the test stores it in partyPicture, where TearDown frees it. The position written
  // to x and y is not needed.
  return QvRenderSheetCrop(sheet.data(), sheet.size(), 0, &x, &y);
}

// The menus' bounds: a 16 x 16 box standing on (x, y), for member 3 only.
int FakeBounds(void*, const QvMenuContext*, int32_t member, int32_t x, int32_t y, int32_t* l, int32_t* r,
               int32_t* t, int32_t* b) {
  // Returning 0 with the outputs untouched means that there are no bounds, which is what member 4
  // gets. The edges are inclusive: x 56 and y 168 give 48..63 and 152..167, and the tech place
  // (28, 56) gives 20..35 and 40..55, 16 pixels each way.
  if (member != 3) return 0;
  *l = x - 8;
  *r = x + 7;
  *t = y - 16;
  *b = y - 1;
  return 1;
}

TEST_F(TestModes, SpriteTestGivesTheBlobAndTheBoundsAtTheFormSlotsAndTheTechPlace) {
  QvFieldPartyNameSet(3, "Dov");
  run->partyPicture[3] = BlockPicture();
  ASSERT_NE(run->partyPicture[3], nullptr);
  run->partyPicture[4] = BlockPicture();  // no bounds from the menus: left out
  QvMenuTestServices s{};
  s.spriteBounds = FakeBounds;
  QvMenuTestServicesSet(&s);
  int code = -1;
  std::string out = Captured(QvRunSpriteTest, run.get(), &code);
  EXPECT_EQ(code, 0);
  // Slots at x 56, 104, 152 with the feet at 168; the tech place (28, 56).
  EXPECT_NE(out.find("sprtest: char=3 Dov   spr=3 frame=-1 blob=16x16 form0=48..63,152..167 "
                     "form1=96..111,152..167 form2=144..159,152..167 tech0=20..35,40..55\n"),
            std::string::npos)
      << out;
  // The newline right after the blob size is part of the check: a picture without bounds still
  // gets its line, but no form or tech places.
  EXPECT_NE(out.find("spr=4 frame=-1 blob=16x16\n"), std::string::npos) << out;
}

// ---- Description test ----

struct DescCase {
  std::vector<uint8_t> bytes;
  std::string text;
};

TEST(DescTestText, ShowsHighBytesAsHexStopsAtZeroAndAt155Characters) {
  // The long cases need round brackets: with braces, vector<uint8_t>{40, 0x90} would be two bytes
  // and string{155, 'x'} two characters. In the empty case data() may be null, so the routine has
  // to cope with a null pointer and size 0.
  const DescCase cases[] = {
      {{'P', 'o', 't', 'i', 'o', 'n'}, "Potion"},
      {{'H', 0x8A, 'P', 0xFF}, "H{8A}P{FF}"},
      {{'A', 0, 'B'}, "A"},
      {{}, ""},
      // 39 tokens of four: the 39th starts at 152, below 155.
      {std::vector<uint8_t>(40, 0x90), std::string()},
      // ASCII stops at 155 characters.
      {std::vector<uint8_t>(200, 'x'), std::string(155, 'x')},
  };
  std::string hex;
  // 39 tokens make 156 characters, one more than 155. The limit is thus tested before a token is
  // begun, and a token that was begun is written in full; the 40th would start at 156 and is
  // dropped.
  for (int k = 0; k < 39; k++) hex += "{90}";
  for (const DescCase& c : cases) {
    // The buffer must hold more than 155 characters and the closing zero: a token of four that
    // starts at 154 would end at 158.
    char out[kQvDescTextMax + 1];
    const int32_t n = QvDescTestText(c.bytes.data(), int32_t(c.bytes.size()), out);
    // A size of 40 singles out the case whose text was left empty in the table. Another case with
    // 40 bytes would be compared with the hex string too.
    const std::string want = c.bytes.size() == 40 ? hex : c.text;
    EXPECT_EQ(std::string(out), want);
    EXPECT_EQ(n, int32_t(want.size()));
  }
}

// Copies the text without a closing zero, so the caller must go by the returned length. The two
// ids with a text are the first and the last of the printed list, which checks both ends; 0 stands
// for no description.
int32_t FakeDesc(void*, const uint8_t*, int32_t, int32_t id, uint8_t* out, int32_t capacity) {
  EXPECT_EQ(capacity, 40);
  if (id == 0xBD) {
    memcpy(out, "Heals\x81", 6);
    return 6;
  }
  if (id == 0x74) {
    memcpy(out, "Last", 4);
    return 4;
  }
  return 0;
}
// Both numbers differ from the counts of shown and empty items, so the summary line can only have
// them from this routine.
void FakeStats(void*, int32_t* rows, int32_t* nonEmpty) {
  *rows = 256;
  *nonEmpty = 87;
}

TEST_F(TestModes, DescTestPrintsEveryItemInOrderAndTheCounts) {
  QvTestModeServices s{};
  s.itemDesc = FakeDesc;
  s.itemDescStats = FakeStats;
  QvTestModeServicesSet(&s);
  int code = -1;
  std::string out = Captured(QvRunDescTest, run.get(), &code);
  EXPECT_EQ(code, 0);
  // The order is a fixed list and not sorted by id: CD is followed by 95, and 74 comes last. The
  // summary's 2 shown and 9 empty add up to the eleven lines.
  EXPECT_EQ(out,
            "desctest: BD -> \"Heals{81}\"\n"
            "desctest: C6 -> \"\"\n"
            "desctest: C7 -> \"\"\n"
            "desctest: C8 -> \"\"\n"
            "desctest: CD -> \"\"\n"
            "desctest: 95 -> \"\"\n"
            "desctest: 96 -> \"\"\n"
            "desctest: 98 -> \"\"\n"
            "desctest: B6 -> \"\"\n"
            "desctest: D6 -> \"\"\n"
            "desctest: 74 -> \"Last\"\n"
            "desctest: 2 shown, 9 empty; table 256 entries, 87 non-empty (CC/2EB1)\n");
}

// A description routine that claims more than its room.
int32_t LongDesc(void*, const uint8_t*, int32_t, int32_t, uint8_t* out, int32_t capacity) {
  // Fills exactly the room it was given and then claims 5000 bytes. The caller has to cut the
  // length down to its capacity, which leaves 40 letters between the quotes.
  memset(out, 'z', size_t(capacity));
  return 5000;
}

TEST_F(TestModes, DescTestNeverReadsPastTheDescriptionsRoom) {
  QvTestModeServices s{};
  s.itemDesc = LongDesc;
  s.itemDescStats = FakeStats;
  QvTestModeServicesSet(&s);
  int code = -1;
  std::string out = Captured(QvRunDescTest, run.get(), &code);
  EXPECT_EQ(code, 0);
  EXPECT_NE(out.find("desctest: BD -> \"" + std::string(40, 'z') + "\"\n"), std::string::npos) << out;
  EXPECT_NE(out.find("desctest: 11 shown, 0 empty;"), std::string::npos);
}

TEST_F(TestModes, DescTestWithoutItsSlotsReadsThePacksDescriptions) {
  QvTestPartyTables tables;
  QvTestItemDescSet(0xBD, "Restores 50 HP");
  QvTestItemDescSet(0x74, "A blade");
  // 0x20 is not one of the eleven listed ids. It raises the table's non-empty count to 3, while
  // the number shown stays at 2.
  QvTestItemDescSet(0x20, "Not shown");
  QvTestNotes notes;
  int code = -1;
  std::string out = Captured(QvRunDescTest, run.get(), &code);
  EXPECT_EQ(code, 0);
  // If no newline was printed, find gives npos, npos + 1 wraps to 0 and the empty string fails the
  // comparison.
  EXPECT_EQ(out.substr(0, out.find('\n') + 1), "desctest: BD -> \"Restores 50 HP\"\n");
  EXPECT_NE(out.find("desctest: 74 -> \"A blade\"\n"), std::string::npos);
  EXPECT_NE(out.find("desctest: 2 shown, 9 empty; table 242 entries, 3 non-empty (CC/2EB1)\n"), std::string::npos)
      << out;
  EXPECT_EQ(notes.Count("NOT PORTED"), 0);
}

// ---- Self-checks ----

TEST_F(TestModes, SelfChecksAreTheBattlesUnlessATestSetsItsOwn) {
  {
    // No ROM to be found: the enemy check skips, the animation check fails.
    QvRomTestReset();
    QvBattleSelfChecksTestReset();
    setenv("QV_ROM", "no-such-dump.sfc", 1);
    // The two checks take no run and so don't fit Captured; the capture is done by hand around
    // both.
    testing::internal::CaptureStdout();
    EXPECT_EQ(QvRunAnimengCheck(), 1);
    // 77 reports a skipped check and stays distinct from 1, the failure of the check above.
    EXPECT_EQ(QvRunEnemyStageCheck(), 77);
    const std::string out = testing::internal::GetCapturedStdout();
    // Just EXPECTs stand between setenv and here, so a failed check still reaches this line and
    // the made-up ROM name does not leak into later tests.
    unsetenv("QV_ROM");
    QvBattleSelfChecksTestReset();
    EXPECT_NE(out.find("animengcheck-ysoltbow: "), std::string::npos) << out;
    EXPECT_NE(out.find("enemystagecheck: NO ROM (set QV_ROM) -> SKIP\n"), std::string::npos) << out;
  }
  QvTestModeServices s{};
  // The battle's own checks gave 1 and 77 above; 0 and 7 therefore prove that the replacements
  // were called.
  s.animengCheck = [](void*) { return 0; };
  s.enemyStageCheck = [](void*) { return 7; };
  QvTestModeServicesSet(&s);
  EXPECT_EQ(QvRunAnimengCheck(), 0);
  EXPECT_EQ(QvRunEnemyStageCheck(), 7);
}

// ---- Battle render test ----

struct SetActCase {
  // Only the two low bits choose the seat: 6 gives seat 2 and -1 gives seat 3.
  int32_t value;
  // The seat's byte at $A6D9 before the call. With 0xFF the seat is new to the turn and the count
  // goes from 4 to 5; with 0x00 or 0x02 it stays at 4. In each case the byte ends up as the seat's
  // own number.
  uint8_t turnBefore;
  uint8_t seat;
  uint8_t countAfter;  // $A6DE, 4 before
};

TEST(BattleRenderSetActive, MakesTheSeatActiveAndCountsASeatNewToTheTurn) {
  const SetActCase cases[] = {{0, 0x00, 0, 4}, {1, 0xFF, 1, 5}, {6, 0x02, 2, 4}, {-1, 0xFF, 3, 5}};
  for (const SetActCase& c : cases) {
    // The filler 0x55 is none of the values expected from the call, so a byte that was not written
    // shows up.
    std::vector<uint8_t> cap(131072, 0x55);
    cap[0xA6DE] = 4;
    cap[0xA6D9 + c.seat] = c.turnBefore;
    QvBattleRenderSetActive(cap.data(), c.value);
    EXPECT_EQ(cap[0x95D5], c.seat);
    EXPECT_EQ(cap[0x95DC + c.seat], 0);
    EXPECT_EQ(cap[0xA6D9 + c.seat], c.seat);
    EXPECT_EQ(cap[0xA6DE], c.countAfter);
    EXPECT_EQ(cap[0x9609], 0);
    EXPECT_EQ(cap[0xA6DD], c.seat);
    // The other seats' bytes stay.
    EXPECT_EQ(cap[0x95DC + ((c.seat + 1) & 3)], 0x55);
  }
}

TEST_F(TestModes, BattleRenderTestFailsWith2OnAMissingOrShortCapture) {
  // One byte short of 128KB. A short file must fail just as a missing one does, with the same text
  // and code 2.
  const std::string shortPath = QvTestWriteFile(dir.File("short.wram"), std::vector<uint8_t>(131071, 0));
  const std::string missing = dir.File("none.wram");
  for (const std::string& path : {shortPath, missing}) {
    QvTestModesTestReset();
    QvTestEnv env("QV_BATTLE_RENDERWRAM", path.c_str());
    int code = -1;
    std::string out = Captured(QvRunBattleRenderTest, run.get(), &code);
    EXPECT_EQ(code, 2);
    EXPECT_EQ(out, "renderwram: FAIL (cannot read 128KB wram '" + path + "')\n");
  }
}

struct RenderSeen {
  int calls = 0;
  int hud = 0;
  uint8_t act = 0;
};
// The service callbacks below capture nothing, so they leave what they saw in this global. The
// test clears it before the run that counts.
RenderSeen g_seen;

TEST_F(TestModes, BattleRenderTestHandsTheSetUpCaptureToTheRenderer) {
  std::vector<uint8_t> cap(131072, 0);
  // 0xFF makes seat 2 new to the turn, so the count at $A6DE rises from 0 in the file to the 1
  // that the renderer checks.
  cap[0xA6D9 + 2] = 0xFF;
  const std::string path = QvTestWriteFile(dir.File("b.wram"), cap);
  QvTestEnv env("QV_BATTLE_RENDERWRAM", path.c_str());
  QvTestEnv act("QV_BATTLE_RENDER_SETACT", "2");
  {
    // Not built: one note, code 1.
    QvTestNotes notes;
    int code = -1;
    Captured(QvRunBattleRenderTest, run.get(), &code);
    EXPECT_EQ(code, 1);
    EXPECT_EQ(notes.Count("[run] NOT PORTED: the battle render test (QV_BATTLE_RENDERWRAM) does not run\n"), 1);
  }
  g_seen = RenderSeen{};
  QvTestModeServices s{};
  s.hudRedraw = [](void*, uint8_t* c) {
    g_seen.hud++;
    EXPECT_EQ(c[0x95D5], 2);  // after the seat was made active
  };
  s.battleRender = [](void*, QvRun*, uint8_t* c, QvBattleContext* ctx) {
    g_seen.calls++;
    g_seen.act = c[0x95D5];
    EXPECT_EQ(c[0xA6DE], 1);
    // The context is the capture's, at the picture's battle frame.
    EXPECT_EQ(ctx->wram->bytes, c);
    EXPECT_EQ(ctx->frame, 400);
    return 0;
  };
  QvTestModeServicesSet(&s);
  int code = -1;
  Captured(QvRunBattleRenderTest, run.get(), &code);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(g_seen.calls, 1);
  EXPECT_EQ(g_seen.hud, 1);
  EXPECT_EQ(g_seen.act, 2);
}

// ---- Sprite probe ----

struct ProbeCase {
  const char* value;
  const char* line;
  bool drawn;
};

TEST_F(TestModes, SpriteProbeReportsTheRecordAndWritesPaletteThenCanvas) {
  std::vector<uint8_t> sheet = QvTestSheetBlocks({{{10, 20, 30}}}, 4, 0, 0);
  QvTestContainer c;
  QvTestContainerAdd(c, kQvTestKindSpriteSheet, 3, sheet);
  Open(c);
  const std::string size = std::to_string(sheet.size());
  const ProbeCase cases[] = {
      {"3,0", "ok=1", true},
      {"3,5", "ok=0", false},   // no such frame
      {"9,0", "ok=-1", false},  // no such sheet
  };
  for (const ProbeCase& pc : cases) {
    QvTestModesTestReset();
    QvTestEnv env("QV_SPRITEPROBE", pc.value);
    const std::string out = dir.File("probe.raw");
    testing::internal::CaptureStdout();
    // The mode returns 0 even when the sheet or the frame does not exist; the outcome is told by
    // ok= in the printed line.
    EXPECT_EQ(QvRunSpriteProbe(run.get(), out.c_str()), 0);
    const std::string line = testing::internal::GetCapturedStdout();
    int sheetNo = 0, frame = 0;
    sscanf(pc.value, "%d,%d", &sheetNo, &frame);
    // The blob size belongs to the sheet: a missing frame of sheet 3 still shows the sheet's full
    // size, while a missing sheet shows 0.
    const std::string blob = sheetNo == 3 ? size : "0";
    EXPECT_EQ(line, "sprite " + std::to_string(sheetNo) + " frame " + std::to_string(frame) + ": blob=" + blob +
                        " " + pc.line + "\n");
    std::vector<uint8_t> file = QvTestReadFile(out);
    // The file has its full length even when nothing was drawn: 48 palette bytes at three per
    // colour, then the canvas.
    ASSERT_EQ(file.size(), 48u + 73984u);
    int drawn = 0;
    // The block is drawn in colour 1, so its 16 x 16 pixels give 256 hits. Counting starts at 48
    // to keep palette bytes that happen to be 1 out of the sum.
    for (size_t k = 48; k < file.size(); k++) drawn += file[k] == 1;
    EXPECT_EQ(drawn, pc.drawn ? 256 : 0) << pc.value;
    if (pc.drawn) {
      EXPECT_EQ(file[3], 10);  // colour 1
      EXPECT_EQ(file[4], 20);
      EXPECT_EQ(file[5], 30);
    }
  }
}

// ---- Location dump ----

TEST_F(TestModes, MapDumpWritesSizePictureAndForegroundPlane) {
  const int32_t w = 4, h = 2;
  // The test owns both buffers: it frees them and clears the scene's pointers itself, since
  // TearDown does not look at the scene.
  uint8_t* picture = static_cast<uint8_t*>(malloc(size_t(w * h * 3)));
  for (int k = 0; k < w * h * 3; k++) picture[k] = uint8_t(k);
  uint8_t* fg = static_cast<uint8_t*>(malloc(size_t(w * h)));
  memset(fg, 0xAB, size_t(w * h));
  run->scene.picture = picture;
  run->scene.pictureAux = fg;
  run->scene.pictureWidth = w;
  run->scene.pictureHeight = h;
  const std::string path = dir.File("map.bin");
  QvTestEnv env("QV_DUMPMAP", path.c_str());
  int code = -1;
  std::string out = Captured(QvRunDumpProbe, run.get(), &code);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(out, "dumped 4x2 map\n");
  std::vector<uint8_t> file = QvTestReadFile(path);
  // Two 32-bit numbers take 8 bytes, the picture 4 * 2 * 3 = 24 and the plane 4 * 2 = 8, so the
  // plane fills bytes 32 to 39.
  ASSERT_EQ(file.size(), 8u + 24u + 8u);
  EXPECT_EQ(QvLe32(file.data()), 4u);
  EXPECT_EQ(QvLe32(file.data() + 4), 2u);
  EXPECT_EQ(0, memcmp(file.data() + 8, picture, 24));
  EXPECT_EQ(file[32], 0xAB);
  EXPECT_EQ(file[39], 0xAB);

  // Without a foreground plane the file ends after the picture.
  free(fg);
  run->scene.pictureAux = nullptr;
  Captured(QvRunDumpProbe, run.get(), &code);
  // The same path is written again, so the shorter length also shows that the old 40-byte file was
  // replaced.
  EXPECT_EQ(QvTestReadFile(path).size(), 8u + 24u);
  free(picture);
  run->scene.picture = nullptr;
}

// The return value counts complete regions and may exceed the room given, so a caller that walks
// the array must also stop at its own maximum.
TEST(DumpMapCopyParse, TakesCompleteRegionsOfSevenHexNumbers) {
  int32_t r[4][7] = {};
  // The second region lacks a number; the third uses mixed separators, and
  // 'x' is one of them.
  EXPECT_EQ(QvDumpMapCopyParse("1,2,3,4,5,6,F;7 8 9 A B C;10:1f/20-2a,0x30 3", r, 4), 2);
  const int32_t first[7] = {1, 2, 3, 4, 5, 6, 15};
  // "0x30" reads as 0 and 30, which brings this region to seven numbers. It lands in r[1] because
  // the incomplete region before it takes up no row.
  const int32_t third[7] = {0x10, 0x1F, 0x20, 0x2A, 0, 0x30, 3};
  EXPECT_EQ(0, memcmp(r[0], first, sizeof first));
  EXPECT_EQ(0, memcmp(r[1], third, sizeof third));
  EXPECT_EQ(QvDumpMapCopyParse("", r, 4), 0);
  EXPECT_EQ(QvDumpMapCopyParse(nullptr, r, 4), 0);
  // More regions than room: counted, not stored past max.
  EXPECT_EQ(QvDumpMapCopyParse("1 2 3 4 5 6 7;1 2 3 4 5 6 7;1 2 3 4 5 6 7", r, 1), 3);
}

// ---- Host image dump ----

// Writable static data with a pattern the dump must carry.
uint8_t g_marker[32] = {0x51, 0x76, 0x44, 0x75, 0x6D, 0x70, 0x4D, 0x61, 0x72, 0x6B, 0xE1, 0x07,
                        0x33, 0x99, 0x10, 0xFE, 0x42, 0x42, 0x17, 0x71, 0x05, 0x50, 0xC3, 0x3C};

TEST(HostDump, WritesEveryWritableRegionWithItsOffsetSizeAndBytes) {
  QvTestDir dir;
  // The array lists 24 bytes and the rest start as zero, so the search below succeeds only if this
  // late write is in the dump.
  g_marker[31] = 0x5A;  // changed at run time: the dump holds memory, not the file
  const std::string path = dir.File("host.bin");
  const int32_t count = QvDebugHostDump(path.c_str());
  ASSERT_GT(count, 0);
  std::vector<uint8_t> file = QvTestReadFile(path);
  size_t at = 0;
  int32_t records = 0;
  bool found = false;
  // Walks the records: four bytes of offset, four of size, then the region's bytes. The size is
  // checked against the file before anything behind it is read.
  while (at + 8 <= file.size()) {
    const uint32_t size = QvLe32(file.data() + at + 4);
    ASSERT_LE(at + 8 + size, file.size());
    const uint8_t* bytes = file.data() + at + 8;
    // Written as a sum because size - sizeof g_marker would wrap around for a region smaller than
    // the marker.
    for (size_t k = 0; !found && k + sizeof g_marker <= size; k++)
      found = memcmp(bytes + k, g_marker, sizeof g_marker) == 0;
    at += 8 + size;
    records++;
  }
  // Ending exactly at the file's end rules out a cut-off record, which the loop condition alone
  // would pass over.
  EXPECT_EQ(at, file.size());
  EXPECT_EQ(records, count);
  EXPECT_TRUE(found);
}

TEST(HostDump, APathInAMissingFolderWritesNothingAndGives0) {
  QvTestDir dir;
  const std::string path = dir.File("no/such/folder/host.bin");
  EXPECT_EQ(QvDebugHostDump(path.c_str()), 0);
  EXPECT_EQ(QvDebugHostDump(nullptr), 0);
  EXPECT_TRUE(QvTestReadFile(path).empty());
}

}  // namespace
