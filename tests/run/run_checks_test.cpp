#include "run/run_checks.h"

#include <gtest/gtest.h>

#include <string>

#include "support/arg_list.h"
#include "support/temp_files.h"

namespace {

struct Seen {
  int calls = 0;
  int argc = 0;
  int index = 0;
};

int Pass(void* user, int argc, char**, int index) {
  Seen* s = static_cast<Seen*>(user);
  s->calls++;
  s->argc = argc;
  s->index = index;
  return 0;
}

class RunChecks : public testing::Test {
 protected:
  void SetUp() override { QvRunChecksReset(); }
  void TearDown() override { QvRunChecksReset(); }
  QvTestNotes notes;
};

TEST_F(RunChecks, AFilledSlotRunsWithItsUserAndTheOthersKeepTheStandIn) {
  Seen seen;
  QvRunCheckSet(kQvRunCheckSram, Pass, &seen);
  QvTestArgs args{"--scene", "3", "--sramcheck", "s.srm"};
  EXPECT_EQ(QvRunCheckRun(kQvRunCheckSram, args.argc(), args.argv(), 3), 0);
  EXPECT_EQ(seen.calls, 1);
  EXPECT_EQ(seen.argc, 5);
  EXPECT_EQ(seen.index, 3);
  EXPECT_EQ(notes.text, "");
  EXPECT_EQ(QvRunCheckRun(kQvRunCheckLoad, args.argc(), args.argv(), 3), 1);
  // The stand-in names the option it was started with.
  EXPECT_EQ(notes.text, "[run] check --sramcheck NOT PORTED: the check does not run\n");
}

TEST_F(RunChecks, ANullFunctionOrAResetGivesTheSlotBackToTheStandIn) {
  Seen seen;
  QvRunCheckSet(kQvRunCheckTech, Pass, &seen);
  QvRunCheckSet(kQvRunCheckTech, nullptr, &seen);
  EXPECT_EQ(QvRunCheckRun(kQvRunCheckTech, 0, nullptr, 0), 1);
  QvRunCheckSet(kQvRunCheckItem, Pass, &seen);
  QvRunChecksReset();
  EXPECT_EQ(QvRunCheckRun(kQvRunCheckItem, 0, nullptr, 0), 1);
  EXPECT_EQ(seen.calls, 0);
  // Without the argument list the stand-in names the slot's own option.
  EXPECT_EQ(notes.text,
            "[run] check --techtest NOT PORTED: the check does not run\n"
            "[run] check --itemtest NOT PORTED: the check does not run\n");
}

TEST_F(RunChecks, ChecksOutsideTheTableNeverPass) {
  Seen seen;
  QvRunCheckSet(-1, Pass, &seen);
  QvRunCheckSet(kQvRunCheckCount, Pass, &seen);
  QvTestArgs args{"--x"};
  EXPECT_EQ(QvRunCheckRun(-1, args.argc(), args.argv(), 1), 1);
  EXPECT_EQ(QvRunCheckRun(kQvRunCheckCount, args.argc(), args.argv(), 99), 1);
  EXPECT_EQ(seen.calls, 0);
  EXPECT_EQ(QvRunCheckOption(kQvRunCheckCount), nullptr);
  EXPECT_EQ(QvRunCheckOption(-1), nullptr);
  EXPECT_EQ(notes.Count("NOT PORTED"), 2);
}

}  // namespace
