/*
 * Checks the battle code's 16-bit multiply, its 32-by-16-bit division and the scaling by
 * twentieths, through the words they leave in memory. They share one work area from $28 to $33: a
 * factor or the dividend's low word in $28, the multiplier or divisor in $2A, the product's low
 * word or the quotient in $2C, the high word in $2E and the remainder in $32. What one call leaves
 * there is input to the next, so the tests pin the leftovers as well as the results, and some
 * chain two calls.
 */
#include "battle/battle_arith.h"

#include <gtest/gtest.h>

#include <memory>

#include "field/wram.h"

namespace {

// gtest builds a new fixture for each test but not for each table row, so the table tests call
// SetUp again themselves to bring back the filler and the borders.
struct Scratch : ::testing::Test {
  std::unique_ptr<QvWram> w{new QvWram{}};
  uint16_t Get(uint32_t off) const { return QvWramRead16(w.get(), kQvWramBase + off); }
  void Set(uint32_t off, uint16_t v) { QvWramWrite16(w.get(), kQvWramBase + off, v); }
  void SetUp() override {
    // Bytes the routines must leave alone, and leftovers they must overwrite.
    for (uint32_t off = 0x28; off <= 0x33; off++) QvWramWrite8(w.get(), kQvWramBase + off, 0xA5);
    // The borders differ from the filler, so a write that runs one byte past either end shows up.
    QvWramWrite8(w.get(), kQvWramBase + 0x27, 0x5A);
    QvWramWrite8(w.get(), kQvWramBase + 0x34, 0x5A);
  }
  void ExpectBordersKept() const {
    EXPECT_EQ(QvWramRead8(w.get(), kQvWramBase + 0x27), 0x5A);
    EXPECT_EQ(QvWramRead8(w.get(), kQvWramBase + 0x34), 0x5A);
  }
};

using BattleMul16 = Scratch;

TEST_F(BattleMul16, LeavesTheFullProductAndTheCarryInAsTheMultiplier) {
  struct Case {
    uint16_t a, b;
    int carryIn;
  } cases[] = {
      {0xFFFF, 0xFFFF, 0}, {0xFFFF, 0xFFFF, 1}, {0x1234, 0x5678, 0}, {0x0000, 0x1234, 1},
      {0x0007, 0x0000, 0}, {0x0001, 0x8000, 0}, {0x8000, 0x8000, 1}, {0x00FF, 0x0101, 1},
  };
  for (const Case& c : cases) {
    SetUp();
    Set(0x28, c.a);
    Set(0x2A, c.b);
    SCOPED_TRACE(testing::Message() << std::hex << c.a << " x " << c.b << " carry " << c.carryIn);
    EXPECT_EQ(QvBattleMul16(w.get(), c.carryIn), 0);
    // Without the cast both factors would be promoted to int, and $FFFF x $FFFF would overflow it.
    const uint32_t product = uint32_t(c.a) * c.b;
    EXPECT_EQ(Get(0x2C), product & 0xFFFF);
    EXPECT_EQ(Get(0x2E), product >> 16);
    EXPECT_EQ(Get(0x28), c.a);
    // The multiplier is used up, so a caller that needs it again must store it anew.
    EXPECT_EQ(Get(0x2A), c.carryIn);
    EXPECT_EQ(Get(0x30), 0xA5A5);
    EXPECT_EQ(Get(0x32), 0xA5A5);
    ExpectBordersKept();
  }
}

using BattleDiv32 = Scratch;

// When the division runs to its end, $2C gets quotient bits 0 to 15, the return value is bit 16
// and $28 gets the bits from 17 up: $00050001 / 2 = $28000 leaves $8000, 0 and 1. A low word or
// divisor of 0 stops it early, with the dividend words unchanged and the carry handed back.
TEST_F(BattleDiv32, LeavesTheGamesQuotientRemainderAndShiftedWords) {
  struct Case {
    const char* what;
    uint16_t hi, lo, divisor;
    int carry;
    uint16_t quot, rem, lo2, hi2;
    int carryOut;
  } cases[] = {
      {"a small division", 0x0000, 100, 7, 0, 14, 2, 0x0000, 0x0000, 0},
      {"the carry comes back as $8000 in the high word", 0x0000, 100, 7, 1, 14, 2, 0x0000, 0x8000, 0},
      {"the quotient's top bits move down into $28", 0xFFFF, 0xFFFF, 1, 0, 0xFFFF, 0, 0x7FFF, 0x0000, 1},
      {"the quotient's bit 16 is dropped", 0x0005, 0x0001, 2, 0, 0x8000, 1, 0x0001, 0x0000, 0},
      {"a low word of 0 stops it: the quotient is 0", 0x0001, 0x0000, 1, 0, 0, 0, 0x0000, 0x0001, 0},
      {"a divisor of 0 stops it", 0x1234, 0x5678, 0, 1, 0, 0, 0x5678, 0x1234, 1},
      {"a divisor above $8000 loses the remainder's bit 15", 0x0001, 0x0001, 0x8001, 0, 0, 1, 0x0000, 0x0000, 0},
      {"a divisor above the dividend", 0x0000, 0x0005, 0x0100, 0, 0, 5, 0x0000, 0x0000, 0},
  };
  for (const Case& c : cases) {
    SetUp();
    Set(0x28, c.lo);
    Set(0x2A, c.divisor);
    Set(0x2E, c.hi);
    SCOPED_TRACE(c.what);
    EXPECT_EQ(QvBattleDiv32(w.get(), c.carry), c.carryOut);
    EXPECT_EQ(Get(0x2C), c.quot);
    EXPECT_EQ(Get(0x32), c.rem);
    EXPECT_EQ(Get(0x28), c.lo2);
    EXPECT_EQ(Get(0x2E), c.hi2);
    EXPECT_EQ(Get(0x2A), c.divisor);
    EXPECT_EQ(Get(0x30), 0xA5A5);
    ExpectBordersKept();
  }
}

// Every dividend here has a nonzero low word, as a 0 there would stop the division.
TEST_F(BattleDiv32, ExactBelowDivisorsOf8000) {
  const uint32_t dividends[] = {1, 99, 0x0001FFFF, 0x12345678, 0x7FFF0001, 0xFFFF0001};
  const uint16_t divisors[] = {1, 3, 20, 0x0100, 0x1234, 0x7FFF};
  for (uint32_t n : dividends)
    for (uint16_t d : divisors) {
      Set(0x28, uint16_t(n));
      Set(0x2E, uint16_t(n >> 16));
      Set(0x2A, d);
      QvBattleDiv32(w.get(), 0);
      SCOPED_TRACE(testing::Message() << std::hex << n << " / " << d);
      EXPECT_EQ(Get(0x2C), uint16_t(n / d));
      EXPECT_EQ(Get(0x32), n % d);
      EXPECT_EQ(Get(0x28), uint16_t((n / d) >> 17));
    }
}

TEST_F(BattleDiv32, AfterAMultiplyDividesTheWhole32BitProduct) {
  Set(0x28, 0x1234);
  Set(0x2A, 0x5678);
  QvBattleMul16(w.get(), 0);  // 0x06260060
  // Only the low word has to move: the product's high word is already in $2E, where the division
  // reads it.
  Set(0x28, Get(0x2C));
  Set(0x2A, 0x1000);
  QvBattleDiv32(w.get(), 0);
  EXPECT_EQ(Get(0x2C), 0x6260);
  EXPECT_EQ(Get(0x32), 0x0060);
}

TEST_F(BattleDiv32, AfterADivisionWithCarrySeesTheHighWordItLeft) {
  Set(0x28, 100);
  Set(0x2A, 7);
  Set(0x2E, 0);
  QvBattleDiv32(w.get(), 1);  // leaves $2E-$2F = $8000
  Set(0x28, 1);
  Set(0x2A, 0x4000);
  QvBattleDiv32(w.get(), 0);  // $80000001 / $4000
  EXPECT_EQ(Get(0x2C), 0x0000);
  EXPECT_EQ(Get(0x28), 0x0001);  // the quotient $20000 shifted right by 17
  EXPECT_EQ(Get(0x32), 0x0001);
}

using BattleScale20 = Scratch;

// The quotient is rounded down before the one is added: 99 x 10 = 990 gives 49 remainder 10, so
// 50.
TEST_F(BattleScale20, IsValueTimesKOver20PlusOneWithTheDivisionsLeftovers) {
  struct Case {
    uint8_t value;
    uint16_t k;
    uint16_t result, rem;
  } cases[] = {
      {0, 5, 1, 0},        // a zero product stops the division: quotient 0
      {1, 0, 1, 0},
      {200, 5, 51, 0},
      {255, 15, 192, 5},   // 3825 / 20 = 191 r 5
      {100, 4, 21, 0},
      {99, 10, 50, 10},
      {255, 300, 3826, 0},  // a product past 16 bits is divided whole
  };
  for (const Case& c : cases) {
    SetUp();
    SCOPED_TRACE(testing::Message() << int(c.value) << " x " << c.k);
    EXPECT_EQ(QvBattleScale20(w.get(), c.value, c.k), c.result);
    EXPECT_EQ(Get(0x2C), uint16_t(c.result - 1));
    EXPECT_EQ(Get(0x2A), 20);
    EXPECT_EQ(Get(0x32), c.rem);
    EXPECT_EQ(Get(0x2E), 0);
    EXPECT_EQ(Get(0x30), 0xA5A5);
  }
}

}  // namespace
