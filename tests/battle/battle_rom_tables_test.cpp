#include "battle/battle_rom_tables.h"

#include <gtest/gtest.h>

#include "support/battle_rom_fixture.h"

namespace {

TEST(BattleRomValue, WordsAndLongsAreLittleEndianAndZeroPastTheImage) {
  QvTestRom rom = QvTestRomMake();
  QvTestRomPutBlock(rom, 0x123456, {0x11, 0x22, 0x33, 0x44});
  QvTestRomPut8(rom, 0, 0x99);
  {
    QvTestBattleRomInstall image(rom);
    EXPECT_EQ(QvBattleRomWord(0x123456), 0x2211);
    EXPECT_EQ(QvBattleRomLong(0x123456), 0x332211);
    EXPECT_EQ(QvBattleRomWord(-1), 0x9900);  // the byte before the image reads 0
    EXPECT_EQ(QvBattleRomWord(0x3FFFFF), 0);
  }
  {
    // Cut inside the long: its top byte lies past the end.
    QvTestBattleRomInstall image(rom, 0x123458);
    EXPECT_EQ(QvBattleRomWord(0x123456), 0x2211);
    EXPECT_EQ(QvBattleRomLong(0x123456), 0x002211);
  }
  QvTestBattleRomInstall none(rom, 0);
  EXPECT_EQ(QvBattleRomWord(0x123456), 0);
  EXPECT_EQ(QvBattleRomLong(0x123456), 0);
}

}  // namespace
