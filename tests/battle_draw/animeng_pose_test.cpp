/*
 * Checks how battle poses turn tile words and cell offsets into pixels of a 256 x 224 RGB frame,
 * plus the lookups beside that: stance cell, crit code, byte flip, idle ladder and HUD window
 * entries. The pose tests fill a made-up table pack, a made-up ROM or both, install them for a
 * scope, then draw or gather and compare with values worked out by hand. The sources are ranked,
 * and not in one order: a cell pose is looked up in the pack's records first, while the stance
 * cell and Brux's sheet prefer the ROM.
 */
#include "battle_draw/animeng_pose.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "battle_draw/hud_band.h"
#include "battle_draw/object_blits.h"
#include "field/wram.h"
#include "render/render_plot.h"
#include "support/battle_rom_fixture.h"
#include "support/enemy_sprite_rom.h"
#include "support/lz_writer.h"

namespace {

// Bits 10-14 carry i and the low bits 3 * i, so the sixteen entries all differ and a wrong palette
// index shows as a wrong colour. Entry 5 is 0x1400 | 15 = 0x140F.
uint16_t Colour(int32_t i) { return uint16_t(0x0400 * (i & 31) | 3 * i); }

// Character 0's ROM: pose records at 0x280000, sheet at 0x290000, pose table
// at bank $24 offset 0x6000 with a stride of 0x40.
constexpr int32_t kFrames = 0x280000, kSheet = 0x290000;

// Fills pack record r: the id in byte 0, x and y offsets for cells 0-3 as signed bytes 1-8, byte 9
// left alone, then sixteen little-endian tile words in bytes 10-41. Cell k is built from words 2k,
// 2k + 1, 2k + 8 and 2k + 9.
void PutRecord(QvTestPackTable* t, int32_t r, uint8_t id, const std::array<int8_t, 8>& off,
               const std::array<uint16_t, 16>& words) {
  uint8_t* rec = t->data.data() + kQvAnimengRecordBytes * r;
  rec[0] = id;
  for (int32_t k = 0; k < 8; k++) rec[1 + k] = uint8_t(off[size_t(k)]);
  for (int32_t i = 0; i < 16; i++) {
    rec[10 + 2 * i] = uint8_t(words[size_t(i)]);
    rec[11 + 2 * i] = uint8_t(words[size_t(i)] >> 8);
  }
}

// A sheet entry is a little-endian tile number followed by the tile's 32 bytes. Tiles are matched
// by that number and not by position, so entry 0 may hold tile 9. The vector must have at least 32
// bytes.
void PutSheet(QvTestPackTable* t, int32_t e, uint16_t tile, const std::vector<uint8_t>& bytes) {
  uint8_t* entry = t->data.data() + kQvAnimengSheetBytes * e;
  entry[0] = uint8_t(tile);
  entry[1] = uint8_t(tile >> 8);
  memcpy(entry + 2, bytes.data(), 32);
}

struct AnimengPose : ::testing::Test {
  QvTestRom rom = QvTestRomMake();
  std::vector<uint8_t> frame = std::vector<uint8_t>(256 * 224 * 3, 0);
  uint16_t pal[16];

  void SetUp() override {
    for (int32_t i = 0; i < 16; i++) pal[i] = Colour(i);
    QvRenderPlotReset();
    *QvBattleDrawStateGet() = {0, -1};
    // Addresses from 0xC00000 up become ROM offsets by subtracting 0xC00000, so 0xE80000 is
    // kFrames and 0xE90000 is kSheet.
    QvTestBattleRomPc(rom, 0, {0xE80000, 0xE90000, 0x6000, 0x6100, 0x7000});
    QvBattleAnimengTestReset();
  }
  void TearDown() override { QvBattleAnimengTestReset(); }

