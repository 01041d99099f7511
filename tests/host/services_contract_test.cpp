// What the menus, the overworld and the cut-scenes rely on of the host: the
// battery-save image's size and erased start, the pad word's hand-over in the
// console's layout with the soft-reset chord, and a 256-column frame unless an
// interactive run asks for a wider one.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/battery_save.h"
#include "host/input.h"
#include "host/options.h"
#include "support/temp_files.h"

namespace {

TEST(HostServices, BatterySaveStartsErasedAndSavesWhole) {
  QvTestDir dir;
  const std::string path = dir.File("s.srm");
  QvTestEnv sram("QV_SRAM", path.c_str());
  QvTestEnv fresh("QV_SRAM_FRESH", "1");
  QvSramTestReset();
  uint8_t* s = QvSramGet();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(QvSramGet(), s);  // one image for the run
  for (int32_t i = 0; i < kQvSramBytes; i++) ASSERT_EQ(s[i], 0xFF) << i;
  s[0] = 0x12, s[kQvSramBytes - 1] = 0x34;
  EXPECT_EQ(QvSramSave(), 1);
  const std::vector<uint8_t> file = QvTestReadFile(path);
  ASSERT_EQ(file.size(), size_t(kQvSramBytes));
  EXPECT_EQ(file[0], 0x12);
  EXPECT_EQ(file[kQvSramBytes - 1], 0x34);
  QvSramTestReset();
}

// Host bits (0 B, 1 Y, 2 Select, 3 Start, 4-7 Up Down Left Right, 8 A, 9 X,
// 10 L, 11 R) to the console's (bit i to 15 - i).
TEST(HostServices, PadWordIsHandedOverInTheConsolesLayout) {
  QvInputTestReset();
  struct Case {
    uint16_t host, game;
  } cases[] = {{0x0001, 0x8000}, {0x0008, 0x1000}, {0x0010, 0x0800}, {0x0080, 0x0100},
               {0x0100, 0x0080}, {0x0800, 0x0010}, {0x0000, 0x0000}};
  for (const Case& c : cases) EXPECT_EQ(QvInputPadToGame(c.host), c.game) << std::hex << c.host;
  EXPECT_EQ(QvInputSoftResetRequested(), 0);
  // L + R + Select + Start, and nothing else held, asks for the soft reset.
  EXPECT_EQ(QvInputPadToGame(0x0C0C), kQvPadSoftReset);
  EXPECT_NE(QvInputSoftResetRequested(), 0);
  QvInputSoftResetClear();
  QvInputPadToGame(0x0C0D);  // with B as well: no reset
  EXPECT_EQ(QvInputSoftResetRequested(), 0);
  QvInputTestReset();
}

TEST(HostServices, FrameIs256ColumnsOutsideAnInteractiveRun) {
  QvOptionsTestReset();
  QvOptionsGet()->widescreen = 1;
  EXPECT_EQ(QvHostFrameWidth(), 256);
  for (int ws = 0; ws <= 4; ws++)
    for (int aspect = 0; aspect <= 1; aspect++) {
      QvOptions o = *QvOptionsGet();
      o.widescreen = ws, o.aspect = aspect;
      const int32_t w = QvHostFrameWidthFor(&o, 1);
      EXPECT_GE(w, 256) << ws << "," << aspect;
      EXPECT_LE(w, 544);
      EXPECT_EQ(w % 2, 0);
    }
  QvOptionsTestReset();
}

}  // namespace
