/*
 * Checks the battle's two table-driven draws, the ranged one with its index at $26 and the modulo
 * one with its index at $B3E6, against a ROM table whose bytes the tests can compute. The fixture
 * plants the table and some markers in work RAM; a test sets the index, draws, then compares the
 * result, the moved index and the scratch left behind. The scratch counts as much as the result:
 * $25 takes the base, $B31E the low byte of the count, and the words from $28 to $32 show whether
 * and how the division ran.
 */
#include "battle/battle_random.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "field/wram.h"
#include "support/battle_rom_fixture.h"

namespace {

// The table's byte at index i.
uint8_t TableAt(int i) { return uint8_t(i * 37 + 11); }

// 37 is odd, so the 256 table bytes all differ and a draw from a wrong index cannot give the
// expected raw byte. The loops over cases call SetUp again, which restores the table and the four
// markers but leaves the rest of work RAM as the last case left it.
struct BattleRand : ::testing::Test {
  std::unique_ptr<QvWram> w{new QvWram{}};
  QvTestRom rom = QvTestRomMake();
  void SetUp() override {
    uint8_t table[256];
    for (int i = 0; i < 256; i++) table[i] = TableAt(i);
    QvTestBattleRomRandTable(rom, table);
    // Scratch a draw must keep or overwrite.
    Set16(0x2C, 0xBEEF);
    Set16(0x30, 0xA5A5);
    Set8(0x25, 0x77);
    Set8(0xB31E, 0x77);
  }
  // max is inclusive: the count is max + 1, so Range(9, 0) draws from 0 to 9.
  int32_t Range(int32_t max, uint8_t base) {
    return QvBattleRandRange(w.get(), rom.data(), int32_t(rom.size()), max, base);
  }
  uint8_t Get8(uint32_t off) const { return QvWramRead8(w.get(), kQvWramBase + off); }
  uint16_t Get16(uint32_t off) const { return QvWramRead16(w.get(), kQvWramBase + off); }
  void Set8(uint32_t off, uint8_t v) { QvWramWrite8(w.get(), kQvWramBase + off, v); }
  void Set16(uint32_t off, uint16_t v) { QvWramWrite16(w.get(), kQvWramBase + off, v); }
};

// From max 255 up the base plays no part, not even $FF. Index 5 holds 5 * 37 + 11 = 196, and 196
// mod 256 is 196 for both bases. The expected modulus is taken in 64 bits because INT32_MAX + 1
// does not fit in 32.
TEST_F(BattleRand, CountsOf256OrMoreTakeThePlainModuloAndAlwaysAdvance) {
  struct Case {
    uint8_t index;
    int32_t max;
    uint8_t base;
  } cases[] = {{0x05, 255, 0}, {0x05, 255, 0xFF}, {0xFF, 255, 3}, {0x40, 299, 0}, {0x80, 1000, 7},
               {0x90, INT32_MAX, 0}};
  for (const Case& c : cases) {
    SetUp();
    Set8(0x26, c.index);
    SCOPED_TRACE(testing::Message() << "index " << int(c.index) << " max " << c.max << " base " << int(c.base));
    EXPECT_EQ(Range(c.max, c.base), TableAt(c.index) % (int64_t(c.max) + 1));
    EXPECT_EQ(Get8(0x26), uint8_t(c.index + 1));
    EXPECT_EQ(Get8(0x25), 0x77);  // the plain path writes no base, no count
    EXPECT_EQ(Get8(0xB31E), 0x77);
    EXPECT_EQ(Get16(0x2C), 0xBEEF);
  }
}

// 300 draws cross the table's end more than once; the index ends at 554 mod 256 = 42.
TEST_F(BattleRand, WalksTheTableInOrderAndWrapsAt256) {
  Set8(0x26, 0xFE);
  for (int k = 0; k < 300; k++)
    EXPECT_EQ(QvBattleRand(w.get(), rom.data(), int32_t(rom.size()), 255), TableAt((0xFE + k) & 0xFF)) << k;
  EXPECT_EQ(Get8(0x26), uint8_t(0xFE + 300));
}

// The base is stored and the count is not, unlike the next test's outcomes, which store both.
TEST_F(BattleRand, BaseFFReturnsCountWithoutTouchingTheIndex) {
  Set8(0x26, 0x10);
  Set16(0x28, 0x1111);
  Set16(0x2A, 0x2222);
  EXPECT_EQ(Range(9, 0xFF), 10);
  EXPECT_EQ(Get8(0x26), 0x10);
  EXPECT_EQ(Get8(0x25), 0xFF);
  EXPECT_EQ(Get8(0xB31E), 0x77);
  EXPECT_EQ(Get16(0x28), 0x1111);
  EXPECT_EQ(Get16(0x2A), 0x2222);
}

// For max 0 and base 2 the span is 1 - 2 = $FF as a byte. The result is then the byte at $33, 51 *
// 37 + 11 = 1898, low byte 106, with no base added.
TEST_F(BattleRand, OutcomesWithoutTheDivisionKeepTheIndex) {
  struct Case {
    const char* what;
    int32_t max;
    uint8_t base;
    uint8_t demo;
    int32_t result;
  } cases[] = {
      {"the demo battle gives the base", 9, 3, 0x20, 3},
      {"the demo battle gives the base, also 0", 99, 0, 0x20, 0},
      {"a count of 0", -1, 0, 0, 0},
      {"a count equal to the base gives the count", 4, 5, 0, 5},
      {"a span of $FF gives the raw byte", 0, 2, 0, TableAt(0x33)},
  };
  for (const Case& c : cases) {
    SetUp();
    Set8(0x26, 0x33);
    // Written for each case, since SetUp does not clear $2989 and the demo bit would carry over.
    Set8(0x2989, c.demo);
    Set16(0x28, 0x1111);
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Range(c.max, c.base), c.result);
    EXPECT_EQ(Get8(0x26), 0x33);
    EXPECT_EQ(Get8(0x25), c.base);
    EXPECT_EQ(Get8(0xB31E), uint8_t(c.max + 1));
    EXPECT_EQ(Get16(0x28), 0x1111);  // no division ran
    EXPECT_EQ(Get16(0x2C), 0xBEEF);
  }
}

