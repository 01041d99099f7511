/*
 * Checks small menu rules that need no drawing: the starting fade, the extra hold frames, the
 * sound throttle, save slot offsets and the form screen's layout. Each is called directly with
 * ordinary, edge and refused input.
 */
#include "menu/menu_rules.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "field/field_state.h"

#include "field/wram.h"
#include "oracle/timing_rules.h"
#include "tests/support/temp_files.h"

TEST(MenuFadeStart, IsZeroOnTheOverworldOrWithoutAField) {
  EXPECT_EQ(QvMenuFadeStart(nullptr, 0), 0);
  EXPECT_EQ(QvMenuFadeStart(nullptr, 1), 0);
}

TEST(MenuFadeStart, IsFifteenLessTheFieldsBrightnessHeldToZeroToFifteen) {
  auto s = std::make_unique<QvFieldState>();
  struct Case {
    int32_t brightness, fade;
  };
  // Brightness is first held to 0 to 15 and then taken from 15, so 10 gives 5, -40 gives 15 and
  // 200 gives 0.
  const Case cases[] = {{15, 0}, {10, 5}, {0, 15}, {-1, 15}, {-40, 15}, {16, 0}, {200, 0}};
  for (const Case& c : cases) {
    s->brightness = c.brightness;
    EXPECT_EQ(QvMenuFadeStart(s.get(), 0), c.fade) << c.brightness;
    EXPECT_EQ(QvMenuFadeStart(s.get(), 1), 0) << c.brightness;
  }
}

TEST(MenuNmiHoldExtra, AddsFourFramesOnlyWithTheHoldRuleOff) {
  {
    QvTestEnv off("QV_ORACLE_NMION_HOLD", "0");
    QvTimingRulesTestReset();
    EXPECT_EQ(QvMenuNmiHoldExtra(), 4);
  }
  // The rules are reset again once the override's block has ended, so that the earlier setting
  // does not linger.
  QvTimingRulesTestReset();
  EXPECT_EQ(QvMenuNmiHoldExtra(), 0);
}

TEST(MenuSfxThrottle, CountsDownToZeroAndStays) {
  QvWram* w = QvWramCreate();
  QvWramWrite8(w, 0x7E0D76, 2);
  QvMenuSfxThrottleTick(w);
  EXPECT_EQ(QvWramRead8(w, 0x7E0D76), 1);
  QvMenuSfxThrottleTick(w);
  // The third tick finds 0 and must leave it there; a plain decrement would wrap the byte to 255.
  QvMenuSfxThrottleTick(w);
  EXPECT_EQ(QvWramRead8(w, 0x7E0D76), 0);
  QvMenuSfxThrottleTick(nullptr);
  QvWramFree(w);
}

TEST(SaveSlotOffset, ThreeSlotsAndNothingElse) {
  EXPECT_EQ(QvSaveSlotOffset(0), 0);
  EXPECT_EQ(QvSaveSlotOffset(1), 0x0A00);
  EXPECT_EQ(QvSaveSlotOffset(2), 0x1400);
  EXPECT_EQ(QvSaveSlotOffset(3), -1);
  EXPECT_EQ(QvSaveSlotOffset(-1), -1);
}

TEST(MenuFormSlotLayout, PlacesEachSlotAndRefusesOthers) {
  int32_t tx = -1, sx = -1, fy = -1;
  ASSERT_EQ(QvMenuFormSlotLayout(2, &tx, &sx, &fy), 1);
  EXPECT_EQ(tx, 72);
  EXPECT_EQ(sx, 152);
  EXPECT_EQ(fy, 168);
  ASSERT_EQ(QvMenuFormSlotLayout(0, nullptr, &sx, &fy), 1);
  EXPECT_EQ(sx, 56);
  // Set to -1 again so that the refused slot can be seen to leave the outputs untouched.
  sx = -1;
  EXPECT_EQ(QvMenuFormSlotLayout(3, &tx, &sx, &fy), 0);
  EXPECT_EQ(sx, -1);
}
