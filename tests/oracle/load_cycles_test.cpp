/*
 * Checks one running cycle counter that the calls share: adds accumulate in 64 bits, reading the
 * total leaves it alone, and a take or a reset sets it back to zero.
 */
#include "oracle/load_cycles.h"

#include <gtest/gtest.h>

namespace {

TEST(LoadCycles, TotalAddsUpUntilTakenAndThenStartsAgain) {
  QvLoadCyclesReset();
  QvLoadCyclesAdd(2716);
  QvLoadCyclesAdd(152);
  EXPECT_EQ(QvLoadCyclesTotal(), 2868);
  EXPECT_EQ(QvLoadCyclesTotal(), 2868);
  EXPECT_EQ(QvLoadCyclesTake(), 2868);
  EXPECT_EQ(QvLoadCyclesTotal(), 0);
  QvLoadCyclesAdd(3000000000LL);  // past 32 bits
  QvLoadCyclesAdd(3000000000LL);
  EXPECT_EQ(QvLoadCyclesTake(), 6000000000LL);
  QvLoadCyclesAdd(5);
  QvLoadCyclesReset();
  EXPECT_EQ(QvLoadCyclesTake(), 0);
}

}  // namespace
