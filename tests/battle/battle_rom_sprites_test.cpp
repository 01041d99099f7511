/*
 * Checks the readers that supply battle sprites from the ROM image: VRAM bases, sheet pairs, the
 * shadow's palette and tiles, effect and fixed tiles, and a combatant's status icon and status
 * look. The last two also depend on work RAM, which the tests fill through Set8 before the call.
 * SetUp writes small tables at the image offsets the readers use, and the tests then install the
 * ROM and compare values or addresses. A refused index gives 0 or a null pointer, while the status
 * look reports its outcome through its outputs alone.
 */
#include "battle/battle_rom_sprites.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "field/wram.h"
#include "support/battle_rom_fixture.h"

namespace {

constexpr uint32_t kCmb4 = 0x5E2D + 128 * 4;  // combatant 4's record

struct BattleRomSprites : ::testing::Test {
  QvTestRom rom = QvTestRomMake();
  std::unique_ptr<QvWram> w{new QvWram{}};

  // Takes an offset from the start of work RAM, so tests can write $A48E + slot as it stands.
  void Set8(uint32_t off, uint8_t v) { QvWramWrite8(w.get(), kQvWramBase + off, v); }

  void SetUp() override {
    // The low byte of each planted word is its index, and the high byte tells which of the four
    // tables it came from.
    for (int32_t k = 0; k < 11; k++) QvTestRomPut16(rom, 0x0EF17C + 2 * k, uint16_t(0x1100 + k));
    for (int32_t k = 0; k < 8; k++) QvTestRomPut16(rom, 0x0EF156 + 2 * k, uint16_t(0x2200 + k));
    // These eight words end at 0x0CF977, where the next table begins. An index of 8 would
    // therefore read the other table's first word, and the pair reader has to refuse it.
    for (int32_t k = 0; k < 8; k++) QvTestRomPut16(rom, 0x0CF967 + 2 * k, uint16_t(0x3300 + k));
    for (int32_t k = 0; k < 8; k++) QvTestRomPut16(rom, 0x0CF977 + 2 * k, uint16_t(0x4400 + k));
    // Three little-endian colours, 0x7C01, 0x03E0 and 0x001F, which become entries 13 to 15 of the
    // shadow's palette.
    QvTestRomPutBlock(rom, 0x3F9E0A, {0x01, 0x7C, 0xE0, 0x03, 0x1F, 0x00});
    // Status icon parts: state 2, frame byte 1.
    QvTestRomPutBlock(rom, 0x0CF6D4 + 4 * 2 + 1, {0x10, 0x20, 0x35, 0x08});
    // Status looks: status byte 1 mask 4 (tint 5, class 7); status byte 0
    // mask $80 (tint with bit 7, class $FF); the end.
    QvTestRomPutBlock(rom, 0x0CF77F, {0x01, 0x04, 0x05, 0x07, 0x00, 0x80, 0x85, 0xFF, 0x80});
  }
};

TEST_F(BattleRomSprites, SheetBasesAndPairs) {
  QvTestBattleRomInstall image(rom);
  uint16_t a = 0, b = 0;
  // Group 9 AND 7 is 1, hence 0x2201 below. The first index is not wrapped: 11 is refused, as that
  // table has entries 0 to 10.
  ASSERT_EQ(QvBattleRomVramBases(3, 9, &a, &b), 1);  // the group is taken AND 7
  EXPECT_EQ(a, 0x1103);
  EXPECT_EQ(b, 0x2201);
  EXPECT_EQ(QvBattleRomVramBases(11, 0, &a, &b), 0);
  ASSERT_EQ(QvBattleRomSheetPair(7, &a, &b), 1);
  EXPECT_EQ(a, 0x3307);
  EXPECT_EQ(b, 0x4407);
  EXPECT_EQ(QvBattleRomSheetPair(8, &a, &b), 0);
}

TEST_F(BattleRomSprites, TheShadowsPaletteAndTiles) {
  QvTestBattleRomInstall image(rom);
  uint16_t pal[16];
  ASSERT_EQ(QvBattleRomShadowPalette(pal), 1);
  for (int k = 0; k < 13; k++) EXPECT_EQ(pal[k], 0) << k;
  EXPECT_EQ(pal[13], 0x7C01);
  EXPECT_EQ(pal[14], 0x03E0);
  EXPECT_EQ(pal[15], 0x001F);
  EXPECT_EQ(QvBattleRomShadowTile(0), image.Bytes() + 0x115E82);
  EXPECT_EQ(QvBattleRomShadowTile(1), image.Bytes() + 0x115EA2);
  // Tiles 2 and 3 are blank but still exist: the reader gives 32 zero bytes for them, and null
  // only outside 0 to 3.
  for (int t : {2, 3}) {
    const uint8_t* blank = QvBattleRomShadowTile(t);
    ASSERT_NE(blank, nullptr);
    for (int k = 0; k < 32; k++) EXPECT_EQ(blank[k], 0);
  }
  EXPECT_EQ(QvBattleRomShadowTile(4), nullptr);
  EXPECT_EQ(QvBattleRomShadowTile(-1), nullptr);
}

TEST_F(BattleRomSprites, EffectTilesOnlyAbove415) {
  QvTestBattleRomInstall image(rom);
  EXPECT_EQ(QvBattleRomFxTile(415), nullptr);
  EXPECT_EQ(QvBattleRomFxTile(416), image.Bytes() + 0x110500 + 32 * 416);
  EXPECT_EQ(QvBattleRomFxTile(-5), nullptr);
}

// The base differs from group to group, so numbers that are far apart can be neighbours in the
// image: tile 16 is at 0x3F9D30, right after tile 1 at 0x3F9D10. Tiles 22 and 23 give the same
// addresses as 18 and 19.
TEST_F(BattleRomSprites, FixedObjTilesAddThirtyTwoTimesTheNumberToTheirBase) {
  QvTestBattleRomInstall image(rom);
  struct Case {
    int32_t tile, off;  // -1: none
  } cases[] = {
      {0, 0x3F9CF0},  {1, 0x3F9D10},  {2, 0x115E82},  {3, 0x115EA2},  {6, 0x115EC2},  {7, 0x115EE2}, {16, 0x3F9D30},
      {17, 0x3F9D50}, {18, 0x115F02}, {19, 0x115F22}, {22, 0x115F02}, {23, 0x115F22}, {4, -1},       {5, -1},
      {8, -1},        {15, -1},       {20, -1},       {24, -1},       {-1, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(QvBattleRomObjTile(c.tile), c.off < 0 ? nullptr : image.Bytes() + c.off) << c.tile;
}

TEST_F(BattleRomSprites, TheStatusIconWhileShownInStates0To3) {
  QvTestBattleRomInstall image(rom);
  Set8(0xA48E + 4, 1);
  Set8(0xA4DB + 4, 2);
  Set8(0xA4D0 + 4, 1);
  Set8(0xA5E3, 0x06);
  int32_t x = 0, y = 0, tile = 0, pal = 0;
  ASSERT_EQ(QvBattleRomStatusIcon(w.get(), 4, &x, &y, &tile, &pal), 1);
  EXPECT_EQ(x, 0x10);
  EXPECT_EQ(y, 0x20);
  // The part's tile byte $35 comes back with $100 added, though bit 0 is clear in both attribute
  // bytes, $08 and $06.
  EXPECT_EQ(tile, 0x135);
  // Bits 1 to 3 of each attribute byte count: $06 in $A5E3 gives 3, the part's $08 gives 4, and
  // together they make 7.
  EXPECT_EQ(pal, 3 | 4);
  Set8(0xA4DB + 4, 4);
  EXPECT_EQ(QvBattleRomStatusIcon(w.get(), 4, &x, &y, &tile, &pal), 0);
  Set8(0xA4DB + 4, 2);
  Set8(0xA48E + 4, 0);
  EXPECT_EQ(QvBattleRomStatusIcon(w.get(), 4, &x, &y, &tile, &pal), 0);
  EXPECT_EQ(QvBattleRomStatusIcon(w.get(), 11, &x, &y, &tile, &pal), 0);
}

TEST_F(BattleRomSprites, TheStatusLookIsTheFirstRecordWhoseMaskMeets) {
  QvTestBattleRomInstall image(rom);
  // A record names a status byte (0 is +$1D, 1 is +$1E), a mask, a tint and a class. Class $FF
  // reads as the default 3 and a tint with bit 7 as -1. The row with $7F and $FB sets every bit
  // outside the two masks, so nothing matches. The party reader leaves out the flag, so it keeps
  // class 3 where the other gives 18.
  struct Case {
    const char* what;
    uint8_t status0, status1, byte2, seen;  // +$1D, +$1E, +$02, $A09B + slot
    int32_t cls, tint, flag, pcCls;
  } cases[] = {
      {"the first record", 0x00, 0x04, 0, 0, 7, 5, 0, 7},
      {"the second record: class $FF and tint bit 7", 0x80, 0x00, 0, 0, 3, -1, 0, 3},
      {"both met: the first wins", 0x80, 0x04, 0, 0, 7, 5, 0, 7},
      {"none", 0x7F, 0xFB, 0, 0, 3, -1, 0, 3},
      {"none with +$02 bit 0: the flag", 0x00, 0x00, 1, 0, 18, -1, 1, 3},
      {"none with +$02 bit 0 but $A09B set", 0x00, 0x00, 1, 1, 3, -1, 0, 3},
      {"a match keeps the flag off", 0x00, 0x04, 1, 0, 7, 5, 0, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Set8(kCmb4 + 0x1D, c.status0);
    Set8(kCmb4 + 0x1E, c.status1);
    Set8(kCmb4 + 0x02, c.byte2);
    Set8(0xA09B + 4, c.seen);
    // No expected value is -9, so an output the reader fails to write is caught.
    int32_t cls = -9, tint = -9, flag = -9;
    QvBattleRomStatusLook(w.get(), 4, &cls, &tint, &flag);
    EXPECT_EQ(cls, c.cls);
    EXPECT_EQ(tint, c.tint);
    EXPECT_EQ(flag, c.flag);
    // Reset again, or results left by the first reader could pass for the party reader's.
    cls = tint = -9;
    QvBattleRomStatusLookPc(w.get(), 4, &cls, &tint);
    EXPECT_EQ(cls, c.pcCls);
    EXPECT_EQ(tint, c.tint);
  }
}

TEST_F(BattleRomSprites, AShortImageOrNoneMakesEveryReaderFail) {
  Set8(0xA48E + 4, 1);
  Set8(0xA4DB + 4, 2);
  Set8(0xA4D0 + 4, 1);
  // Meets the first record's mask, so class 7 can come only from the ROM record and not from the
  // default.
  Set8(kCmb4 + 0x1E, 0x04);
  QvWram* wr = w.get();
  // Even the blank shadow tile needs an image that reaches 0x115EA2, the end of shadow tile 0. The
  // status look needs just its first record, 0x0CF77F + 4 = 0x0CF783, because the scan stops at a
  // match.
  const QvTestRomNeed cases[] = {
      {"sheet bases", 0xEF1A0,
       [] {
         uint16_t a, b;
         return QvBattleRomVramBases(3, 1, &a, &b) == 1;
       }},
      {"sheet pair", 0xCF987,
       [] {
         uint16_t a, b;
         return QvBattleRomSheetPair(7, &a, &b) == 1;
       }},
      {"shadow palette", 0x3F9E10,
       [] {
         uint16_t p[16];
         return QvBattleRomShadowPalette(p) == 1;
       }},
      {"shadow tile", 0x115EC2, [] { return QvBattleRomShadowTile(1) != nullptr; }},
      {"blank shadow tile", 0x115EA2, [] { return QvBattleRomShadowTile(2) != nullptr; }},
      {"effect tile", 0x110500 + 32 * 417, [] { return QvBattleRomFxTile(416) != nullptr; }},
      {"fixed tile", 0x115F42, [] { return QvBattleRomObjTile(23) != nullptr; }},
      {"status icon", 0x0CF6E1,
       [wr] {
         int32_t x, y, t, p;
         return QvBattleRomStatusIcon(wr, 4, &x, &y, &t, &p) == 1;
       }},
      {"status look", 0x0CF783,
       [wr] {
         int32_t c, t, f;
         QvBattleRomStatusLook(wr, 4, &c, &t, &f);
         // The reader returns nothing, so a failed read has to show as a class other than 7.
         return c == 7;
       }},
      {"party status look", 0x0CF783,
       [wr] {
         int32_t c, t;
         QvBattleRomStatusLookPc(wr, 4, &c, &t);
         return c == 7;
       }},
  };
  QvTestExpectRomNeeds(rom, cases);
}

}  // namespace