  // ROM pose record p of character 0.
  void RomPose(int32_t p, const std::array<uint16_t, 16>& words, const std::array<int8_t, 8>& off) {
    // ROM records are 40 bytes with the words first and the offsets last, the reverse of a pack
    // record, and carry no id: the pose number is the index. Pose 5 starts at 0x2800C8 and its
    // offsets at 0x2800E8.
    for (int32_t i = 0; i < 16; i++) QvTestRomPut16(rom, kFrames + 40 * p + 2 * i, words[size_t(i)]);
    for (int32_t k = 0; k < 8; k++) QvTestRomPut8(rom, kFrames + 40 * p + 32 + k, uint8_t(off[size_t(k)]));
  }
  void RomTile(int32_t t, int32_t ci, bool column0 = false) {
    QvTestRomPutBlock(rom, kSheet + 32 * t, QvTestSpriteTile(ci, column0));
  }
  std::array<uint8_t, 3> At(int32_t x, int32_t y) const {
    const size_t i = size_t(3 * (256 * y + x));
    return {frame[i], frame[i + 1], frame[i + 2]};
  }
  // Index 0 is transparent, so Ci(0) stands for the black of the cleared frame and is what
  // untouched pixels are compared with.
  std::array<uint8_t, 3> Ci(int32_t ci) const {
    uint8_t c[3];
    QvBattleRgbOf(ci ? pal[ci] : 0, c);
    return {c[0], c[1], c[2]};
  }
  bool Blank() const {
    for (uint8_t b : frame)
      if (b) return false;
    return true;
  }
};

// Tavin's engine pose $40: cell k's top-left tile word is 2k, its sheet
// tile colour k + 1; every cell stands on the foot but cell 3, 16 to the
// right, so cells 2, 1 and 0 cover each other and cell 0 shows.
TEST_F(AnimengPose, CellsAreDrawnThreeToZeroWithTheEngineRecordBeforeTheRom) {
  QvTestSpritePack pack([](QvTestTablePack& p) {
    // The record goes in row 2 although its id is 0x40, so it is found only if the lookup compares
    // id bytes. The 16 is the seventh offset, cell 3's x.
    PutRecord(QvTestPackTableFind(p, "qvAnimengE3Tavin"), 2, 0x40, {0, 0, 0, 0, 0, 0, 16, 0},
              {1, 0, 2, 0, 3, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    QvTestPackTable* sheet = QvTestPackTableFind(p, "qvAnimengSheetTavin");
    for (int32_t k = 0; k < 3; k++) PutSheet(sheet, k, uint16_t(k + 1), QvTestSpriteTile(k + 1));
  });
  ASSERT_TRUE(pack.Loaded());
  // The ROM's own pose $40 would show colour 9 elsewhere; its tile 4 serves
  // the engine record, whose sheet lacks it.
  RomPose(0x40, {7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {40, 40, 0, 0, 0, 0, 0, 0});
  RomTile(7, 9);
  RomTile(4, 4);
  QvTestBattleRomInstall image(rom);
  EXPECT_EQ(QvBattleAnimengPoseDraw(frame.data(), 0, 0x40, 100, 100, pal), 1);
  EXPECT_EQ(At(100, 100), Ci(1));  // cell 0 over cells 1 and 2
  EXPECT_EQ(At(107, 107), Ci(1));
  EXPECT_EQ(At(108, 100), Ci(0));  // its empty right half
  EXPECT_EQ(At(116, 100), Ci(4));  // cell 3 from the ROM's tile 4
  EXPECT_EQ(At(140, 140), Ci(0));  // nothing of the ROM's record
}

// The offsets -8, -16 put cell 0 at (50 - 8, 60 - 16) = (42, 44). Only the tile's left column is
// expected to be lit, so after mirroring it lands on x = 42 + 7 = 49.
TEST_F(AnimengPose, BitFourteenMirrorsATileAndAPoseOnlyInTheRomComesFromIt) {
  RomPose(5, {0x4000 | 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {-8, -16, 0, 0, 0, 0, 0, 0});
  RomTile(6, 3, true);
  QvTestBattleRomInstall image(rom);
  EXPECT_EQ(QvBattleAnimengPoseDraw(frame.data(), 0, 5, 50, 60, pal), 1);
  EXPECT_EQ(At(42 + 7, 44), Ci(3));  // the left column moved to the right
  EXPECT_EQ(At(42, 44), Ci(0));
}

// Tile words come from pose 5 and cell offsets from pose 8, so the tile lands at (10 + 30, 10 +
// 20) = (40, 30) and not at pose 5's own (10, 10).
TEST_F(AnimengPose, TheSecondPoseGivesTheOffsetsAndAMissingPoseDrawsNothing) {
  RomPose(5, {6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0});
  RomPose(8, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {30, 20, 0, 0, 0, 0, 0, 0});
  RomTile(6, 5);
  QvTestBattleRomInstall image(rom);
  EXPECT_EQ(QvBattleAnimengPoseDrawCells(frame.data(), 0, 5, 8, 10, 10, pal), 1);
  EXPECT_EQ(At(40, 30), Ci(5));
  EXPECT_EQ(At(10, 10), Ci(0));
  // Without this clear, the pixels of the first draw would make the Blank() check below fail.
  std::fill(frame.begin(), frame.end(), uint8_t(0));
  QvTestSpritePack empty([](QvTestTablePack&) {});
  QvTestBattleRomInstall none(rom, 0);
  EXPECT_EQ(QvBattleAnimengPoseDraw(frame.data(), 0, 5, 10, 10, pal), 0);
  EXPECT_EQ(QvBattleAnimengPoseDraw(frame.data(), 3, 5, 10, 10, pal), 0);
  EXPECT_TRUE(Blank());
}

TEST_F(AnimengPose, YsoltsTilesGoFromSlotThirtyTwo) {
  QvTestSpritePack pack([](QvTestTablePack& p) {
    // Word 15 is the bottom right tile of cell 3. Words 8-15 go 16 slots after words 0-7, so with
    // a first slot of 32 it lands in slot 32 + 16 + 7 = 55.
    PutRecord(QvTestPackTableFind(p, "qvAnimengE3Ysolt"), 0, 0x12, {0, 0, 0, 0, 0, 0, 0, 0},
              {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9});
    PutSheet(QvTestPackTableFind(p, "qvAnimengSheetYsolt"), 0, 9, QvTestSpriteTile(7));
  });
  const QvBattleAnimengTables t = QvBattleAnimengTablesOf(1);
  EXPECT_EQ(t.firstSlot, 32);
  uint8_t rec[kQvAnimengRecordBytes];
  ASSERT_EQ(QvBattleAnimengPoseRecord(&t, 1, 0x12, rec), 1);
  uint8_t buf[32 * kQvAnimengPoseTiles];
  // The filler proves that the gather itself zeroes every slot it has no tile for, instead of
  // relying on a cleared buffer.
  memset(buf, 0xEE, sizeof buf);
  QvBattleAnimengPoseGather(&t, 1, rec, buf);
  const std::vector<uint8_t> tile = QvTestSpriteTile(7);
  EXPECT_EQ(memcmp(buf + 32 * (7 + 16 + 32), tile.data(), 32), 0);
  for (int32_t s = 0; s < kQvAnimengPoseTiles; s++) {
    if (s == 55) continue;
    for (int32_t k = 0; k < 32; k++) ASSERT_EQ(buf[32 * s + k], 0) << s;
  }
  // Cell 3 draws from the buffer's tiles 38, 39, 54, 55.
  EXPECT_EQ(QvBattleAnimengPoseDraw(frame.data(), 1, 0x12, 20, 20, pal), 1);
  EXPECT_EQ(At(28, 28), Ci(7));
  EXPECT_EQ(At(27, 27), Ci(0));
}

TEST_F(AnimengPose, TheStanceCellIsTheRomSequenceElseTheBuildValue) {
  // Facing 2's frames at the pose table + 2 x stride + 12.
  QvTestRomPutBlock(rom, 0x246000 + 2 * 0x40 + 12, {0x21, 0x22, 0x23, 0x24});
  QvTestBattleRomPc(rom, 1, {0xE80000, 0xE90000, 0x6100, 0x6200, 0x7000});
  QvTestRomPutBlock(rom, 0x246100 + 2 * 0x40 + 12, {0x25, 0x26, 0x27, 0x28});
  {
    QvTestBattleRomInstall image(rom);
    // Both characters have four frames for facing 2, but character 0 stands on the first and
    // character 1 on the second.
    EXPECT_EQ(QvBattlePcPoseCell(0, 2), 0x21);
    EXPECT_EQ(QvBattlePcPoseCell(1, 2), 0x26);
  }
  QvTestSpritePack pack([](QvTestTablePack& p) {
    QvTestPackDefineFind(p, "QV_ANIMENG_TAVIN_STANCE")->value = 0x31;
    QvTestPackDefineFind(p, "QV_ANIMENG_YSOLT_STANCE")->value = 0x32;
    QvTestPackDefineFind(p, "QV_ANIMENG_PENNA_STANCE")->value = 0x33;
    QvTestPackDefineFind(p, "QV_ANIMENG_TOBB_STANCE")->value = 0x34;
  });
  // Installing with 0 leaves no ROM to read from, so the pack's defines answer. Characters 3, 5
  // and 6 have none and give -1.
  QvTestBattleRomInstall none(rom, 0);
  const int32_t want[7] = {0x31, 0x32, 0x33, -1, 0x34, -1, -1};
  for (int32_t cid = 0; cid < 7; cid++) EXPECT_EQ(QvBattlePcPoseCell(cid, 0), want[cid]) << cid;
}

// Steps are tried in list order, and the first one not yet reached ends the walk even if a later
// one is already due. With b = 10, frame 14 satisfies b + 4 but still gives 199 because 23 is not
// reached; at frame 23 both are, giving 80. A negative base stops the walk in the same way, so b =
// -1 stays at the strike's 213.
TEST(AnimengCrit, TheCodeIsThatOfTheLastStepReached) {
  struct Case {
    int32_t e, b, c, code;
  } cases[] = {
      {0, 10, 20, 199},  {14, 10, 20, 199},  // the walk stops at the strike (23)
      {23, 10, 20, 80},  {30, 10, 20, 81},   // b + 4 = 14 and b + 19 = 29 lie behind it
      {22, 30, 40, 199}, {23, 30, 40, 213},  {34, 30, 40, 80},  {49, 30, 40, 81},
      {88, 30, 40, 83},  {89, 30, 40, 84},   {119, 30, 40, 84}, {120, 30, 40, 198},
      {120, 30, 110, 71}, {130, 30, 110, 198},
      {200, 30, -1, 139},  // a negative base ends the walk
      {30, -1, 20, 213},
  };
  for (const Case& k : cases)
    EXPECT_EQ(QvBattlePcCritCode(k.e, k.b, k.c), k.code) << k.e << " " << k.b << " " << k.c;
}

TEST(AnimengFlip, TheFlipReversesTheBits) {
  EXPECT_EQ(QvBattleTileFlipByte(0x01), 0x80);
  EXPECT_EQ(QvBattleTileFlipByte(0xF0), 0x0F);
  // 10100110 reversed is 01100101. A swap of the two nibbles would give 0x6A, so this value tells
  // the two apart.
  EXPECT_EQ(QvBattleTileFlipByte(0xA6), 0x65);
}

// The sheet is built once and kept until a reset, so without these resets one test's sheet could
// serve the next.
struct AnimengBrux : ::testing::Test {
  void SetUp() override { QvBattleAnimengTestReset(); }
  void TearDown() override { QvBattleAnimengTestReset(); }
};

// Pose 3's words: word i names sheet tile 10 + i, word 9 mirrored, word 12 a
// tile past the sheet, word 13 empty.
void BruxPose(QvTestTablePack& p, int32_t pose) {
  // The 48 tile words follow 24 leading bytes of the record, which stay as they are.
  uint8_t* w = QvTestPackTableFind(p, "qvAnimengE3Brux")->data.data() + kQvAnimengBruxRecordBytes * pose + 24;
  for (int32_t i = 0; i < 48; i++) {
    uint16_t v = uint16_t(10 + i);
    if (i == 9) v |= 0x4000;
    if (i == 12) v = 352;
    if (i == 13) v = 0;
    w[2 * i] = uint8_t(v);
    w[2 * i + 1] = uint8_t(v >> 8);
  }
  uint8_t* sheet = QvTestPackTableFind(p, "qvAnimengSheetBrux")->data.data();
  // Bytes wrap at 256, but the words reach only tiles 10 to 57, whose contents all differ. Tile 0
  // is not blank either, so copying it for the empty word 13 would be noticed.
  for (int32_t t = 0; t < 352; t++)
    for (int32_t k = 0; k < 32; k++) sheet[32 * t + k] = uint8_t(t + 3 * k);
}

TEST_F(AnimengBrux, AGatherLaysTheWordsOnTheRowBasesAndPosesPast31StayClear) {
  QvTestSpritePack pack([](QvTestTablePack& p) {
    BruxPose(p, 3);
    BruxPose(p, 31);
  });
  ASSERT_TRUE(pack.Loaded());
  std::vector<uint8_t> buf(32 * kQvAnimengBruxTiles, 0xEE);
  QvBattleAnimengBruxGather(3, buf.data());
  // One base per row of eight words. The fourth and fifth are not in rising order: word 24 goes to
  // slot 144, but word 32 to 136.
  const int32_t base[6] = {104, 120, 128, 144, 136, 152};
  std::vector<int32_t> written(kQvAnimengBruxTiles, 0);
  for (int32_t i = 0; i < 48; i++) {
    const int32_t slot = base[i / 8] + (i & 7);
    EXPECT_EQ(QvBattleAnimengBruxSlot(i), slot);
    // Slots 124 and 125 stay unmarked here, so the loop below requires them to be zero.
    if (i == 12 || i == 13) continue;
    written[size_t(slot)] = 1;
    for (int32_t k = 0; k < 32; k++) {
      const uint8_t src = uint8_t(10 + i + 3 * k);
      ASSERT_EQ(buf[size_t(32 * slot + k)], i == 9 ? QvBattleTileFlipByte(src) : src) << i << " " << k;
    }
  }
  for (int32_t s = 0; s < kQvAnimengBruxTiles; s++) {
    if (written[size_t(s)]) continue;
    for (int32_t k = 0; k < 32; k++) ASSERT_EQ(buf[size_t(32 * s + k)], 0) << s;
  }
  // Poses outside 0-31 must still clear the whole buffer, so a caller never sees the previous
  // pose's tiles. Pose 31 below is the last one that draws.
  for (int32_t a : {32, 33, 200, -1}) {
    std::fill(buf.begin(), buf.end(), uint8_t(0xEE));
    QvBattleAnimengBruxGather(a, buf.data());
    for (uint8_t b : buf) ASSERT_EQ(b, 0) << a;
  }
  QvBattleAnimengBruxGather(31, buf.data());
  EXPECT_EQ(buf[32 * 104], 10);
}

TEST_F(AnimengBrux, RomGraphicsOfTheSheetsSizeServeBeforeThePack) {
  QvTestSpritePack pack([](QvTestTablePack& p) { BruxPose(p, 0); });
  QvTestRom rom = QvTestRomMake();
  QvTestBattleEnemy e{};
  e.gfxIndex = 7;
  e.gfxPtr = 0xE00000;
  QvTestBattleRomEnemy(rom, 146, e);
  // Exactly 352 tiles, 11264 bytes once unpacked, is the size that lets the ROM's graphics replace
  // the pack's sheet. The filler 0x5A differs from the pack's 10 at the byte checked.
  const std::vector<uint8_t> gfx(32 * 352, 0x5A);
  QvTestRomPutBlock(rom, 0x200000, QvTestLzCompress(gfx));
  std::vector<uint8_t> buf(32 * kQvAnimengBruxTiles);
  {
    QvTestBattleRomInstall image(rom);
    QvBattleAnimengBruxGather(0, buf.data());
    EXPECT_EQ(buf[32 * 104], 0x5A);
  }
  // Made once: the ROM's going changes nothing until the reset.
  QvBattleAnimengBruxGather(0, buf.data());
  EXPECT_EQ(buf[32 * 104], 0x5A);
  QvBattleAnimengTestReset();
  // One tile too many: the pack's sheet.
  const std::vector<uint8_t> more(32 * 353, 0x5A);
  QvTestRomPutBlock(rom, 0x200000, QvTestLzCompress(more));
  QvTestBattleRomInstall image(rom);
  QvBattleAnimengBruxGather(0, buf.data());
  EXPECT_EQ(buf[32 * 104], 10);
}

// A ladder is pairs of pose and dwell, ended by a dwell of 0, and it repeats. Ladder 1 lasts 90 +
// 20 + 10 = 120 frames: pose 4 on 82-171, 5 on 172-191, 6 on 192-201, then 4 again, and pose 7
// never shows. Frame 81 wraps back to the last step, pose 6. Indexes 7 and -2 both come out as
// ladder 1, and a ladder without dwells holds its first pose.
TEST_F(AnimengBrux, TheIdleLadderWalksItsDwellsFromFrame82) {
  QvTestSpritePack pack([](QvTestTablePack& p) {
    uint8_t* l = QvTestPackTableFind(p, "qvAnimengWinBrux")->data.data();
    const uint8_t one[8] = {4, 90, 5, 20, 6, 10, 7, 0};
    memcpy(l + 8, one, 8);
    l[16] = 9;  // ladder 2: no dwells
  });
  struct Case {
    int32_t index, frame, pose;
  } cases[] = {{1, 82, 4},  {1, 171, 4}, {1, 172, 5}, {1, 191, 5}, {1, 192, 6}, {1, 201, 6},
               {1, 202, 4}, {1, 81, 6},  {7, 172, 5}, {-2, 82, 4}, {2, 500, 9}, {0, 82, 0}};
  for (const Case& c : cases) EXPECT_EQ(QvBattleAnimengBruxIdlePose(c.index, c.frame), c.pose) << c.index << " " << c.frame;
}

// ---- the HUD band ----

TEST(HudBand, TheFirstWindowEntryMeetingTheBand) {
  struct Entry {
    uint8_t count;
    uint16_t value;
  };
  struct Case {
    const char* what;
    std::vector<Entry> list;
    int bottom;
    int32_t found, start, count, outside, outStart;
  } cases[] = {
      {"inside the top band", {{4, 0x1234}, {20, 0xBE9B}}, 0, 1, 4, 20, 0, -1},
      {"ends at line 8: outside", {{8, 0xBE9B}, {30, 0xBE9B}}, 0, 1, 8, 30, 8, 0},
      {"a repeat count", {{0x85, 0x1111}, {0x90, 0xBE9B}}, 0, 1, 5, 16, 0, -1},
      {"$80 is 128 lines", {{0x80, 0xBE9B}, {48, 0xBE9B}}, 1, 1, 128, 48, 128, 0},
      {"the bottom band ignores lines 0-100", {{100, 0xBE9B}, {60, 0x0000}, {40, 0xBE9B}}, 1, 1, 160, 40, 100, 0},
      {"the list ends at a count of 0", {{56, 0x1111}, {0, 0xBE9B}, {20, 0xBE9B}}, 0, 0, -1, -1, 0, -1},
      {"no window entry", {{30, 0x1111}}, 0, 0, -1, -1, 0, -1},
  };
  auto w = std::make_unique<QvWram>();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The zeroed bytes after the list act as its end marker, a count of 0. Without the clear, a
    // short list would run on into the previous case's entries.
    memset(w.get(), 0, sizeof *w);
    w->bytes[0xCA22] = uint8_t(c.bottom);
    for (size_t e = 0; e < c.list.size(); e++) {
      w->bytes[0xC867 + 3 * e] = c.list[e].count;
      w->bytes[0xC868 + 3 * e] = uint8_t(c.list[e].value);
      w->bytes[0xC869 + 3 * e] = uint8_t(c.list[e].value >> 8);
    }
    int32_t start = -1, count = -1;
    EXPECT_EQ(QvBattleHudBandFind(w.get(), &start, &count), c.found);
    EXPECT_EQ(start, c.start);
    EXPECT_EQ(count, c.count);
    start = -1;
    EXPECT_EQ(QvBattleHudBandOutside(w.get(), &start), c.outside);
    EXPECT_EQ(start, c.outStart);
  }
}

TEST(HudBand, AtMostTenEntriesAreRead) {
  auto w = std::make_unique<QvWram>();
  memset(w.get(), 0, sizeof *w);
  for (int32_t e = 0; e < 10; e++) w->bytes[0xC867 + 3 * e] = 1;
  w->bytes[0xC867 + 30] = 1;
  w->bytes[0xC868 + 30] = 0x9B;
  w->bytes[0xC869 + 30] = 0xBE;
  int32_t start = 0, count = 0;
  EXPECT_EQ(QvBattleHudBandFind(w.get(), &start, &count), 0);
  EXPECT_EQ(QvBattleHudBandFind(nullptr, &start, &count), 0);
  EXPECT_EQ(QvBattleHudBandOutside(nullptr, &start), 0);
}

}  // namespace
