// A save and the next run, end to end over the run driver's own steps and
// the menus' slot routines: the save screen writes slot 1 into the battery
// save and its file; a new run reads that file, its boot scan finds the save,
// the load screen opens on row 1 and loading it brings the saved place back.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "field/wram.h"
#include "host/battery_save.h"
#include "menu/menu_services.h"
#include "menu/save_slot.h"
#include "run/command_line.h"
#include "run/menu_screen_switches.h"
#include "run/menu_screens2.h"
#include "run/menu_shell.h"
#include "run/run_record.h"
#include "run/start_capture.h"
#include "tests/support/menu_rig.h"
#include "tests/support/temp_files.h"

namespace {

TEST(SaveRoundTrip, SlotOneSavedToItsFileIsFoundByTheNextRunAndTheLoaderStartsOnIt) {
  QvTestDir dir;
  const std::string path = dir.File("qv_sram.srm");
  QvTestEnv sramEnv{"QV_SRAM", path.c_str()};
  QvTestEnv freshEnv{"QV_SRAM_FRESH", nullptr};
  QvMenuServicesTestReset();
  QvMenuSaveTestReset();
  QvSramTestReset();

  // The first run: the save screen, Down to slot 1, A on the empty slot.
  {
    QvTestMenuRig rig;
    rig.Party({1, 0, 2});
    QvWramWrite16(rig.w, 0x7E0100, 0x01A3);
    QvWramWrite8(rig.w, 0x7E2600 + 80 * 1 + 0x12, 23);  // the lead's level
    QvWramWrite16(rig.w, 0x7E299C, 4);
    rig.run->menu.screen = kQvScreenSave;
    rig.Step(QvMenuSaveStep, kQvPadDown);
    rig.Step(QvMenuSaveStep, 0);
    rig.Step(QvMenuSaveStep, kQvPadA);
    ASSERT_EQ(rig.run->menu.saveSlot, 1);
    EXPECT_EQ(rig.run->menu.saveFailed, 0);
    EXPECT_EQ(QvWramRead16(rig.w, 0x7E299C), 5);
  }
  const std::vector<uint8_t> file = QvTestReadFile(path);
  ASSERT_EQ(file.size(), 8192u);
  EXPECT_EQ(QvSaveSlotValid(file.data(), 8192, 0), 0);
  EXPECT_EQ(QvSaveSlotValid(file.data(), 8192, 1), 1);
  EXPECT_EQ(QvSaveSlotValid(file.data(), 8192, 2), 0);
  EXPECT_EQ(file[0x1FE0], 1);

  // The next run reads the file afresh; its boot scan finds the save.
  QvSramTestReset();
  QvWramWrite16(QvWramGet(), 0x7E0100, 0);
  std::unique_ptr<QvRun> next(new QvRun{});
  QvRunCommandLineReset(&next->cl);
  next->cl.boot = 1;
  next->cl.headless = 1;
  QvTestNotes notes;
  testing::internal::CaptureStdout();
  QvRunStartFlags(next.get());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "boot: SRAM scan (C2/8D6A) -> $7F0061=2 (cart holds a save)\n");
  EXPECT_EQ(next->startFlags[0x61], 2);

  // The load screen opens on the slot written last and loads it.
  QvTestMenuRig rig;
  QvSaveSlotSummary summary{};
  QvMenuContext c{};
  QvMenuContextInit(&c, rig.w, nullptr, 0, QvSramGet());
  ASSERT_EQ(QvSaveSlotSummaryRead(&c, 1, &summary), 1);
  EXPECT_EQ(summary.member, 1);
  EXPECT_EQ(summary.level, 23);
  EXPECT_EQ(summary.location, 0x1A3);
  EXPECT_EQ(summary.saveCount, 5);
  rig.run->menu.loadScreen = 1;
  QvMenuShellEnter(rig.run.get());
  while (rig.run->menu.openCounter < rig.run->menu.openFrame) {
    rig.run->menu.openCounter++;
    QvMenuShellOpenStep(rig.run.get());
  }
  EXPECT_EQ(rig.run->menu.loadRow, 1);
  rig.run->cl.headless = 1;
  rig.run->menu.screen = kQvScreenLoader;
  rig.Step(QvMenuLoaderStep, 0);  // the first frame arms the screen
  rig.Step(QvMenuLoaderStep, kQvPadA);
  EXPECT_NE(rig.printed.find("loader: LOAD slot 1 -> 2100 bytes unpacked (FF/FAA3), loc=1A3\n"), std::string::npos)
      << rig.printed;
  EXPECT_EQ(rig.run->menu.loadChosen, 1);
  EXPECT_EQ(QvWramRead16(rig.w, 0x7E0100), 0x1A3);
  EXPECT_EQ(notes.Count("NOT PORTED: QvSave"), 0) << notes.text;
  QvSramTestReset();
}

}  // namespace
