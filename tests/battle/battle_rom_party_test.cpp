/*
 * Checks the readers that take a party character's pose records, sheet tiles, animation, pose
 * bytes and ladder bytes out of a battle ROM image, and those that follow a battle slot's graphics
 * pointer held in work RAM. SetUp plants runs of counting bytes, so a read from a wrong address
 * shows as a wrong number. Every test but the last installs that ROM as the current image before
 * it calls a reader. The last one gives the ROM to a helper, with an image size for each reader.
 */
#include "battle/battle_rom_party.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "field/wram.h"
#include "support/battle_rom_fixture.h"

namespace {

constexpr int32_t kPoses = 0x2A0000;   // character 2's pose records
constexpr int32_t kSheet = 0x2B0000;   // its sprite sheet
// The tables hold 16-bit offsets: 0x4000 is found at image offset 0x244000, and 0x5000 at
// 0x245000.
constexpr int32_t kPoseTable = 0x244000;
constexpr int32_t kLadder = 0x245000;
constexpr int32_t kSlotGfx = 0x1C0000;  // slot 4's graphics source

struct BattleRomParty : ::testing::Test {
  QvTestRom rom = QvTestRomMake();
  std::unique_ptr<QvWram> w{new QvWram{}};

  void SetUp() override {
    // The next pose table starts 0x20 bytes after this one. A quarter of that, one share for each
    // of facings 0 to 3, is the stride of 8 the first test expects.
    QvTestBattleRomPc(rom, 2,
                      {.framePtr = 0xC00000 + kPoses, .sheetPtr = 0xC00000 + kSheet, .poseTable = 0x4000,
                       .nextPoseTable = 0x4020, .ladderTable = 0x5000});
    for (int32_t k = 0; k < 64; k++) QvTestRomPut8(rom, kPoseTable + k, uint8_t(0x80 + k));
    QvTestRomPut8(rom, kPoseTable + 8 + 6, 0xFF);  // facing 1, window 4, entry 2: no pose
    for (int32_t k = 0; k < 16; k++) QvTestRomPut8(rom, kLadder + k, uint8_t(0x30 + k));
    QvTestRomPut8(rom, kLadder + 6, 0xFF);
    // A pose record is 40 bytes, 16 tile words and then 8 offset bytes, so pose 1 starts at 40 and
    // its offsets at 72.
    for (int32_t k = 0; k < 40; k++) QvTestRomPut8(rom, kPoses + 40 + k, uint8_t(k + 1));  // pose 1
    for (int32_t k = 0; k < 32; k++) QvTestRomPut8(rom, kSheet + 96 + k, uint8_t(0xC0 + k));
    for (int32_t k = 0; k < 32; k++) QvTestRomPut8(rom, kSlotGfx + 64 + k, uint8_t(0x60 + k));
    // Slot 4's graphics source; slot 5's points into bank $7E.
    QvWramWrite16(w.get(), kQvWramBase + 0x1C57 + 12, 0x0000);
    // Pointers are three bytes a slot, so slot 4's is at +12 and slot 5's at +15. Bank $DC with
    // offset $0000 is 0xDC0000, and less 0xC00000 that is kSlotGfx.
    QvWramWrite8(w.get(), kQvWramBase + 0x1C59 + 12, 0xDC);
    QvWramWrite16(w.get(), kQvWramBase + 0x1C57 + 15, 0x2000);
    QvWramWrite8(w.get(), kQvWramBase + 0x1C59 + 15, 0x7E);
  }
};

TEST_F(BattleRomParty, TheTablesGivePointersOffsetsAndStride) {
  QvTestBattleRomInstall image(rom);
  uint32_t frames = 0, sheet = 0;
  uint16_t pose = 0, ladder = 0;
  int32_t stride = 0;
  ASSERT_EQ(QvBattleRomPcTables(2, &frames, &sheet, &pose, &ladder, &stride), 1);
  EXPECT_EQ(frames, uint32_t(0xC00000 + kPoses));
  EXPECT_EQ(sheet, uint32_t(0xC00000 + kSheet));
  EXPECT_EQ(pose, 0x4000);
  EXPECT_EQ(ladder, 0x5000);
  EXPECT_EQ(stride, 8);
  EXPECT_EQ(QvBattleRomPcTables(7, &frames, &sheet, &pose, &ladder, &stride), 0);
  EXPECT_EQ(QvBattleRomPcTables(-1, &frames, &sheet, &pose, &ladder, &stride), 0);
}

TEST_F(BattleRomParty, SheetTilesAndPoseRecords) {
  QvTestBattleRomInstall image(rom);
  EXPECT_EQ(QvBattleRomPcTile(2, 3), image.Bytes() + kSheet + 96);
  EXPECT_EQ(QvBattleRomPcTile(2, 0), nullptr);
  EXPECT_EQ(QvBattleRomPcTile(7, 3), nullptr);
  uint16_t words[16];
  uint8_t offsets[8];
  ASSERT_EQ(QvBattleRomPcPose(2, 1, words, offsets), 1);
  // Words are little endian: bytes 1 and 2 make 0x0201, bytes 0x1F and 0x20 make 0x201F.
  EXPECT_EQ(words[0], 0x0201);
  EXPECT_EQ(words[15], 0x201F);
  EXPECT_EQ(offsets[0], 33);
  EXPECT_EQ(offsets[7], 40);
  EXPECT_EQ(QvBattleRomPcPose(2, -1, words, offsets), 0);
}

TEST_F(BattleRomParty, TheAnimationReadsTwelveOnAtTheFacing) {
  QvTestBattleRomInstall image(rom);
  // The nines show that the reader itself writes the zero durations.
  uint8_t frames[4], durations[4] = {9, 9, 9, 9};
  ASSERT_EQ(QvBattleRomPcAnim(2, 3, frames, durations), 1);
  for (int k = 0; k < 4; k++) {
    // Facing 3 starts at 3 * 8 = 24, and 12 more gives bytes 36 to 39 of the pose table.
    EXPECT_EQ(frames[k], 0x80 + 24 + 12 + k);
    EXPECT_EQ(durations[k], 0);
  }
  EXPECT_EQ(QvBattleRomPcAnim(2, 4, frames, durations), 0);
}

TEST_F(BattleRomParty, PoseAndLadderBytes) {
  QvTestBattleRomInstall image(rom);
  // The readers run while this array is being filled, so the image must be installed above it.
  // Window, entry and facing add up: 4 + 1 + 8 * 1 = 13 gives 0x8D.
  struct Case {
    const char* what;
    int32_t got, want;
  } cases[] = {
      {"pose byte", QvBattleRomPcPoseByte(2, 4, 1, 1), 0x80 + 8 + 5},
      {"pose byte facing 0", QvBattleRomPcPoseByte(2, 0, 0, 0), 0x80},
      {"a pose byte of $FF is no pose", QvBattleRomPcPoseByte(2, 4, 2, 1), -1},
      {"pose byte facing 4", QvBattleRomPcPoseByte(2, 0, 0, 4), -1},
      {"pose byte negative window", QvBattleRomPcPoseByte(2, -1, 0, 0), -1},
      {"ladder byte", QvBattleRomLadderByte(2, 2, 3), 0x35},
      {"a ladder byte of $FF stays", QvBattleRomLadderByte(2, 4, 2), 0xFF},
      {"ladder byte character 7", QvBattleRomLadderByte(7, 0, 0), -1},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

TEST_F(BattleRomParty, SlotTilesOnlyFromAPointerInBankC0Up) {
  QvTestBattleRomInstall image(rom);
  EXPECT_EQ(QvBattleRomGfxPtrValid(w.get(), 4), 1);
  EXPECT_EQ(QvBattleRomGfxPtrValid(w.get(), 5), 0);
  EXPECT_EQ(QvBattleRomGfxPtrValid(w.get(), 11), 0);
  EXPECT_EQ(QvBattleRomGfxPtrValid(nullptr, 4), 0);
  EXPECT_EQ(QvBattleRomGfxTile(w.get(), 4, 2), image.Bytes() + kSlotGfx + 64);
  EXPECT_EQ(QvBattleRomGfxTile(w.get(), 4, 0), nullptr);
  EXPECT_EQ(QvBattleRomGfxTile(w.get(), 5, 2), nullptr);
}

TEST_F(BattleRomParty, AShortImageOrNoneMakesEveryReaderFail) {
  QvWram* wr = w.get();
  // Sizes are one past the last byte needed: tile 3 ends at 96 + 32 = 128, pose 1 at 80, the
  // animation at 36 + 4 = 40.
  const QvTestRomNeed cases[] = {
      {"tables", 0x24280E, [] { return QvBattleRomPcTables(2, nullptr, nullptr, nullptr, nullptr, nullptr) == 1; }},
      {"tile", kSheet + 128, [] { return QvBattleRomPcTile(2, 3) != nullptr; }},
      {"pose", kPoses + 80, [] { uint16_t w[16]; uint8_t o[8]; return QvBattleRomPcPose(2, 1, w, o) == 1; }},
      {"animation", kPoseTable + 40, [] { uint8_t f[4], d[4]; return QvBattleRomPcAnim(2, 3, f, d) == 1; }},
      {"pose byte", kPoseTable + 14, [] { return QvBattleRomPcPoseByte(2, 4, 1, 1) >= 0; }},
      {"ladder byte", kLadder + 6, [] { return QvBattleRomLadderByte(2, 2, 3) >= 0; }},
      {"slot tile", kSlotGfx + 96, [wr] { return QvBattleRomGfxTile(wr, 4, 2) != nullptr; }},
  };
  QvTestExpectRomNeeds(rom, cases);
}

}  // namespace
