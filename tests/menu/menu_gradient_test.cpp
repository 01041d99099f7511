/*
 * Checks two per-line tables of the menu chrome: the background gradient, expanded from short run
 * lists into 224 signed levels, and the config screen's left and right limits, read from runs in
 * the ROM. A gradient style is built on first use and handed out by pointer, so several checks
 * compare pointers, not contents. The line table is written into the shared chrome state with a
 * switch that tells whether it is in use. Both go through the drawing table, where a filled slot
 * takes over.
 */
#include "menu/menu_gradient.h"

#include <gtest/gtest.h>

#include <vector>

#include "data/table_registry.h"
#include "menu/menu_chrome_state.h"
#include "menu/menu_context.h"
#include "menu/menu_draw.h"
#include "support/menu_chrome_tables.h"
#include "support/synthetic_rom.h"

namespace {
// Takes at most 16 bytes of runs; the rest of the list stays zero. The output starts at 99, a
// level no ramp reaches, so a line the builder leaves out is noticed.
std::vector<int8_t> FromRuns(std::initializer_list<uint8_t> runs) {
  uint8_t list[16] = {};
  int i = 0;
  for (uint8_t b : runs) list[i++] = b;
  std::vector<int8_t> out(224, 99);
  QvMenuGradientFromRuns(list, out.data());
  return out;
}
}  // namespace

TEST(MenuGradient, ARampOfSixteenLinesStepsOnceThroughEachLevel) {
  // A ramp goes from 8 down to -7, which is 16 levels, so over 16 lines each level lasts one line.
  const std::vector<int8_t> g = FromRuns({1, 16});
  for (int32_t line = 0; line < 16; line++) EXPECT_EQ(g[size_t(line)], 8 - line) << line;
  for (int32_t line = 16; line < 224; line++) EXPECT_EQ(g[size_t(line)], 0) << line;
}

TEST(MenuGradient, AnEndFirstGivesZerosAndZeroRunsHoldTheRampDown) {
  // Bit 7 of a run's first byte ends the list, so the ramp after it is never read.
  for (int8_t v : FromRuns({0x80, 40, 1, 16})) EXPECT_EQ(v, 0);
  const std::vector<int8_t> g = FromRuns({0, 10, 2, 20, 0x81});
  for (int32_t line = 0; line < 10; line++) EXPECT_EQ(g[size_t(line)], 0) << line;
  // Level k lasts floor(20 (k + 1) / 16) - floor(20 k / 16) lines: 20 in all.
  int32_t line = 10;
  // With 20 lines the levels k = 3, 7, 11 and 15 last two lines and the others one: for k = 3, 80
  // / 16 - 60 / 16 = 5 - 3 = 2.
  for (int32_t k = 0; k < 16; k++)
    for (int32_t n = 0; n < 20 * (k + 1) / 16 - 20 * k / 16; n++, line++) EXPECT_EQ(g[size_t(line)], 8 - k) << line;
  EXPECT_EQ(line, 30);
  for (; line < 224; line++) EXPECT_EQ(g[size_t(line)], 0) << line;
}

TEST(MenuGradient, RunsPastTheLastLineAreCutAtLine223) {
  const std::vector<int8_t> g = FromRuns({0, 200, 1, 48, 1, 48});
  EXPECT_EQ(g[200], 8);
  EXPECT_EQ(g[202], 8);
  EXPECT_EQ(g[203], 7);
  EXPECT_EQ(g[223], 1);  // three lines a level: lines 221-223 are level 7
}

TEST(MenuGradient, StylesAreClampedToZeroToNineAndBuiltOnce) {
  QvTestChromeTables tables;
  QvTestChromeRuns(0, {1, 16});
  QvTestChromeRuns(9, {0, 4, 1, 16});
  // Equal pointers show that an out-of-range style shares the array of the nearest valid one.
  EXPECT_EQ(QvMenuGradient(-3), QvMenuGradient(0));
  EXPECT_EQ(QvMenuGradient(12), QvMenuGradient(9));
  EXPECT_EQ(QvMenuGradient(0)[0], 8);
  EXPECT_EQ(QvMenuGradient(9)[4], 8);
  EXPECT_EQ(QvMenuGradient(9)[0], 0);
  // This list ends at once and would build zeros, so the 8 below can only come from the array
  // already built.
  QvTestChromeRuns(0, {0x80});
  EXPECT_EQ(QvMenuGradient(0)[0], 8);  // kept from its first use
}