// The span is count minus base as a byte, and the result is raw mod span plus base, again as a
// byte. $2A keeps the span and $32 the remainder: for 255 in 250..1 the remainder is 7, and 7 +
// 250 = 257 gives 1.
TEST_F(BattleRand, ARangedDrawDividesByTheSpanAndLeavesTheDivisionsScratch) {
  struct Case {
    uint8_t raw;  // placed at index 0x20
    int32_t max;
    uint8_t base;
    int32_t result;
  } cases[] = {
      {87, 9, 0, 7},      // 87 mod 10
      {87, 9, 3, 6},      // 87 mod 7, + 3
      {0, 9, 4, 4},       // a raw 0 stops the division: remainder 0
      {201, 99, 0, 1},    // 201 mod 100
      {255, 1, 250, 1},   // a span of 8 (2 - 250 as a byte): 255 mod 8 + 250, as a byte
  };
  for (const Case& c : cases) {
    SetUp();
    QvTestRomPut8(rom, kQvBattleRandTable + 0x20, c.raw);
    Set8(0x26, 0x20);
    Set16(0x2E, 0);
    SCOPED_TRACE(testing::Message() << int(c.raw) << " in " << int(c.base) << ".." << c.max);
    EXPECT_EQ(Range(c.max, c.base), c.result);
    EXPECT_EQ(Get8(0x26), 0x21);
    EXPECT_EQ(Get8(0x25), c.base);
    EXPECT_EQ(Get8(0xB31E), uint8_t(c.max + 1));
    EXPECT_EQ(Get16(0x2A), uint8_t(c.max + 1 - c.base));
    EXPECT_EQ(Get16(0x32), uint8_t(c.result - c.base));
    EXPECT_EQ(Get16(0x2E), 0);       // the division ran with the carry clear
    EXPECT_EQ(Get16(0x2C), 0xBEEF);  // the quotient is put back
    EXPECT_EQ(Get16(0x30), 0xA5A5);
  }
}

