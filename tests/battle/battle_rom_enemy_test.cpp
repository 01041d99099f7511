/*
 * Checks the readers that pull an enemy's header, packed graphics, palette, animation frames, cell
 * layout and name out of the battle ROM. The fixture builds one image in which enemy 5 has a
 * complete set of tables, and a test makes its own edits to that image before it installs it and
 * calls the readers by enemy id. Most data is reached through the header: it leads to the pose
 * table, the pose table to a frame number, and the frame number to a record of cells. The last
 * test cuts the image short to find the length that each reader needs.
 */
#include "battle/battle_rom_enemy.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "support/battle_rom_fixture.h"
#include "support/lz_writer.h"

namespace {

constexpr int32_t kFrames = 0x260000;   // enemy 5's frame table (above the headers)
constexpr int32_t kGfx = 0x270000;      // enemy 5's packed graphics
constexpr int32_t kPoses = 0x241000;    // its pose table in bank $24
constexpr int32_t kSecond = 0x243000;   // its duration-code table
// 64 tiles of 32 bytes. This is also the limit against which the cell check measures tile numbers.
constexpr int32_t kGfxBytes = 2048;     // 64 tiles unpacked

// Enemy 5 with its tables, enemy 6 whose graphics pointer lies below bank $C0,
// three names, frame sizes, a cell layout and a slot's tile list.
struct BattleRomEnemy : ::testing::Test {
  // gfx below keeps the plain bytes that an unpack has to give back, and packet their packed form,
  // whose size tells where a cut image has to end.
  QvTestRom rom = QvTestRomMake();
  std::vector<uint8_t> gfx;
  std::vector<uint8_t> packet;

  void SetUp() override {
    // Graphics and frame pointers are 24-bit addresses, $C00000 plus the image offset. The pose
    // and duration tables are 16-bit offsets in bank $24, so $1000 means kPoses. The next pose
    // table starts $40 on, which leaves $10 bytes for each of four facings.
    QvTestBattleEnemy e{.gfxIndex = 2, .frameIndex = 3, .paletteIndex = 4, .animIndex = 6, .flags = 0x81,
                        .halfWidth = 12, .height = 40, .gfxPtr = 0xC00000 + kGfx, .framePtr = 0xC00000 + kFrames,
                        .poseTable = 0x1000, .nextPoseTable = 0x1040, .secondTable = 0x3000};
    QvTestBattleRomEnemy(rom, 5, e);
    // Enemy 6 shares every table but the graphics.
    e.gfxIndex = 9;
    e.gfxPtr = 0x7E1234;
    QvTestBattleRomEnemy(rom, 6, e);
    // A palette is 12 colours of 2 bytes, so palette 4 starts 24 * 4 bytes into the bank.
    for (int32_t k = 0; k < 12; k++) QvTestRomPut16(rom, 0x240000 + 24 * 4 + 2 * k, uint16_t(0x0421 * (k + 1)));
    // Pose kinds: pose 1 reads 4 on, pose 3 24 on, every other 12 on.
    QvTestRomPut8(rom, 0x0CFB91 + 1, 1);
    QvTestRomPut8(rom, 0x0CFB91 + 3, 9);
    // Byte k holds $40 + k, so a frame number read back tells the offset it came from.
    for (int32_t k = 0; k < 0x60; k++) QvTestRomPut8(rom, kPoses + k, uint8_t(0x40 + k));
    QvTestRomPut8(rom, kPoses + 4, 2);  // pose 1, facing 0: frame 2
    // The codes start 12 on, the step of pose 2's kind, and code c lasts 10 * c frames.
    for (int32_t j = 0; j < 8; j++) QvTestRomPut8(rom, kSecond + 12 + j, uint8_t(j + 1));
    for (int32_t code = 0; code < 256; code++) QvTestRomPut8(rom, 0x0CFBCE + code, uint8_t(10 * code));
    gfx.resize(kGfxBytes);
    for (int32_t k = 0; k < kGfxBytes; k++) gfx[size_t(k)] = uint8_t(k * 7 / 5);
    packet = QvTestLzCompress(gfx);
    QvTestRomPutBlock(rom, kGfx, packet);
    // Frame record sizes by facing: 2 cells, 25 (capped at 24), none.
    QvTestRomPut16(rom, 0x0CF40A + 0, 20);
    // A cell takes 10 bytes, 4 tile words and an x, y pair, so 20 bytes are 2 cells and 250 are
    // 25.
    QvTestRomPut16(rom, 0x0CF40A + 2, 250);
    QvTestRomPut16(rom, 0x0CF40A + 4, 9);
    QvTestRomPut16(rom, 0x0CF40A + 6, 20);
    // Frame 1 at facing 0: cell words $1001-$1008, then (x, y) of the two cells.
    for (int32_t k = 0; k < 8; k++) QvTestRomPut16(rom, kFrames + 20 + 2 * k, uint16_t(0x1001 + k));
    // The pairs follow all the tile words of the record: with 2 cells they start 16 bytes in.
    QvTestRomPutBlock(rom, kFrames + 20 + 16, {0x11, 0x12, 0x21, 0x22});
    Names();
  }

