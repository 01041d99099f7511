// "--passcost" and "--reloadcost" over the cost model's own routines: a
// synthetic ROM file in the working folder and a work-RAM capture.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "data/rom_image.h"
#include "oracle/cost/cost_walk.h"
#include "run/check_services.h"
#include "run/run_checks.h"
#include "support/arg_list.h"
#include "support/cost_location.h"
#include "support/temp_files.h"

namespace {

// Reports through two channels: the walk's count becomes the "5 drawn" of the output line and the
// return value becomes the pass price of 1000.
int32_t FakePass(void*, QvCostWalk* walk, uint32_t) {
  walk->count = 5;
  return 1000;
}
// The price depends on whether a from-op was given, so the printed sum shows which way the reload
// was called: with "c8" 300 + 70 = 370, without it 200 + 70 = 270.
int32_t FakePre(void*, QvCostWalk*, uint32_t, int32_t fromOp) { return fromOp ? 300 : 200; }
int32_t FakeSlot1(void*, QvCostWalk*, uint32_t) { return 70; }

// Runs each test inside its own temporary folder, since the ROM is looked up there by its default
// name.
class CostCheck : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    ASSERT_EQ(chdir(dir.path.c_str()), 0);
    QvCheckServicesTestReset();
    t = QvTestCostLocationMake(4, false);
    cap = QvTestWriteFile(dir.File("c.wram"), t.wram);
  }
  void TearDown() override {
    QvCostPassModelsTestReset();
    QvCheckServicesTestReset();
    // Goes back before the dir member is destroyed, so the process does not stay in the temporary
    // folder.
    ASSERT_EQ(chdir(old), 0);
  }
  // Kept out of SetUp so that a test can also run with no ROM present.
  void RomFile() { QvTestWriteFile(dir.File(kQvRomDefaultName), t.rom); }
  std::string Run(int (*check)(int, char**, int), std::initializer_list<const char*> a, int* code) {
    QvTestArgs args(a);
    testing::internal::CaptureStdout();
    *code = check(args.argc(), args.argv(), 1);
    return testing::internal::GetCapturedStdout();
  }
  char old[4096];
  QvTestDir dir;
  QvTestCostLocation t;
  std::string cap;
  QvTestNotes notes;
};

TEST_F(CostCheck, WithoutARomThePassIsRefused) {
  // Starts at a value that neither outcome uses, so a result that was never stored cannot pass for
  // 0 or 1.
  int code = -1;
  EXPECT_EQ(Run(QvCheckPassCost, {"--passcost", cap.c_str(), "21"}, &code),
            "passcost: loc 021 pre 0 pass 0 (slot-1 run 0, 0 drawn) total -1\n");
  EXPECT_EQ(code, 1);
  EXPECT_EQ(notes.Count("NOT PORTED"), 0);
  EXPECT_EQ(Run(QvCheckPassCost, {"--passcost", dir.File("none.wram").c_str(), "21"}, &code),
            "passcost: cannot open " + dir.File("none.wram") + "\n");
  EXPECT_EQ(code, 1);
}

TEST_F(CostCheck, ThePassAndTheReloadArePricedOnTheRomFile) {
  RomFile();
  QvCostPassModels m{};
  m.passWalk = FakePass;
  m.reloadPre = FakePre;
  m.slot1Run = FakeSlot1;
  QvCostPassModelsSet(&m);
  int code = -1;
  EXPECT_EQ(Run(QvCheckPassCost, {"--passcost", cap.c_str(), "21"}, &code),
            "passcost: loc 021 pre 0 pass 1000 (slot-1 run 0, 5 drawn) total 1000\n");
  EXPECT_EQ(code, 0);
  EXPECT_EQ(Run(QvCheckReloadCost, {"--reloadcost", cap.c_str(), "21", "c8"}, &code),
            "reloadcost: loc 021 pre 370 pass 1000 (slot-1 run 70, 5 drawn) total 1370\n");
  EXPECT_EQ(Run(QvCheckReloadCost, {"--reloadcost", cap.c_str(), "21"}, &code),
            "reloadcost: loc 021 pre 270 pass 1000 (slot-1 run 70, 5 drawn) total 1270\n");
  // The ROM and the models are still in place here, so the -1 comes from the location alone.
  EXPECT_EQ(Run(QvCheckPassCost, {"--passcost", cap.c_str(), "1F0"}, &code),
            "passcost: loc 1F0 pre 0 pass 0 (slot-1 run 0, 0 drawn) total -1\n");
}

TEST_F(CostCheck, APassWhoseModelIsMissingSaysItWasNotWalked) {
  RomFile();
  int code = -1;
  // No models were set, so the line also names the routine that was missing. The run without a ROM
  // ends at the same total of -1 but has no such suffix.
  EXPECT_EQ(Run(QvCheckPassCost, {"--passcost", cap.c_str(), "21"}, &code),
            "passcost: loc 021 pre 0 pass 0 (slot-1 run 0, 0 drawn) total -1 -- NOT WALKED: NOT PORTED: "
            "QvCostPassWalk\n");
  EXPECT_EQ(code, 1);
}

}  // namespace
