/*
 * Runs the pointer loader on a hand-made ROM image and work RAM, then reads back the four tables
 * of three-byte pointers and the count it writes for each combatant. Indices 0 to 2 are the seats
 * and 3 onward the enemy slots, so the enemy in slot 1 appears as index 4. The fixture gives seat
 * 0 and that enemy different values, so a mixed-up entry shows in the result. The image has to be
 * installed before the loader runs.
 */
#include <gtest/gtest.h>

#include <string>

#include "battle/battle_trace.h"
#include "battle/battle_wram.h"
#include "battle/placement_write_back.h"
#include "support/battle_frame_rig.h"
#include "support/battle_rom_fixture.h"
#include "support/temp_files.h"

namespace {

// Entries are three bytes, low byte first, so combatant 4 of the table at $1C57 sits at $1C63.
uint32_t Ptr(const QvBattleFrameRig& rig, uint32_t table, uint32_t i) {
  const uint32_t a = table + 3 * i;
  return uint32_t(rig.Get(a)) | uint32_t(rig.Get(a + 1)) << 8 | uint32_t(rig.Get(a + 2)) << 16;
}
// The count is split over two byte arrays indexed by combatant, high bytes at $A2C8 and low bytes
// at $966E.
uint32_t Count(const QvBattleFrameRig& rig, uint32_t i) { return uint32_t(rig.Get(0xA2C8 + i)) << 8 | rig.Get(0x966E + i); }

// Character 2 in seat 0, enemy 7 in slot 1 (its layout entry at $29BF + 12).
struct LoaderPtrs : testing::Test {
  QvTestRom rom = QvTestRomMake();
  std::unique_ptr<QvBattleFrameRig> rig = std::make_unique<QvBattleFrameRig>(1, 0);

  void SetUp() override {
    rig->Set(0x2980, 2);
    QvTestRomPutPtr(rom, 0x242000 + 6, 0xD81234);
    QvTestRomPutPtr(rom, 0x242300 + 6, 0xE95678);
    QvTestRom16(0x242600 + 4, 0x1000);
    QvTestRom16(0x242600 + 6, 0x1040);  // the next set's table: 16 entries on
    QvTestRom16(0x242800 + 4, 0x2222);
    for (uint32_t k = 0; k < 8; k++) QvTestRomPut8(rom, 0x0CF939 + int32_t(k), uint8_t(12 * k));
    // All eight slots start out empty; clearing +6 of slot 1 below makes it the one enemy present.
    for (uint32_t k = 0; k < 8; k++) rig->Set(0x29BF + 12 * k + 6, 0x80);
    const uint32_t e = 0x29BF + 12;
    rig->Set(e + 5, 7);
    rig->Set(e + 6, 0);
    rig->Set(e + 9, 0x00);
    rig->Set(e + 10, 0x80);
    rig->Set(e + 11, 0xF0);
    QvTestRomPut8(rom, 0x24F600 + 10 * 7 + 1, 4);  // frame index
    QvTestRomPut8(rom, 0x24F600 + 10 * 7 + 3, 9);  // animation index
    QvTestRomPutPtr(rom, 0x242300 + 12, 0xEA0000);
    QvTestRom16(0x242600 + 18, 0x3000);
    QvTestRom16(0x242600 + 20, 0x2FF0);  // below its own: the count wraps
    QvTestRom16(0x242800 + 18, 0x4444);
  }
  void QvTestRom16(int32_t off, uint16_t v) { QvTestRomPut16(rom, off, v); }
};

TEST_F(LoaderPtrs, SeatsReadTheirCharactersEntriesAndEnemiesTheirHeaders) {
  QvTestBattleRomInstall install(rom);
  QvBattleLoaderPtrs(rig->w);
  EXPECT_EQ(Ptr(*rig, 0x1C57, 0), 0xD81234u);
  EXPECT_EQ(Ptr(*rig, 0x1C78, 0), 0xE95678u);
  EXPECT_EQ(Ptr(*rig, 0x1C99, 0), 0xE41000u);
  EXPECT_EQ(Ptr(*rig, 0x1CBA, 0), 0xE42222u);
  EXPECT_EQ(Count(*rig, 0), 16u);
  // An enemy's first pointer comes straight from bytes +9 to +11 of its layout entry (00 80 F0);
  // the other three go through the two indices in its header.
  EXPECT_EQ(Ptr(*rig, 0x1C57, 4), 0xF08000u);
  EXPECT_EQ(Ptr(*rig, 0x1C78, 4), 0xEA0000u);
  EXPECT_EQ(Ptr(*rig, 0x1C99, 4), 0xE43000u);
  EXPECT_EQ(Ptr(*rig, 0x1CBA, 4), 0xE44444u);
  EXPECT_EQ(Count(*rig, 4), uint32_t(uint16_t(0x2FF0 - 0x3000) >> 2) & 0x3FFF);
  EXPECT_EQ(Ptr(*rig, 0x1C57, 3), 0u);  // an empty slot is left alone
}

// Seats 1 and 2 hold nobody ($80): x = 0 and y = 2x + $80, so they read the
// P0 and P1 entries at $80 and the first words of the two tables.
TEST_F(LoaderPtrs, AnEmptySeatStillTakesTheEntriesItsByteSelects) {
  QvTestRomPutPtr(rom, 0x242000 + 0x80, 0xC11111);
  QvTestRomPutPtr(rom, 0x242300 + 0x80, 0xC22222);
  QvTestRom16(0x242600, 0x0800);
  QvTestRom16(0x242602, 0x0810);
  QvTestRom16(0x242800, 0x0900);
  QvTestBattleRomInstall install(rom);
  QvBattleLoaderPtrs(rig->w);
  for (uint32_t s : {1u, 2u}) {
    EXPECT_EQ(Ptr(*rig, 0x1C57, s), 0xC11111u) << s;
    EXPECT_EQ(Ptr(*rig, 0x1C78, s), 0xC22222u) << s;
    EXPECT_EQ(Ptr(*rig, 0x1C99, s), 0xE40800u) << s;
    EXPECT_EQ(Ptr(*rig, 0x1CBA, s), 0xE40900u) << s;
    EXPECT_EQ(Count(*rig, s), 4u) << s;
  }
}

TEST_F(LoaderPtrs, NothingWithoutTheWholeTables) {
  // 0x24FFFF is one byte short of 0x250000, where 256 ten-byte headers from 0x24F600 would end.
  // Even seat 0, whose entries lie well inside the image, then gets nothing.
  for (int32_t len : {0, 0x24FFFF}) {
    QvTestBattleRomInstall install(rom, len);
    QvBattleLoaderPtrs(rig->w);
    EXPECT_EQ(Ptr(*rig, 0x1C57, 0), 0u) << len;
    EXPECT_EQ(Count(*rig, 0), 0u) << len;
  }
}

TEST_F(LoaderPtrs, TraceLineNamesThePresentCombatants) {
  QvTestBattleRomInstall install(rom);
  QvTestEnv env("QV_BATTLE_TRACE", "1");
  QvBattleTraceTestReset();
  testing::internal::CaptureStderr();
  QvBattleLoaderPtrs(rig->w);
  const std::string out = testing::internal::GetCapturedStderr();
  QvBattleTraceTestReset();
  // The last field is the count in hex: 0010 is 16, and 3FFC is the wrapped 0xFFF0 >> 2.
  EXPECT_EQ(out, "loaderptrs c0=D81234/E95678/E41000/E42222/0010 c4=F08000/EA0000/E43000/E44444/3FFC\n");
}

}  // namespace
