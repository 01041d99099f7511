/*
 * Runs a table of texts through the number scanner and checks the result flag, the value and where
 * reading stopped, then checks that QvRunNumber gives the same value. Out-of-range numbers are
 * held at the int32_t limits but still use up all their digits.
 */
#include "run/arg_number.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

struct Case {
  const char* text;
  int base;
  int digits;
  int32_t value;
  int used;  // characters up to the end of the number
};

TEST(ArgNumber, ReadsTheUsualWayAndStopsAtTheRangeEnds) {
  const Case cases[] = {
      {"42", 10, 1, 42, 2},
      {"  -17z", 10, 1, -17, 5},
      {"+0", 10, 1, 0, 2},
      {"", 10, 0, 0, 0},
      {"  ", 10, 0, 0, 0},
      {"-", 10, 0, 0, 0},
      {"+-3", 10, 0, 0, 0},
      {"12a", 10, 1, 12, 2},
      {"2147483647", 10, 1, INT32_MAX, 10},
      {"2147483648", 10, 1, INT32_MAX, 10},
      {"-2147483648", 10, 1, INT32_MIN, 11},
      {"-2147483649", 10, 1, INT32_MIN, 11},
      {"123456789012345678901234567890", 10, 1, INT32_MAX, 30},
      {"1F5", 16, 1, 0x1F5, 3},
      {"01f5", 16, 1, 0x1F5, 4},
      {"0x071", 16, 1, 0x71, 5},
      {"0Xff", 16, 1, 0xFF, 4},
      {"-0x10", 16, 1, -16, 5},
      {"0xg", 16, 1, 0, 1},  // "0x" without a digit after it: the number is the 0
      {"g", 16, 0, 0, 0},
      {"FFFFFFFFFF", 16, 1, INT32_MAX, 10},
      {"7", 8, 0, 0, 0},  // only bases 10 and 16
  };
  for (const Case& c : cases) {
    // 99 shows that a failed scan writes 0 itself. Its end goes back to the start of the text,
    // even past blanks or a sign.
    int32_t v = 99;
    const char* end = nullptr;
    EXPECT_EQ(QvRunScanNumber(c.text, c.base, &v, &end), c.digits) << "'" << c.text << "'";
    EXPECT_EQ(v, c.value) << "'" << c.text << "'";
    EXPECT_EQ(end - c.text, c.used) << "'" << c.text << "'";
    EXPECT_EQ(QvRunNumber(c.text, c.base), c.value) << "'" << c.text << "'";
  }
  // A null text also sets both outputs, the value to 0 and the end to null.
  int32_t v = 5;
  const char* end = "x";
  EXPECT_EQ(QvRunScanNumber(nullptr, 10, &v, &end), 0);
  EXPECT_EQ(v, 0);
  EXPECT_EQ(end, nullptr);
  EXPECT_EQ(QvRunNumber(nullptr, 16), 0);
}

}  // namespace