TEST(MenuGradient, TheEquipmentListStepsDownOverLines176To207) {
  QvTestChromeTables tables;
  QvTestChromeRuns(0, {0, 100, 1, 16});
  const int8_t* g = QvMenuGradientEquipList();
  EXPECT_EQ(g[100], 8);
  EXPECT_EQ(g[115], -7);
  for (int32_t n = 0; n < 32; n++) EXPECT_EQ(g[176 + n], 8 - n / 2) << n;
  EXPECT_EQ(g[208], 0);
}

TEST(MenuGradient, AFilledSlotTakesTheGradientCallAndAnEmptyOneBuildsTheStyle) {
  QvTestChromeTables tables;
  QvTestChromeRuns(3, {1, 16});
  EXPECT_EQ(QvMenuGradientGet(3), QvMenuGradient(3));
  // Static, because the slot hands out the pointer itself and the lambda captures nothing.
  static const int8_t kFake[224] = {5};
  QvMenuDraw d{};
  d.gradientGet = [](void*, int32_t) { return static_cast<const int8_t*>(kFake); };
  QvMenuDrawSet(&d);
  EXPECT_EQ(QvMenuGradientGet(3), kFake);
  QvMenuDrawTestReset();
}

namespace {
constexpr int32_t kRuns = 0x3FBAAA;
// Writes run n of the list: five bytes, with the line count first and the left and right limits
// last.
void LineRun(QvTestRom& rom, int32_t n, uint8_t count, uint8_t left, uint8_t right) {
  QvTestRomPutBlock(rom, kRuns + 5 * n, {count, 0, 0, left, right});
}
}  // namespace

TEST(MenuLineTable, TheRomsRunsFillTheLinesFromTheTopAndTheTableGoesInUse) {
  QvTestChromeTables tables;
  QvTestRom rom = QvTestRomMake();
  // Three lines fill 0 to 2, then 0x82 & 0x7F = 2 lines fill 3 and 4.
  LineRun(rom, 0, 3, 10, 20);
  LineRun(rom, 1, 0x82, 30, 40);  // the count is the low 7 bits
  QvMenuContext c{};
  c.rom = rom.data();
  c.romSize = int32_t(rom.size());
  QvMenuConfigLineTableBuild(&c, 1);
  const QvMenuChromeState* s = QvMenuChromeStateGet();
  EXPECT_EQ(s->lineTableOn, 1);
  EXPECT_EQ(s->lineLeft[2], 10);
  EXPECT_EQ(s->lineRight[2], 20);
  EXPECT_EQ(s->lineLeft[4], 30);
  EXPECT_EQ(s->lineRight[4], 40);
  // Lines after the last run get left 1 and right 0, a span that holds no pixel.
  EXPECT_EQ(s->lineLeft[5], 1);
  EXPECT_EQ(s->lineRight[5], 0);
  QvMenuConfigLineTableBuild(&c, 0);
  EXPECT_EQ(s->lineTableOn, 0);
  c.romSize = 0x3FBAE9;  // not longer than the runs' end
  QvMenuConfigLineTableBuild(&c, 1);
  EXPECT_EQ(s->lineTableOn, 0);
}

// A ROM just long enough to pass the length test holds 12 whole runs of the
// 16 the list may have: the reading stops there instead of running off the
// image.
TEST(MenuLineTable, RunsTheRomDoesNotHoldEndTheList) {
  QvTestChromeTables tables;
  QvTestRom full = QvTestRomMake();
  for (int32_t n = 0; n < 16; n++) LineRun(full, n, 1, uint8_t(n), uint8_t(100 + n));
  // The image ends 0x3FBAEA - 0x3FBAAA = 64 bytes after the list starts. Twelve runs take 60
  // bytes; a thirteenth would need 65.
  std::vector<uint8_t> rom(full.begin(), full.begin() + 0x3FBAEA);
  QvMenuContext c{};
  c.rom = rom.data();
  c.romSize = int32_t(rom.size());
  QvMenuConfigLineTableBuild(&c, 1);
  const QvMenuChromeState* s = QvMenuChromeStateGet();
  EXPECT_EQ(s->lineTableOn, 1);
  EXPECT_EQ(s->lineLeft[11], 11);
  EXPECT_EQ(s->lineLeft[12], 1);  // run 12 would end past the image
}

TEST(MenuLineTable, AFilledSlotTakesTheBuild) {
  QvTestChromeTables tables;
  static int32_t heard;
  heard = -1;
  QvMenuDraw d{};
  d.configLineTableBuild = [](void*, const QvMenuContext*, int32_t on) { heard = on; };
  QvMenuDrawSet(&d);
  QvMenuConfigLineTableBuild(nullptr, 1);
  EXPECT_EQ(heard, 1);
  // The slot replaces the build, so the switch in the shared state stays off.
  EXPECT_EQ(QvMenuChromeStateGet()->lineTableOn, 0);
  QvMenuDrawTestReset();
}
