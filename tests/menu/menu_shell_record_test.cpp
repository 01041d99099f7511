/*
 * Checks how the menu pad turns raw button words into presses, and what a reset shell record
 * holds. Each frame is one fill followed by a latch: the fill compares the buttons with the
 * latches of the frame before, so the tests that span frames for A must latch between fills.
 */
#include <gtest/gtest.h>

#include "menu/menu_shell.h"

namespace {

constexpr uint16_t kUp = 0x10, kA = 0x100, kB = 0x01;

TEST(MenuPadFill, AButtonHeldFromTheFieldDoesNotCountUntilPressedAgain) {
  QvMenuPad p{};
  int32_t suppress = 0;
  // The third argument is 1 on the frame that comes from the field, where A is already down.
  QvMenuPadFill(&p, kA, 1, &suppress);
  EXPECT_FALSE(QvMenuAPressed(&p));
  QvMenuPadLatch(&p);
  QvMenuPadFill(&p, kA, 0, &suppress);
  EXPECT_FALSE(QvMenuAPressed(&p));
  QvMenuPadLatch(&p);
  // A frame with A up clears its latch, so the next fill counts as a new press.
  QvMenuPadFill(&p, 0, 0, &suppress);
  QvMenuPadLatch(&p);
  QvMenuPadFill(&p, kA, 0, &suppress);
  EXPECT_TRUE(QvMenuAPressed(&p));
}

TEST(MenuPadFill, AConfirmSuppressedFrameDropsAAndBButTheLatchesSeeThem) {
  QvMenuPad p{};
  int32_t suppress = 1;
  QvMenuPadFill(&p, kA | kB, 0, &suppress);
  EXPECT_EQ(suppress, 0);
  EXPECT_FALSE(QvMenuAPressed(&p));
  EXPECT_FALSE(QvMenuBPressed(&p));
  QvMenuPadLatch(&p);
  EXPECT_EQ(p.aLatch, 1);
  EXPECT_EQ(p.bLatch, 1);
}

TEST(MenuPadFill, AHeldDirectionIsSuppressedBetweenItsRepeats) {
  QvMenuPad p{};
  int32_t suppress = 0;
  int pressed = 0;
  for (int i = 0; i < 33; i++) {
    QvMenuPadFill(&p, kUp, 0, &suppress);
    pressed += QvMenuUpPressed(&p);
    // Up counts on frame 0 and again on frame 32, and the 31 frames between are suppressed.
    EXPECT_EQ(p.upSuppressed, i != 0 && i != 32) << i;
  }
  EXPECT_EQ(pressed, 2);
  QvMenuPadFill(&p, 0, 0, &suppress);
  EXPECT_EQ(p.upSuppressed, 0);
}

TEST(MenuShellReset, StartsWithTheNoneValuesAndTheRunsPictures) {
  static QvMenuShellState m;
  uint8_t a[4], b[4];
  // A state other than 0 shows that the reset really writes it.
  m.state = 3;
  QvMenuShellReset(&m, a, b);
  EXPECT_EQ(m.state, 0);
  EXPECT_EQ(m.savedField, a);
  EXPECT_EQ(m.savedMenu, b);
  EXPECT_EQ(m.loadResult, -2);
  EXPECT_EQ(m.loadChosen, -1);
  EXPECT_EQ(m.exchangeWaveStart, -1);
  EXPECT_EQ(m.stashKind, kQvMenuStashNone);
  EXPECT_EQ(m.shownColourSet, -1);
  EXPECT_EQ(m.pickedSlot, -1);
  EXPECT_EQ(m.rememberedMode, 255);
  EXPECT_EQ(m.pad.repeat[0].held, 0);
  EXPECT_EQ(m.pad.repeat[0].step, 1);
}

}  // namespace
