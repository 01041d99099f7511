/*
 * Checks two timing switches read from the environment, which are on unless their text starts with
 * 0. Each answer is kept from its first use until a reset, so the tests reset around their
 * environment changes. The fast rule depends on the NMI-hold rule: with the hold off it is off
 * too, whatever its own switch says.
 */
#include "oracle/timing_rules.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "support/temp_files.h"

namespace {

struct RuleCase {
  const char* nmiHold;  // null: unset
  const char* ifast;
  int wantNmiHold;
  int wantIfast;
};

class TimingRules : public testing::TestWithParam<RuleCase> {
 protected:
  void SetUp() override { QvTimingRulesTestReset(); }
  void TearDown() override { QvTimingRulesTestReset(); }
};

TEST_P(TimingRules, AnswerFromTheFirstCharacterOfTheirSwitches) {
  const RuleCase& c = GetParam();
  QvTestEnv a("QV_ORACLE_NMION_HOLD", c.nmiHold);
  QvTestEnv b("QV_ORACLE_IFAST", c.ifast);
  // Asked first, so it has to settle the NMI-hold rule by itself.
  EXPECT_EQ(QvTimingIfast(), c.wantIfast);
  EXPECT_EQ(QvTimingNmiHoldRead(), c.wantNmiHold);
  EXPECT_EQ(QvTimingNmiHold(), c.wantNmiHold);
}

INSTANTIATE_TEST_SUITE_P(Table, TimingRules,
                         testing::Values(RuleCase{nullptr, nullptr, 1, 1}, RuleCase{"1", "1", 1, 1},
                                         RuleCase{"", "", 1, 1}, RuleCase{"yes", nullptr, 1, 1},
                                         RuleCase{"0", nullptr, 0, 0}, RuleCase{"0", "1", 0, 0},
                                         RuleCase{"00", nullptr, 0, 0}, RuleCase{"0x", "yes", 0, 0},
                                         RuleCase{nullptr, "0", 1, 0}, RuleCase{"1", "00", 1, 0},
                                         RuleCase{nullptr, "", 1, 1}, RuleCase{" 0", " 0", 1, 1},
                                         RuleCase{"10", "01", 1, 0}));

TEST(TimingRulesLifetime, EachRuleIsReadAtItsFirstCallAndThenKept) {
  QvTimingRulesTestReset();
  QvTestEnv a("QV_ORACLE_NMION_HOLD", "1");
  QvTestEnv b("QV_ORACLE_IFAST", "0");
  // -1 means not read yet; looking at the state does not trigger the reading.
  EXPECT_EQ(QvTimingNmiHoldState(), -1);
  EXPECT_EQ(QvTimingIfastState(), -1);
  // Changes before the first call still count.
  setenv("QV_ORACLE_IFAST", "1", 1);
  EXPECT_EQ(QvTimingNmiHold(), 1);
  EXPECT_EQ(QvTimingNmiHoldState(), 1);
  EXPECT_EQ(QvTimingIfastState(), -1);
  setenv("QV_ORACLE_NMION_HOLD", "0", 1);  // too late for the NMI-hold rule
  // Uses the kept NMI-hold answer of 1, although the environment now says 0.
  EXPECT_EQ(QvTimingIfast(), 1);
  setenv("QV_ORACLE_IFAST", "0", 1);
  EXPECT_EQ(QvTimingNmiHoldRead(), 1);
  EXPECT_EQ(QvTimingIfast(), 1);
  QvTimingRulesTestReset();
  EXPECT_EQ(QvTimingNmiHoldState(), -1);
  EXPECT_EQ(QvTimingIfast(), 0);
  // Asking for the fast rule alone has also read and kept the hold rule.
  EXPECT_EQ(QvTimingNmiHoldState(), 0);
  QvTimingRulesTestReset();
}

}  // namespace