// $2E-$2F sit above the raw byte in the dividend, so a draw depends on what they hold. With 1
// there it is 65536 + 87, and mod 10 gives 3 in place of 7.
TEST_F(BattleRand, TheHighDividendWordTakesPartInTheRemainder) {
  QvTestRomPut8(rom, kQvBattleRandTable + 0x20, 87);
  Set8(0x26, 0x20);
  Set16(0x2E, 0);
  EXPECT_EQ(Range(9, 0), 7);
  Set8(0x26, 0x20);
  Set16(0x2E, 1);                // $10057 = 65623
  EXPECT_EQ(Range(9, 0), 3);
  Set8(0x26, 0x20);              // the first draw left $2E-$2F at 0 again
  EXPECT_EQ(Range(9, 0), 7);
}

// A refused call returns 0 without a write to $26, $25 or $B31E.
TEST_F(BattleRand, NothingWithoutARomOrForMaxBelowMinusOne) {
  Set8(0x26, 0x10);
  EXPECT_EQ(QvBattleRandRange(w.get(), nullptr, 0, 9, 0), 0);
  EXPECT_EQ(Range(-2, 0), 0);
  EXPECT_EQ(QvBattleRandMod(w.get(), nullptr, 0, 9), 0);
  EXPECT_EQ(Get8(0x26), 0x10);
  EXPECT_EQ(Get8(0x25), 0x77);
  EXPECT_EQ(Get8(0xB31E), 0x77);
}

// A missing byte still counts as a draw: it gives remainder 0, so the base 3 comes back and the
// index moves on.
TEST_F(BattleRand, TableBytesPastAShortImagesEndReadZero) {
  Set8(0x26, 0x20);
  // The image ends inside the table: index 0x20 lies past it.
  EXPECT_EQ(QvBattleRandRange(w.get(), rom.data(), kQvBattleRandTable + 0x10, 9, 3), 3);
  EXPECT_EQ(Get8(0x26), 0x21);
  EXPECT_EQ(QvBattleRand(w.get(), rom.data(), kQvBattleRandTable + 0x10, 255), 0);
}

// The byte at $FF is 9446 mod 256 = 230, so max 99 gives 30. INT32_MAX returns the byte 48
// unreduced.
TEST_F(BattleRand, TheSecondGeneratorIsTheModuloOfItsOwnIndex) {
  Set8(0x26, 0x10);
  Set8(0xB3E6, 0xFF);
  const int32_t len = int32_t(rom.size());
  EXPECT_EQ(QvBattleRandMod(w.get(), rom.data(), len, 99), TableAt(0xFF) % 100);
  EXPECT_EQ(Get8(0xB3E6), 0x00);
  EXPECT_EQ(QvBattleRandMod(w.get(), rom.data(), len, 1), TableAt(0x00) % 2);
  EXPECT_EQ(Get8(0xB3E6), 0x01);
  EXPECT_EQ(QvBattleRandMod(w.get(), rom.data(), len, INT32_MAX), TableAt(0x01));
  EXPECT_EQ(Get8(0xB3E6), 0x02);
  // Below 1 there is no draw.
  EXPECT_EQ(QvBattleRandMod(w.get(), rom.data(), len, 0), 0);
  EXPECT_EQ(Get8(0xB3E6), 0x02);
  EXPECT_EQ(Get8(0x26), 0x10);
  EXPECT_EQ(Get16(0x2C), 0xBEEF);
}

TEST_F(BattleRand, TheTraceLineGivesIndexRawCountBaseAndResult) {
  setenv("QV_BATTLE_RNGTRACE", "1", 1);
  QvBattleRandTestReset();
  QvTestRomPut8(rom, kQvBattleRandTable + 0x05, 0x57);
  Set8(0x26, 0x05);
  testing::internal::CaptureStderr();
  Range(9, 0);
  Range(9, 0xFF);
  Range(255, 0);  // the plain path prints nothing
  const std::string err = testing::internal::GetCapturedStderr();
  unsetenv("QV_BATTLE_RNGTRACE");
  QvBattleRandTestReset();
  // Base $FF draws nothing, but its line still shows the byte under the index, which the first
  // draw moved from 5 to 6: 6 * 37 + 11 = 233, printed as E9.
  EXPECT_EQ(err,
            "battlerng idx=05 raw=57 count=10 base=0 -> 7\n"
            "battlerng idx=06 raw=" +
                [] {
                  char b[3];
                  snprintf(b, sizeof b, "%02X", TableAt(6));
                  return std::string(b);
                }() +
                " count=10 base=255 -> 10\n");
}

}  // namespace
