// The field frame's per-frame dumps: the listed frames' work RAM and video
// memory, the work-RAM dump's frame (a number, or the walk's end) with the
// video memory and the battle's effect objects beside it, the object row,
// and the location's canvas at QV_DUMPMAP_AT.
#include "run/frame_dumps.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "field/field_scene.h"
#include "field/field_state.h"
#include "field/wram.h"
#include "render/scene.h"
#include "render/vram_image.h"
#include "run/frame_loop.h"
#include "run/run_record.h"
#include "run/scripted_input.h"
#include "support/temp_files.h"

namespace {

// Drives the frame dumps on a hand-built run record and compares the files and notes they leave
// with expected bytes and text. SetUp links the record to a field state and that to a work RAM,
// then fills the memories with index-based patterns, so misplaced bytes tend to show. A test puts
// its settings into the environment with Set, steps the frame number with Frames or a loop of its
// own, then reads the results back. The dump and scripted-input modules keep state outside the
// fixture, so both are reset before and after each test.
class FrameDumps : public testing::Test {
 public:
  void SetUp() override {
    QvRunFrameDumpsTestReset();
    QvScriptedInputTestReset();
    field->wram = wram.get();
    run->field = field.get();
    for (uint32_t i = 0; i < kQvWramSize; i++) wram->bytes[i] = uint8_t(i * 5 + (i >> 8));
    // Must follow the fill above, which would overwrite it. This word, 0x0102 = 258, is the scene
    // number that the work-RAM dump's note prints.
    QvWramWrite16(wram.get(), 0x7E0100, 0x0102);
    QvVramImage* v = QvVramImageGet();
    for (uint32_t i = 0; i < kQvVramWords; i++) v->words[i] = uint16_t(i * 3 + 1);
    for (int i = 0; i < 2048; i++) run->battle.context.fxLayerMap[i] = uint8_t(i ^ 0x5A);
    for (int i = 0; i < 4096; i++) run->battle.context.fxLayerTiles[i] = uint8_t((i + 2048) ^ 0x5A);
  }
  // Variables are dropped from the back, so a name set twice is undone in reverse order, and the
  // resets run once the settings are gone.
  void TearDown() override {
    while (!env.empty()) env.pop_back();
    QvRunFrameDumpsTestReset();
    QvScriptedInputTestReset();
  }
  // The heap object keeps the setting in force after this call returns; it lasts until TearDown
  // pops it.
  void Set(const char* name, const std::string& value) { env.emplace_back(new QvTestEnv(name, value.c_str())); }
  // Both ends are included: Frames(5, 5) runs one frame. The frame number is assigned here because
  // no frame loop is there to count it.
  void Frames(uint32_t first, uint32_t last) {
    for (uint32_t f = first; f <= last; f++) {
      run->frame = f;
      QvRunFrameDumps(run.get());
    }
  }
  std::vector<uint8_t> WramBytes() const { return std::vector<uint8_t>(wram->bytes, wram->bytes + kQvWramSize); }
  // The expected file form of video memory, low byte first on any host: word 0x100 holds 0x301 and
  // gives 01 03.
  static std::vector<uint8_t> VramBytes() {
    std::vector<uint8_t> b(2 * size_t(kQvVramWords));
    const QvVramImage* v = QvVramImageGet();
    for (uint32_t i = 0; i < kQvVramWords; i++) {
      b[2 * i] = uint8_t(v->words[i]);
      b[2 * i + 1] = uint8_t(v->words[i] >> 8);
    }
    return b;
  }
  static bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

