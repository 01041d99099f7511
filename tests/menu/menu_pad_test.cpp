/*
 * Checks the timing of a held direction and the wrap of the menu option. The repeat keeps its
 * state in a QvMenuRepeat that the caller owns, and QvMenuPadRepeat must be called once per frame,
 * also on frames without a press, because a call with 0 is what resets it.
 */
#include "menu/menu_pad.h"

#include <gtest/gtest.h>

#include <vector>

// The frames (counted from the press, 0) on which a held direction fires.
static std::vector<int> Fires(int frames) {
  QvMenuRepeat r;
  std::vector<int> out;
  for (int i = 0; i < frames; i++)
    if (QvMenuPadRepeat(&r, 1)) out.push_back(i);
  return out;
}

TEST(MenuPadRepeat, FiresOnThePressAfter32And32MoreThenEvery5) {
  EXPECT_EQ(Fires(80), (std::vector<int>{0, 32, 64, 69, 74, 79}));
}

TEST(MenuPadRepeat, AReleasedDirectionRestsWithStepOne) {
  QvMenuRepeat r;
  r.timer = 3;
  r.step = 0;
  r.held = 1;
  EXPECT_EQ(QvMenuPadRepeat(&r, 0), 0);
  EXPECT_EQ(r.held, 0);
  EXPECT_EQ(r.timer, 0);
  EXPECT_EQ(r.step, 1);
}

TEST(MenuPadRepeat, AReleaseStartsOver) {
  QvMenuRepeat r;
  for (int i = 0; i < 40; i++) QvMenuPadRepeat(&r, 1);
  EXPECT_EQ(QvMenuPadRepeat(&r, 0), 0);
  EXPECT_EQ(QvMenuPadRepeat(&r, 1), 1);
  EXPECT_EQ(QvMenuPadRepeat(&r, 1), 0);
}

TEST(MenuPadRepeat, AKeyHeldForHoursKeepsItsBeat) {
  QvMenuRepeat r;
  int fired = 0, last = -1, gapsWrong = 0;
  for (int i = 0; i < 60 * 60 * 60 * 3; i++) {
    if (!QvMenuPadRepeat(&r, 1)) continue;
    // Gaps count only after frame 64, since the two before it are 32 frames long. The loop runs
    // 648000 frames, so step has to settle at 0 and timer has to stay within 1 to 5 instead of
    // growing.
    if (i > 64 && i - last != 5) gapsWrong++;
    last = i;
    fired++;
  }
  EXPECT_EQ(gapsWrong, 0);
  EXPECT_GT(fired, 100000);
  EXPECT_EQ(r.step, 0);
  EXPECT_GE(r.timer, 1);
  EXPECT_LE(r.timer, 5);
}

TEST(MenuOptionCycle, WrapsBothWaysOverSixAndKeepsTheOptionForZero) {
  struct Case {
    int32_t option, direction, want;
  } cases[] = {{0, 1, 1}, {5, 1, 0}, {0, -1, 5}, {3, -7, 2}, {4, 0, 4}, {9, 0, 9}, {7, 1, 2}};
  for (const Case& c : cases) EXPECT_EQ(QvMenuOptionCycle(c.option, c.direction), c.want) << c.option << "," << c.direction;
}
