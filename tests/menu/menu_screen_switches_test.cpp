/*
 * Checks the switches that menu screens set and the drawing code reads later: chrome member,
 * frozen time, item cursor and top member row. The values are kept globally, and a drawing table
 * can also be told of changes.
 */
#include "menu/menu_screen_switches.h"

#include <gtest/gtest.h>

#include <vector>

#include "menu/menu_draw.h"

namespace {

struct MenuScreenSwitches : testing::Test {
  // Reset before and after, as switches and drawing table outlive a test and the first checks rely
  // on the defaults.
  void SetUp() override {
    QvMenuScreenSwitchesTestReset();
    QvMenuDrawTestReset();
  }
  void TearDown() override {
    QvMenuScreenSwitchesTestReset();
    QvMenuDrawTestReset();
  }
};

TEST_F(MenuScreenSwitches, EachSetIsWhatTheDrawingReadsNext) {
  EXPECT_EQ(QvMenuChromeMember(), -1);
  EXPECT_EQ(QvMenuTimeFrozen(), 0);
  EXPECT_EQ(QvMenuItemCursorShown(), 1);
  EXPECT_EQ(QvMenuMemberTop(), -1);
  QvMenuChromeMemberSet(4);
  // Any nonzero value freezes the time, and it reads back as 1, not 5.
  QvMenuTimeFreezeSet(5);
  QvMenuItemCursorShowSet(0);
  QvMenuMemberTopSet(2);
  EXPECT_EQ(QvMenuChromeMember(), 4);
  EXPECT_EQ(QvMenuTimeFrozen(), 1);
  EXPECT_EQ(QvMenuItemCursorShown(), 0);
  EXPECT_EQ(QvMenuMemberTop(), 2);
  // A member or a row that is none reads as none.
  QvMenuChromeMemberSet(9);
  QvMenuMemberTopSet(-7);
  EXPECT_EQ(QvMenuChromeMember(), -1);
  EXPECT_EQ(QvMenuMemberTop(), -1);
}

TEST_F(MenuScreenSwitches, ATestsDrawingTableHearsTheSetsToo) {
  std::vector<int32_t> heard;
  QvMenuDraw d{};
  d.user = &heard;
  d.chromeMemberSet = [](void* u, int32_t v) { static_cast<std::vector<int32_t>*>(u)->push_back(v); };
  // Adding 100 keeps the two callbacks apart in one list: row 1 is heard as 101.
  d.memberTopSet = [](void* u, int32_t v) { static_cast<std::vector<int32_t>*>(u)->push_back(100 + v); };
  QvMenuDrawSet(&d);
  QvMenuChromeMemberSet(3);
  QvMenuMemberTopSet(1);
  EXPECT_EQ(heard, (std::vector<int32_t>{3, 101}));
  // The table only listens; the value is still stored for the getter.
  EXPECT_EQ(QvMenuChromeMember(), 3);
}

}  // namespace
