#include <gtest/gtest.h>

#include "battle/battle_wram.h"
#include "battle/screen_bits.h"
#include "support/battle_frame_rig.h"
#include "support/battle_rom_fixture.h"
#include "support/screen_bits_rom.h"

namespace {

constexpr uint32_t Row(int32_t k) { return 0xC867 + 45u * uint32_t(k); }

struct Lines {
  QvBattleFrameRig rig;
  QvBattleContext* ctx = rig.ctx.get();
  QvWram* w = rig.w;
  uint8_t Get(uint32_t off) const { return QvBattleRd8(w, off); }
  uint16_t Get16(uint32_t off) const { return QvBattleRd16(w, off); }
  void Set(uint32_t off, uint32_t v) { QvBattleWr8(w, off, v); }
};

TEST(BgLinesInit, BuildsTheFourSlopesAndTheirEnds) {
  Lines l;
  QvBattleFill(l.w, 0xC000, 0x200, 0x77);
  QvBattleBgLinesInit(l.w);
  EXPECT_EQ(l.Get(0xC02F), 0);
  EXPECT_EQ(l.Get(0xC030), 1);
  EXPECT_EQ(l.Get(0xC031), 0xE8);            // 0xE8AB / 256
  EXPECT_EQ(l.Get(0xC030 + 4 * 23 + 1), 0xE1);  // 0xE8AB - 85 x 23 = 0xE108
  EXPECT_EQ(l.Get(0xC090), 0x81);
  EXPECT_EQ(l.Get(0xC091), 0xE0);
  EXPECT_EQ(l.Get(0xC090 + 4 * 22 + 1), 0xE7);  // 0xE055 + 85 x 22 = 0xE79B
  EXPECT_EQ(l.Get(0xC0F0), 1);
  EXPECT_EQ(l.Get(0xC0F1), 0xE8);
  EXPECT_EQ(l.Get(0xC0F0 + 4 * 11 + 1), 0xE1);  // 0xE856 - 170 x 11 = 0xE1B8
  EXPECT_EQ(l.Get(0xC120 + 1), 0xE0);
  EXPECT_EQ(l.Get(0xC120 + 4 * 10 + 1), 0xE7);  // 0xE0AA + 170 x 10 = 0xE74E
  // The 4-byte ends 0x00E00000 come last.
  for (uint32_t at : {0xC0EBu, 0xC14Bu}) {
    EXPECT_EQ(l.Get16(at), 0x0000) << std::hex << at;
    EXPECT_EQ(l.Get16(at + 2), 0x00E0) << std::hex << at;
  }
  EXPECT_EQ(l.Get(0xC032), 0);  // the cleared rest of an entry
  EXPECT_EQ(l.Get(0xC02E), 0x77);
  EXPECT_EQ(l.Get(0xC14F), 0x77);
}

TEST(BgLinesLoad, CopiesTheNineRowsOfTheSet) {
  QvTestRom rom = QvTestRomMake();
  QvTestBgLineSet(rom, 8, 0x0100, 0x01);
  QvTestBattleRomInstall image(rom);
  Lines l;
  QvBattleBgLinesLoad(l.w, 8);
  for (int32_t k = 0; k < 9; k++) {
    EXPECT_EQ(l.Get(Row(k)), uint8_t(0x10 * k + 1)) << k;
    EXPECT_EQ(l.Get(Row(k) + 29), uint8_t(0x10 * k + 30)) << k;
    EXPECT_EQ(l.Get(Row(k) + 30), 0) << k;  // a row's last 15 bytes are not loaded
  }
  // The alternate layout's third row.
  l.Set(0x2A21, 1);
  QvBattleBgLinesLoad(l.w, 8 + 256);  // the set is a byte
  EXPECT_EQ(l.Get(Row(2)), uint8_t(0x10 * 9 + 1));
  EXPECT_EQ(l.Get(Row(3)), uint8_t(0x10 * 3 + 1));
}

TEST(BgLinesLoad, StopsAtTheFirstRowOutsideTheImage) {
  QvTestRom rom = QvTestRomMake();
  QvTestBgLineSet(rom, 0, 0x0000, 0x01);
  // Row 4's bytes straddle the end of an image cut at 0x0F0000; rows 5-8
  // would fit but the load has stopped.
  QvTestRomPut16(rom, 0x0EF596, 0xFFF0);
  QvTestBattleRomInstall image(rom, 0x0F0000);
  Lines l;
  QvBattleBgLinesLoad(l.w, 0);
  EXPECT_EQ(l.Get(Row(3)), 0x31);
  for (int32_t k = 4; k < 9; k++) EXPECT_EQ(l.Get(Row(k)), 0) << k;
}

TEST(BgLinesLoad, NothingWithoutAnImageOrPastIt) {
  Lines l;
  {
    QvTestRom rom = QvTestRomMake();
    QvTestBattleRomInstall none(rom, 0);
    QvBattleBgLinesLoad(l.w, 8);
  }
  {
    QvTestRom rom = QvTestRomMake();
    QvTestBgLineSet(rom, 8, 0x0100, 0x01);
    QvTestBattleRomInstall cut(rom, 0x0EF24E + 2 * 8 + 1);  // the base word's last byte is missing
    QvBattleBgLinesLoad(l.w, 8);
  }
  for (int32_t k = 0; k < 9; k++) EXPECT_EQ(l.Get(Row(k)), 0) << k;
}

// Rows filled with 0x40 and the two words at 0x400, to watch the slides.
void Slidable(Lines& l) {
  for (int32_t k = 0; k < 9; k++) QvBattleFill(l.w, Row(k), 30, 0x40);
  QvBattleWr16(l.w, 0xC94F, 0x400);
  QvBattleWr16(l.w, 0xC8F5, 0x400);
}

TEST(BgLinesTick, AnInwardSlideStepsTwiceAFrameAndEndsWithItsCount) {
  Lines l;
  Slidable(l);
  l.Set(0xCA1E, 0x01);
  l.Set(0xCA1F, 3);
  QvBattleBgLinesTick(l.ctx);
  EXPECT_EQ(l.Get(Row(0) + 3), 0x3E);
  EXPECT_EQ(l.Get(Row(8) + 9), 0x3E);
  EXPECT_EQ(l.Get(Row(4) + 6), 0x44);
  EXPECT_EQ(l.Get(Row(4) + 4), 0x40);
  EXPECT_EQ(l.Get16(0xC94F), 0x400 - 8);
  EXPECT_EQ(l.Get(0xCA1F), 1);
  QvBattleBgLinesTick(l.ctx);  // the third step ends the count; the fourth stops
  EXPECT_EQ(l.Get(Row(0) + 3), 0x3D);
  EXPECT_EQ(l.Get16(0xC8F5), 0x400 - 12);
  EXPECT_EQ(l.Get(0xCA24), 1);
  EXPECT_EQ(l.Get(0xCA25), 2);
  EXPECT_EQ(l.Get(0xCA1E), 0);
  EXPECT_EQ(l.ctx->bgLinesHeld, 0);
}

TEST(BgLinesTick, AnOutwardSlideEndsAtItsCountWithOffsetZero) {
  Lines l;
  Slidable(l);
  l.Set(0xCA1E, 0x80);
  l.Set(0xCA1F, 2);
  l.Set(0xCA25, 7);
  QvBattleBgLinesTick(l.ctx);
  EXPECT_EQ(l.Get(Row(1) + 3), 0x42);
  EXPECT_EQ(l.Get(Row(1) + 6), 0x3C);
  EXPECT_EQ(l.Get16(0xC94F), 0x400 + 8);
  EXPECT_EQ(l.Get(0xCA1E), 0);
  EXPECT_EQ(l.Get(0xCA24), 1);
  EXPECT_EQ(l.Get(0xCA25), 0);
}

TEST(BgLinesTick, ModeFFLoadsTheShownSetAndHoldsForTheReload) {
  QvTestRom rom = QvTestRomMake();
  QvTestBgLineSet(rom, 5, 0x0000, 0x01);
  QvTestBattleRomInstall image(rom);
  Lines l;
  l.Set(0xCA1E, 0xFF);
  l.Set(0xCA22, 5);
  l.Set(0xCA25, 2);
  l.Set(0xCA1F, 0);
  QvBattleBgLinesTick(l.ctx);
  EXPECT_EQ(l.ctx->bgLinesHeld, 1);
  EXPECT_EQ(l.Get(0xCA25), 0);
  EXPECT_EQ(l.Get(Row(0)), 0x01);
  EXPECT_EQ(l.Get(0xCA1E), 0);  // mode 1 with no count left stops in the second step
}

TEST(BgReload, LoadsTheWantedSetPlusItsOffsetsOnceItDiffers) {
  QvTestRom rom = QvTestRomMake();
  QvTestBgLineSet(rom, 0x13, 0x0000, 0x05);
  QvTestBattleRomInstall image(rom);
  Lines l;
  l.ctx->frame = 10;
  l.ctx->bgLinesHeld = 1;
  l.Set(0xCA21, 0x10);
  l.Set(0xCA22, 0x10);
  l.Set(0xCCEC, 0x01);
  l.Set(0xCA25, 0x02);
  QvBattleBgReload(l.ctx);
  EXPECT_EQ(l.Get(Row(0)), 0);  // the same set and nothing pending
  l.Set(0xCA24, 1);
  l.Set(0x007C, 1);
  QvBattleBgReload(l.ctx);
  EXPECT_EQ(l.Get(Row(0)), 0);  // held off by $007C bit 0
  l.Set(0x007C, 0);
  l.ctx->frame = 2;
  QvBattleBgReload(l.ctx);
  EXPECT_EQ(l.Get(Row(0)), 0);  // not before the battle is past its start
  l.ctx->frame = 10;
  QvBattleBgReload(l.ctx);
  EXPECT_EQ(l.Get(Row(0)), 0x05);
  EXPECT_EQ(l.Get(0xCA24), 0);
  EXPECT_EQ(l.ctx->bgLinesHeld, 0);
  QvBattleFill(l.w, Row(0), 1, 0);
  l.Set(0xCA21, 0x10);
  QvBattleBgReload(l.ctx);
  EXPECT_EQ(l.Get(Row(0)), 0);
  l.Set(0xCA21, 0x12);  // a new wanted set: 0x01 + 0x02 + 0x12 = 0x15, not in the image
  QvBattleBgReload(l.ctx);
  EXPECT_EQ(l.Get(0xCA22), 0x12);
}

}  // namespace