  QvTestDir dir;
  // The fixture owns these three objects; the links made between them in SetUp are plain borrowed
  // pointers.
  std::unique_ptr<QvRun> run{new QvRun{}};
  std::unique_ptr<QvWram> wram{new QvWram{}};
  std::unique_ptr<QvFieldState> field{new QvFieldState{}};
  std::vector<std::unique_ptr<QvTestEnv>> env;
};

TEST(DumpListParse, ReadsSinglesAndRangesUntilSomethingElse) {
  struct Case {
    const char* text;
    std::vector<std::pair<int32_t, int32_t>> want;
  };
  // Blanks are skipped before a number but end the list after one, so "1 ,2" gives just 1. A
  // reversed range such as 4-2 is kept as written, and a dash with no second number gives a single
  // frame.
  const Case cases[] = {
      {"3,7-9", {{3, 3}, {7, 9}}}, {" 12, 4-2", {{12, 12}, {4, 2}}}, {"5-", {{5, 5}}},
      {"1,x,2", {{1, 1}}},         {"1 ,2", {{1, 1}}},              {"", {}},                         {nullptr, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "(null)");
    int32_t ranges[8][2];
    const int32_t n = QvDumpListParse(c.text, ranges, 8);
    std::vector<std::pair<int32_t, int32_t>> got;
    for (int32_t i = 0; i < n; i++) got.emplace_back(ranges[i][0], ranges[i][1]);
    EXPECT_EQ(got, c.want);
  }
  // The limit counts ranges, not integers: with room for two, the 3 and 4 are dropped and the
  // result is 2.
  int32_t two[2][2];
  EXPECT_EQ(QvDumpListParse("1,2,3,4", two, 2), 2);
}

TEST_F(FrameDumps, TheListedFramesGetTheirWorkRamAndVideoMemory) {
  const std::string prefix = dir.File("d");
  Set("QV_DUMPLIST", prefix);
  Set("QV_DUMPLIST_AT", "3,7-9");
  EXPECT_EQ(QvRunFrameDumpsAsked(), 1);
  Frames(0, 11);
  for (int f = 0; f <= 11; f++) {
    SCOPED_TRACE(f);
    // Frames 4 to 6 and 10 to 11 check the gap between the two entries and the stretch past the
    // last one.
    const bool listed = f == 3 || (f >= 7 && f <= 9);
    const std::string base = prefix + "_f" + std::to_string(f);
    ASSERT_EQ(Exists(base + ".wram"), listed);
    ASSERT_EQ(Exists(base + ".vram"), listed);
  }
  // Frame 8 lies inside the range 7-9, so it is not named in the list itself. Nothing writes to
  // memory between frames, so the fixture's present contents are still the expected ones.
  EXPECT_EQ(QvTestReadFile(prefix + "_f8.wram"), WramBytes());
  EXPECT_EQ(QvTestReadFile(prefix + "_f8.vram"), VramBytes());
}

TEST_F(FrameDumps, TheWorkRamDumpsFrameWritesItsFilesAndSaysSo) {
  const std::string wramPath = dir.File("w.bin"), vramPath = dir.File("v.bin");
  Set("QV_DUMPWRAM", wramPath);
  Set("QV_DUMPVRAM", vramPath);
  Set("QV_DUMPWRAM_AT", "5");
  QvTestNotes notes;
  Frames(0, 4);
  EXPECT_FALSE(Exists(wramPath));
  EXPECT_FALSE(Exists(vramPath));
  Frames(5, 5);
  EXPECT_EQ(notes.text, "[dumpwram@f5 scene 258] wrote\n");
  EXPECT_EQ(QvTestReadFile(wramPath), WramBytes());
  EXPECT_EQ(QvTestReadFile(vramPath), VramBytes());
  const std::vector<uint8_t> fx = QvTestReadFile(wramPath + ".fxobj");
  // The map's 2048 bytes come first and the tiles' 4096 follow, 6144 in all with no header.
  std::vector<uint8_t> want(std::begin(run->battle.context.fxLayerMap), std::end(run->battle.context.fxLayerMap));
  want.insert(want.end(), std::begin(run->battle.context.fxLayerTiles), std::end(run->battle.context.fxLayerTiles));
  EXPECT_EQ(fx, want);
  Frames(6, 9);
  EXPECT_EQ(notes.Count("[dumpwram@"), 1);
  // Without a field state nothing is dumped.
  run->field = nullptr;
  run->frame = 5;
  QvRunFrameDumps(run.get());
  EXPECT_EQ(notes.Count("[dumpwram@"), 1);
}

// "end": due at the first frame the walk's end is known, once.
TEST_F(FrameDumps, TheWalksEndIsTheWorkRamDumpsFrameOnce) {
  // Three kinds of answer: -1 with nothing set, the frame number itself, and -2 for "end". A reset
  // precedes each new value so that an earlier reading can't answer for it.
  EXPECT_EQ(QvDebugWramDumpAt(4), -1);
  QvRunFrameDumpsTestReset();
  Set("QV_DUMPWRAM_AT", "12");
  EXPECT_EQ(QvDebugWramDumpAt(4), 12);
  QvRunFrameDumpsTestReset();
  Set("QV_DUMPWRAM_AT", "end");
  const std::string wramPath = dir.File("w.bin");
  Set("QV_DUMPWRAM", wramPath);
  EXPECT_EQ(QvDebugWramDumpAt(4), -2);
  // A walk of one held frame and a wait that is met at once.
  FILE* out = tmpfile();
  QvScriptedInputHooks hooks{};
  hooks.out = out;
  QvScriptedInputHooksSet(&hooks);
  run->cl.walkScript = "H80:1,W0=0";
  QvFrameLoop loop{};
  QvTestNotes notes;
  // Scripted input runs before the dumps, so a walk that ends in this frame is already known when
  // they look; the other way round, the dump could come a frame late.
  for (uint32_t f = 0; f <= 5; f++) {
    run->frame = f;
    QvRunScriptedInput(run.get(), &loop);
    QvRunFrameDumps(run.get());
  }
  fclose(out);
  const int32_t end = QvRunWalkEndFrame();
  ASSERT_GE(end, 1);
  // An end no later than 4 leaves at least frame 5 after it, so the exact text below also proves
  // that no second dump follows.
  ASSERT_LE(end, 4);
  EXPECT_EQ(notes.text, "[dumpwram@f" + std::to_string(end) + " scene 258] wrote\n");
  // The setting still reads as "end" after the dump, so this value alone doesn't tell whether the
  // dump has been made.
  EXPECT_EQ(QvDebugWramDumpAt(7), -2);
}

TEST_F(FrameDumps, TheObjectRowShowsEachTableAndTheAllocation) {
  QvWram* w = wram.get();
  // Clears the fixture's pattern, so a read from a wrong address shows zeros unless it hits
  // another planted value.
  for (uint32_t a = 0; a < 0x2000; a++) QvWramWrite8(w, 0x7E0000 + a, 0);
  // Object 3: each table's bytes at base + 6 (16-bit ones as $HHLL).
  const struct {
    uint32_t base;
    uint16_t value;
  } kWide[] = {{0x0F80, 0x0F81}, {0x1100, 0x1101}, {0x1180, 0x1181}, {0x1200, 0x1201}, {0x1280, 0x1281},
               {0x1380, 0x1381}, {0x1400, 0x1401}, {0x1480, 0x1481}, {0x1500, 0x1501}, {0x1580, 0x1581},
               {0x0C00, 0x0C01}, {0x1000, 0x1001}, {0x1080, 0x1081}};
  // Entries are two bytes apart, so object 3 sits at 3 * 2 = 6: table 0F80 is read at 0F86. Each
  // value resembles its table's address, which exposes swapped columns.
  for (const auto& t : kWide) QvWramWrite16(w, 0x7E0000 + t.base + 6, t.value);
  // The byte tables use the same two-byte spacing. Each value is the high byte of its base, except
  // that 1C00 takes C0 because 1C already marks 1C80.
  const struct {
    uint32_t base;
    uint8_t value;
  } kNarrow[] = {{0x1300, 0x13}, {0x0D00, 0x0D}, {0x1C80, 0x1C}, {0x1A81, 0x1A}, {0x1B01, 0x1B}, {0x1C00, 0xC0}};
  for (const auto& t : kNarrow) QvWramWrite8(w, 0x7E0000 + t.base + 6, t.value);
  QvWramWrite16(w, 0x7E0071, 0xBEEF);
  for (uint32_t i = 0; i < 32; i++) QvWramWrite8(w, 0x7E0920 + i, uint8_t(i));
  for (uint32_t i = 0; i < 8; i++) QvWramWrite8(w, 0x7E0B80 + i, uint8_t(0xA0 + i));
  const std::string tables =
      "[objrow 3] 0F80=0F81 1100=1101 1180=1181 1200=1201 1280=1281 1300=13 1380=1381 1400=1401 1480=1481 "
      "1500=1501 1580=1581 0D00=0D 0C00=0C01 1C80=1C 1A81=1A 1B01=1B 1000=1001 1080=1081 1C00=C0\n"
      "[alloc] $71=BEEF 0920=000102030405060708090A0B0C0D0E0F 0930=101112131415161718191A1B1C1D1E1F "
      "0B80=A0A1A2A3A4A5A6A7\n";
  QvTestNotes notes;
  // A frame of -1 leaves out the "[objrow@f2] " prefix that the dump made during a frame carries.
  QvDebugObjRowDump(field.get(), 3, -1);
  EXPECT_EQ(notes.text, tables);
  notes.text.clear();
  Set("QV_DUMPOBJROW", "3");
  Set("QV_DUMPOBJROW_AT", "2");
  Frames(0, 3);
  EXPECT_EQ(notes.text, "[objrow@f2] " + tables);
}

// Start-up dumps the row with whatever field state the location left: none,
// or one without a work RAM, reads as zeros instead of faulting.
TEST_F(FrameDumps, TheObjectRowWithoutAWorkRamReadsZeros) {
  const std::string zeros =
      "[objrow 5] 0F80=0000 1100=0000 1180=0000 1200=0000 1280=0000 1300=00 1380=0000 1400=0000 1480=0000 "
      "1500=0000 1580=0000 0D00=00 0C00=0000 1C80=00 1A81=00 1B01=00 1000=0000 1080=0000 1C00=00\n"
      "[alloc] $71=0000 0920=00000000000000000000000000000000 0930=00000000000000000000000000000000 "
      "0B80=0000000000000000\n";
  QvTestNotes notes;
  QvDebugObjRowDump(nullptr, 5, -1);
  EXPECT_EQ(notes.text, zeros);
  notes.text.clear();
  QvFieldState bare{};
  QvDebugObjRowDump(&bare, 5, 7);
  EXPECT_EQ(notes.text, "[objrow@f7] " + zeros);
}

TEST_F(FrameDumps, TheMapDumpWritesTheCanvasOnItsFrame) {
  char cwd[PATH_MAX];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(mkdir(dir.File("build").c_str(), 0755), 0);
  // The dump writes to a path relative to the working directory, so the whole process moves into
  // the test's directory and must move back at the end.
  ASSERT_EQ(chdir(dir.path.c_str()), 0);
  uint8_t picture[2 * 1 * 3] = {1, 2, 3, 4, 5, 6};
  uint8_t priority[2] = {7, 8};
  run->scene.picture = picture;
  run->scene.pictureAux = priority;
  run->scene.pictureWidth = 2;
  run->scene.pictureHeight = 1;
  // One L1 cell inside the printed rectangle (23, 5)-(27, 11); no L2 map.
  std::unique_ptr<QvScene> scene(new QvScene{});
  std::vector<uint16_t> l1(32 * 16, 0);
  // Row 7, column 24 of a map 32 cells wide: index 248. Printing starts at column 23, so the value
  // appears second in its row.
  l1[7 * 32 + 24] = 0x1AB;
  scene->map[0] = l1.data();
  scene->layerSize[0].width = 32;
  scene->layerSize[0].height = 16;
  run->scene.scene = scene.get();
  Set("QV_DUMPMAP_AT", "4");
  QvTestNotes notes;
  for (uint32_t f = 0; f <= 4; f++) {
    run->frame = f;
    QvRunMapDumpAt(run.get());
    if (f < 4) {
      EXPECT_FALSE(Exists("build/livebase.raw"));
      EXPECT_EQ(notes.text, "");
    }
  }
  // Width and height as 32-bit numbers, low byte first, then three bytes for each pixel, then one
  // priority byte for each: 8 + 6 + 2 = 16 bytes.
  EXPECT_EQ(QvTestReadFile("build/livebase.raw"), (std::vector<uint8_t>{2, 0, 0, 0, 1, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8}));
  std::string want = "[tiles] L1 (23..27, 5..11):\n";
  char row[64];
  for (int y = 5; y <= 11; y++) {
    snprintf(row, sizeof row, "  y=%2d: 000 %s 000 000 000\n", y, y == 7 ? "1AB" : "000");
    want += row;
  }
  want += "[tiles] L2:\n";
  for (int y = 5; y <= 11; y++) {
    // A layer without a map prints dashes, which keeps it distinct from a layer whose cells are
    // 000.
    snprintf(row, sizeof row, "  y=%2d: --- --- --- --- ---\n", y);
    want += row;
  }
  EXPECT_EQ(notes.text, want);
  // The record outlives this test body, so its pointers to the local scene and arrays are cleared
  // before those go away.
  run->scene.scene = nullptr;
  run->scene.picture = nullptr;
  run->scene.pictureAux = nullptr;
  EXPECT_EQ(chdir(cwd), 0);
}

}  // namespace
