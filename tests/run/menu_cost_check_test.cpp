// "--menucost" over the cost model's own routines: a synthetic ROM file in
// the working folder and battery-save files of each kind of slot.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "data/rom_image.h"
#include "run/check_services.h"
#include "run/run_checks.h"
#include "support/arg_list.h"
#include "support/menu_cost_rom.h"
#include "support/sram_image.h"
#include "support/temp_files.h"

namespace {

// The check finds the ROM by its default name in the working folder, so each test runs inside its
// own temporary folder. The folder is left again in TearDown, which runs before the members are
// destroyed, so the process never stands in a folder whose owner is gone.
class MenuCostCheck : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    ASSERT_EQ(chdir(dir.path.c_str()), 0);
    QvCheckServicesTestReset();
  }
  void TearDown() override {
    QvCheckServicesTestReset();
    ASSERT_EQ(chdir(old), 0);
  }
  // The printed text is the return value, so the exit code comes back through the pointer.
  std::string Run(const std::string& srm, int* code) {
    QvTestArgs args{"--menucost", srm.c_str()};
    testing::internal::CaptureStdout();
    *code = QvCheckMenuCost(args.argc(), args.argv(), 1);
    return testing::internal::GetCapturedStdout();
  }
  char old[4096];
  QvTestDir dir;
  QvTestNotes notes;
};

TEST_F(MenuCostCheck, PrintsEachSlotsStatusAndTheScansCycles) {
  QvTestWriteFile(dir.File(kQvRomDefaultName), QvTestMenuCostRomMake());
  std::vector<uint8_t> image = QvTestSramImage();
  // The fresh file must be written before the next two lines, which change the same image in
  // place.
  const std::string fresh = QvTestWriteFile(dir.File("fresh.srm"), image);
  QvTestSramSlotPut(&image, 0);
  QvTestSramSumBreak(&image, 0);
  const std::string bad = QvTestWriteFile(dir.File("bad.srm"), image);
  const std::string missing = dir.File("none.srm");
  struct Case {
    const std::string& path;
    const char* line;
  } cases[] = {
      {fresh, " slots 8080 8080 8080 scan 241778\n"},
      {missing, " slots 8080 8080 8080 scan 241778\n"},
      {bad, " slots 4040 8080 8080 scan 359946\n"},  // 118,892 for the bad sum, not 724
  };
  // A missing file is reported and priced like a fresh one. The broken sum raises the scan by
  // 118,892 - 724 = 118,168 cycles, and 241,778 + 118,168 = 359,946.
  for (const Case& c : cases) {
    int code = -1;
    EXPECT_EQ(Run(c.path, &code), "menucost: " + c.path + c.line);
    EXPECT_EQ(code, 0) << c.path;
  }
  EXPECT_EQ(notes.Count("NOT PORTED"), 0);
}

// The slot words do not depend on the ROM and are still printed. Just the price is lost: it reads
// -1 and the exit code turns to 1.
TEST_F(MenuCostCheck, WithoutARomTheScanIsUnpricedAndTheCheckFails) {
  int code = -1;
  const std::string fresh = QvTestWriteFile(dir.File("fresh.srm"), QvTestSramImage());
  EXPECT_EQ(Run(fresh, &code), "menucost: " + fresh + " slots 8080 8080 8080 scan -1\n");
  EXPECT_EQ(code, 1);
}

}  // namespace