  // A name is 11 bytes with no terminator, found at 11 times the enemy's id. $EF and $FF both read
  // as blanks; enemy 5's name ends in a mix of the two, and all of them have to be cut.
  void Names() {
    // "Goblin" and five blanks; eleven letters; digits, an inner blank, a '?'.
    QvTestRomPutBlock(rom, kQvBattleEnemyNames + 11 * 5,
                      {0xA6, 0xC8, 0xBB, 0xC5, 0xC2, 0xC7, 0xFF, 0xFF, 0xEF, 0xFF, 0xFF});
    QvTestRomPutBlock(rom, kQvBattleEnemyNames + 11 * 7,
                      {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA});
    QvTestRomPutBlock(rom, kQvBattleEnemyNames + 11 * 8,
                      {0xD4, 0xEF, 0x00, 0xDD, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
  }

  // Row 0 of the cell layouts: runs of 2 at 0 and $200 from the origin $100
  // (slot base $100 + 2 x $10 - $20), so tiles 8, 9, 24, 25; slot 0's tile
  // list starts at entry 2: tiles 8 and 10.
  void CellLayout() {
    // Run offsets count bytes, 32 to a tile: $100 is tile 8, and $200 further on is tile 24.
    QvTestRomPut16(rom, 0x0CF3B6 + 0, 0x0000);
    QvTestRomPut16(rom, 0x0CF3B6 + 2, 0x0200);
    QvTestRomPut8(rom, 0x0CF3B6 + 12, 2);
    QvTestRomPut8(rom, 0x0CF3B6 + 13, 2);
    QvTestRomPut16(rom, 0x0CF941, 0x0100);
    QvTestRomPut16(rom, 0x0CF967, 0x0010);
    QvTestRomPut16(rom, 0x0CF957, 0x0020);
    // The start of the list is stored as $11B0 + 4 * entry, while the tile bytes at $0CFAF3 lie 2
    // apart, so entry 2 is found at +4.
    QvTestRomPut16(rom, 0x0CF865, 0x11B0 + 4 * 2);
    QvTestRomPut8(rom, 0x0CFAF3 + 2 * 2, 8);
    QvTestRomPut8(rom, 0x0CFAF3 + 2 * 3, 10);
  }
};

// Table addresses come back as 24-bit addresses: offset $1000 in bank $24 of the image is $E41000.
// The stride is ($1040 - $1000) / 4 = $10.
TEST_F(BattleRomEnemy, TheHeaderGivesItsIndexesPointersAndFacingStride) {
  QvTestBattleRomInstall image(rom);
  QvBattleEnemyRomHeader h{};
  ASSERT_EQ(QvBattleRomEnemyHeader(5, &h), 1);
  EXPECT_EQ(h.animIndex, 6);
  EXPECT_EQ(h.frameIndex, 3);
  EXPECT_EQ(h.paletteIndex, 4);
  EXPECT_EQ(h.flags, 0x81);
  EXPECT_EQ(h.poseTable, 0xE41000u);
  EXPECT_EQ(h.secondTable, 0xE43000u);
  EXPECT_EQ(h.frames, uint32_t(0xC00000 + kFrames));
  EXPECT_EQ(h.gfx, uint32_t(0xC00000 + kGfx));
  EXPECT_EQ(h.stride, 0x10);
  const uint8_t* all = QvBattleRomEnemyHeaders();
  ASSERT_NE(all, nullptr);
  // Headers are 10 bytes each, so enemy 5 starts at 50, with its half width in byte 7 and its
  // height in byte 8.
  EXPECT_EQ(all[50 + 7], 12);
  EXPECT_EQ(all[50 + 8], 40);
  EXPECT_EQ(QvBattleRomEnemyHeader(-1, &h), 0);
  EXPECT_EQ(QvBattleRomEnemyHeader(256, &h), 0);
}

// The offset is the address less $C00000. Enemy 6's $7E1234 lies below that, and id 300 is past
// the last header, 255; both give -1.
TEST_F(BattleRomEnemy, GraphicsOffsetsOnlyFromBankC0Up) {
  QvTestBattleRomInstall image(rom);
  EXPECT_EQ(QvBattleRomEnemyGfxOffset(5), kGfx);
  EXPECT_EQ(QvBattleRomEnemyGfxOffset(6), -1);
  EXPECT_EQ(QvBattleRomEnemyGfxOffset(300), -1);
}

// The return value is the number of bytes copied, the smaller of the unpacked size and the length
// asked. The $EE fill proves that the byte after them is untouched.
TEST_F(BattleRomEnemy, GraphicsUnpackCopiesAtMostTheLengthAsked) {
  QvTestBattleRomInstall image(rom);
  std::vector<uint8_t> out(4096, 0xEE);
  ASSERT_EQ(QvBattleRomGfxUnpack(5, out.data(), int32_t(out.size())), kGfxBytes);
  EXPECT_EQ(0, memcmp(out.data(), gfx.data(), gfx.size()));
  EXPECT_EQ(out[kGfxBytes], 0xEE);
  std::fill(out.begin(), out.end(), 0xEE);
  ASSERT_EQ(QvBattleRomGfxUnpack(5, out.data(), 100), 100);
  EXPECT_EQ(0, memcmp(out.data(), gfx.data(), 100));
  EXPECT_EQ(out[100], 0xEE);
  EXPECT_EQ(QvBattleRomGfxUnpack(6, out.data(), 100), 0);
  EXPECT_EQ(QvBattleRomGfxUnpack(5, nullptr, 100), 0);
  EXPECT_EQ(QvBattleRomGfxUnpack(5, out.data(), 0), 0);
}

TEST_F(BattleRomEnemy, ThePaletteFillsColours1To12) {
  QvTestBattleRomInstall image(rom);
  uint16_t pal[16];
  // Filled first, so the zeros in colours 0, 13 and 15 must come from the reader.
  memset(pal, 0xEE, sizeof pal);
  ASSERT_EQ(QvBattleRomEnemyPalette(5, pal), 1);
  EXPECT_EQ(pal[0], 0);
  for (int k = 1; k <= 12; k++) EXPECT_EQ(pal[k], 0x0421 * k) << k;
  EXPECT_EQ(pal[13], 0);
  EXPECT_EQ(pal[15], 0);
}

// The offset into the pose table is facing * $10 plus the step of the pose's kind. Pose 3 at
// facing 3 gives 48 + 24 = 72 and so the byte $40 + 72. A pose outside 0-255 or a facing of 4
// gives -1.
TEST_F(BattleRomEnemy, TheFrameByteByPoseKindAndFacing) {
  QvTestBattleRomInstall image(rom);
  struct Case {
    int32_t pose, facing, frame;
  } cases[] = {
      {1, 0, 2},          // kind 1: 4 on
      {2, 1, 0x40 + 28},  // kind 0: 16 + 12
      {3, 3, 0x40 + 72},  // another kind: 48 + 24
      {0, 0, 0x40 + 12},
      {2, 4, -1},
      {256, 0, -1},
      {-1, 0, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(QvBattleRomEnemyFrame(5, c.pose, c.facing), c.frame) << c.pose << " " << c.facing;
}

// The frames are eight bytes in a row from the offset that the single-frame reader uses, 16 + 12 =
// 28 here. The duration codes come from 12, the same place for facing 1 as for facing 0, and are
// then turned into durations through the table at $0CFBCE.
TEST_F(BattleRomEnemy, TheAnimationGivesEightFramesAndTheirDurations) {
  QvTestBattleRomInstall image(rom);
  uint8_t frames[8], durations[8];
  ASSERT_EQ(QvBattleRomEnemyAnim(5, 2, 1, frames, durations), 1);
  for (int k = 0; k < 8; k++) {
    EXPECT_EQ(frames[k], 0x40 + 28 + k) << k;
    EXPECT_EQ(durations[k], 10 * (k + 1)) << k;  // codes 1-8 with no facing stride
  }
  EXPECT_EQ(QvBattleRomEnemyAnim(5, 2, 4, frames, durations), 0);
}

TEST_F(BattleRomEnemy, FrameCellsByTheFacingsRecordSize) {
  QvTestBattleRomInstall image(rom);
  // Room for the cap of 24 cells, at 4 words and 2 bytes each.
  uint16_t words[96];
  uint8_t bytes[48];
  ASSERT_EQ(QvBattleRomEnemyFrameCells(5, 1, 0, words, bytes), 2);
  for (int k = 0; k < 8; k++) EXPECT_EQ(words[k], 0x1001 + k);
  EXPECT_EQ(bytes[0], 0x11);
  EXPECT_EQ(bytes[3], 0x22);
  EXPECT_EQ(QvBattleRomEnemyFrameCells(5, 0, 1, words, bytes), 24);  // 250 / 10 capped
  EXPECT_EQ(QvBattleRomEnemyFrameCells(5, 0, 2, words, bytes), 0);   // under one cell
  EXPECT_EQ(QvBattleRomEnemyFrameCells(5, 0, 4, words, bytes), 0);
  EXPECT_EQ(QvBattleRomEnemyFrameCells(5, -1, 0, words, bytes), 0);
}

// A cell with tile n covers n, n + 1, n + 16 and n + 17. Each of these is looked up among the
// layout's run positions, and the frame's word at that position goes into the cell; a tile in no
// run leaves 0. x and y come from the frame's own pairs, in cell order.
TEST_F(BattleRomEnemy, TheCellMapPlacesEachCellsFourTilesThroughTheLayout) {
  CellLayout();
  QvTestBattleRomInstall image(rom);
  QvBattleEnemyCellRec recs[4];
  ASSERT_EQ(QvBattleRomEnemyCellMap(0, 5, 1, 0, recs, 4), 2);
  EXPECT_EQ(recs[0].x, 0x11);
  EXPECT_EQ(recs[0].y, 0x12);
  EXPECT_EQ(recs[0].tile, 8);
  // Tiles 8, 9, 24 and 25 are layout positions 0-3.
  EXPECT_EQ(recs[0].words[0], 0x1001);
  EXPECT_EQ(recs[0].words[1], 0x1002);
  EXPECT_EQ(recs[0].words[2], 0x1003);
  EXPECT_EQ(recs[0].words[3], 0x1004);
  // Tiles 10, 11, 26, 27 are in no run.
  EXPECT_EQ(recs[1].tile, 10);
  EXPECT_EQ(recs[1].x, 0x21);
  for (uint16_t word : recs[1].words) EXPECT_EQ(word, 0);
  // With room for one record the map stops at 1. Slot 11 is out of range and gives none.
  EXPECT_EQ(QvBattleRomEnemyCellMap(0, 5, 1, 0, recs, 1), 1);
  EXPECT_EQ(QvBattleRomEnemyCellMap(11, 5, 1, 0, recs, 4), 0);
}

// $101 is no multiple of 32, so no run position names a tile. The cells still come back, with
// empty words, while the pairs map has nothing to give.
TEST_F(BattleRomEnemy, TheCellMapSkipsPositionsOffATileBoundary) {
  CellLayout();
  QvTestRomPut16(rom, 0x0CF941, 0x0101);  // the origin one byte on
  QvTestBattleRomInstall image(rom);
  QvBattleEnemyCellRec recs[4];
  ASSERT_EQ(QvBattleRomEnemyCellMap(0, 5, 1, 0, recs, 4), 2);
  for (uint16_t word : recs[0].words) EXPECT_EQ(word, 0);
  uint8_t tiles[8];
  uint16_t words[8];
  EXPECT_EQ(QvBattleRomEnemyCellMapAlt(0, 5, 1, 0, tiles, words, 8), 0);
}

TEST_F(BattleRomEnemy, FacingTwoUsesRowFiveExceptInSlotThree) {
  // A layout row is 14 bytes, so row 2 starts 28 bytes in. Giving it runs while row 5 stays empty
  // makes the row chosen visible in the count: 4 pairs or 0.
  CellLayout();
  // Row 2 holds the runs of row 0; row 5 holds none.
  for (int32_t k = 0; k < 14; k++) QvTestRomPut8(rom, 0x0CF3B6 + 28 + k, rom[size_t(0x0CF3B6 + k)]);
  // The origin and tile list tables hold 2 bytes a slot, so slot 3 is 6 bytes on.
  QvTestRomPut16(rom, 0x0CF941 + 6, 0x0100);
  QvTestRomPut16(rom, 0x0CF865 + 6, 0x11B0 + 4 * 2);
  // The 9 bytes set in SetUp hold no whole cell, and slot 3 would then give 0 pairs as well.
  QvTestRomPut16(rom, 0x0CF40A + 4, 20);  // facing 2's frames the size of facing 0's
  QvTestBattleRomInstall image(rom);
  uint8_t tiles[8];
  uint16_t words[8];
  EXPECT_EQ(QvBattleRomEnemyCellMapAlt(0, 5, 1, 3, tiles, words, 8), 0);  // facing 3: row 3, empty
  EXPECT_EQ(QvBattleRomEnemyCellMapAlt(0, 5, 1, 2, tiles, words, 8), 0);  // row 5
  EXPECT_EQ(QvBattleRomEnemyCellMapAlt(3, 5, 1, 2, tiles, words, 8), 4);  // row 2
}

// The pairs follow the layout positions in order and ignore the slot's tile list: position 0 is
// tile 8 with word $1001, position 3 is tile 25 with $1004. A buffer for 3 ends the walk early.
TEST_F(BattleRomEnemy, TheAltMapGivesTilePairsOverAllRunPositions) {
  CellLayout();
  QvTestBattleRomInstall image(rom);
  uint8_t tiles[8];
  uint16_t words[8];
  ASSERT_EQ(QvBattleRomEnemyCellMapAlt(0, 5, 1, 0, tiles, words, 8), 4);
  const uint8_t wantTiles[] = {8, 9, 24, 25};
  for (int k = 0; k < 4; k++) {
    EXPECT_EQ(tiles[k], wantTiles[k]);
    EXPECT_EQ(words[k], 0x1001 + k);
  }
  EXPECT_EQ(QvBattleRomEnemyCellMapAlt(0, 5, 1, 0, tiles, words, 3), 3);
}

// A word's tile number decides, not its other bits: $0800 has number 0 and counts as empty, while
// $7801 has number 1 and lies inside. That leaves five words, $0005, $0100, $003F, $0040 and
// $7801, of which $0100 and $0040 reach past tile 63.
TEST_F(BattleRomEnemy, TheCellCheckCountsNonEmptyWordsAndThoseInsideTheGraphics) {
  // Pose 1 at facing 0 is frame 2; with 2 cells its 8 words start 40 on.
  const uint16_t cellWords[] = {0x0000, 0x0005, 0x0100, 0x0800, 0x003F, 0x0040, 0x0000, 0x7801};
  for (int k = 0; k < 8; k++) QvTestRomPut16(rom, kFrames + 2 * 2 * 10 + 2 * k, cellWords[k]);
  QvTestBattleRomInstall image(rom);
  int32_t count = -5;
  EXPECT_EQ(QvBattleRomEnemyCellCheck(5, 1, 0, 2, &count), 3);  // $0005, $003F, $7801 below 64 tiles
  EXPECT_EQ(count, 5);
  EXPECT_EQ(QvBattleRomEnemyCellCheck(5, 1, 0, 0, &count), -1);
  EXPECT_EQ(QvBattleRomEnemyCellCheck(5, 1, 0, 17, &count), -1);
  EXPECT_EQ(QvBattleRomEnemyCellCheck(6, 1, 0, 2, &count), -1);  // no graphics to unpack
  // After the failed checks count is 0, not the 5 from the good one.
  EXPECT_EQ(count, 0);
}

// The size includes the terminator: 12 just holds the eleven letters, 5 cuts them to "ABCD" and 1
// leaves an empty string. A bad id also gives an empty string; INT32_MAX is there because 11 times
// it does not fit in 32 bits.
TEST_F(BattleRomEnemy, NamesComeAsAsciiWithTrailingBlanksCut) {
  QvTestBattleRomInstall image(rom);
  struct Case {
    int32_t id, size;
    const char* name;
  } cases[] = {
      {5, 32, "Goblin"}, {7, 32, "ABCDEFGHIJK"}, {7, 12, "ABCDEFGHIJK"}, {7, 5, "ABCD"},
      {8, 32, "0 ?9"},   {5, 1, ""},             {300, 32, ""},       {INT32_MAX, 32, ""},
  };
  for (const Case& c : cases) {
    char buf[32];
    // Filled so that a missing terminator would show in the comparison.
    memset(buf, 'x', sizeof buf);
    EXPECT_EQ(QvBattleRomEnemyName(c.id, buf, c.size), int32_t(strlen(c.name))) << c.id << " " << c.size;
    EXPECT_STREQ(buf, c.name);
  }
}

// The codes are both ends of each run and some neighbours: $9F just before 'A' and $DE just after
// '9' have to give '?'.
TEST(BattleTextToAscii, MapsLettersDigitsAndBlanks) {
  struct Case {
    uint8_t code;
    char ascii;
  } cases[] = {{0xA0, 'A'}, {0xB9, 'Z'}, {0xBA, 'a'}, {0xD3, 'z'}, {0xD4, '0'}, {0xDD, '9'},
               {0xEF, ' '}, {0xFF, ' '}, {0xDE, '?'}, {0x9F, '?'}, {0x00, '?'}, {0xF0, '?'}};
  for (const Case& c : cases) EXPECT_EQ(QvBattleTextToAscii(c.code), c.ascii) << int(c.code);
}

// Each reader succeeds on the image cut just after the last byte it needs and
// fails quietly one byte shorter, and without an image.
TEST_F(BattleRomEnemy, AShortImageOrNoneMakesEveryReaderFail) {
  CellLayout();
  // One non-empty word inside the graphics, so the cell check at the end gives 1.
  const uint16_t cellWords[] = {0x0001, 0, 0, 0, 0, 0, 0, 0};
  for (int k = 0; k < 8; k++) QvTestRomPut16(rom, kFrames + 40 + 2 * k, cellWords[k]);
  // Readers that go through the header need the image up to $250000. Those that read frame 1 need
  // 40 bytes of the frame table, since frames 0 and 1 take 20 bytes each. The name needs the table
  // up to the end of entry 5, 11 * 6 bytes.
  const QvTestRomNeed cases[] = {
      {"headers", 0x250000, [] { return QvBattleRomEnemyHeaders() != nullptr; }},
      {"header", 0x250000, [] { QvBattleEnemyRomHeader h; return QvBattleRomEnemyHeader(5, &h) == 1; }},
      {"graphics offset", 0x250000, [] { return QvBattleRomEnemyGfxOffset(5) >= 0; }},
      {"palette", 0x250000, [] { uint16_t p[16]; return QvBattleRomEnemyPalette(5, p) == 1; }},
      {"frame", 0x250000, [] { return QvBattleRomEnemyFrame(5, 1, 0) >= 0; }},
      {"animation", 0x250000, [] { uint8_t f[8], d[8]; return QvBattleRomEnemyAnim(5, 2, 1, f, d) == 1; }},
      {"frame cells", kFrames + 40,
       [] { uint16_t w[96]; uint8_t b[48]; return QvBattleRomEnemyFrameCells(5, 1, 0, w, b) == 2; }},
      {"cell map", kFrames + 40,
       [] { QvBattleEnemyCellRec r[4]; return QvBattleRomEnemyCellMap(0, 5, 1, 0, r, 4) == 2; }},
      {"cell map pairs", kFrames + 40,
       [] { uint8_t t[8]; uint16_t w[8]; return QvBattleRomEnemyCellMapAlt(0, 5, 1, 0, t, w, 8) == 4; }},
      {"name", kQvBattleEnemyNames + 11 * 6, [] { char b[16]; return QvBattleRomEnemyName(5, b, 16) == 6; }},
  };
  const int32_t packetEnd = kGfx + int32_t(packet.size());
  QvTestExpectRomNeeds(rom, cases);
  uint8_t out[64];
  int32_t count;
  {
    QvTestBattleRomInstall image(rom, packetEnd);
    EXPECT_EQ(QvBattleRomGfxUnpack(5, out, 64), 64);
    EXPECT_EQ(QvBattleRomEnemyCellCheck(5, 1, 0, 2, &count), 1);
  }
  {
    // One byte less than the packet gives 0, though 64 of the 2048 bytes were asked for: the whole
    // packet has to be there. The cell check measures against the unpacked graphics and so fails
    // with it.
    QvTestBattleRomInstall image(rom, packetEnd - 1);
    EXPECT_EQ(QvBattleRomGfxUnpack(5, out, 64), 0);
    EXPECT_EQ(QvBattleRomEnemyCellCheck(5, 1, 0, 2, &count), -1);
  }
}

}  // namespace
