/*
 * Checks the item description and name getters: each copies text into a caller's buffer, closes it
 * with a zero and returns the characters written, giving 0 and an empty string where there is
 * nothing to copy.
 */
#include "menu/item_rules_text.h"

#include <gtest/gtest.h>

#include "menu/menu_services.h"
#include "support/party_fixture.h"

namespace {

TEST(ItemDesc, ARowIsCopiedUpToItsZeroAndCutToTheCapacity) {
  QvTestPartyTables tables;
  QvTestItemDescSet(12, "Sharp edge");
  QvTestItemDescSet(241, "Last row");
  char out[40] = "x";
  EXPECT_EQ(QvMenuItemDesc(12, out, sizeof out), 10);
  EXPECT_STREQ(out, "Sharp edge");
  EXPECT_EQ(QvMenuItemDescLength(12), 10);
  EXPECT_EQ(QvMenuDescLength(0, 12), 10);
  // Six bytes hold five characters and the closing zero; the return value counts what was written,
  // not the row's full ten.
  EXPECT_EQ(QvMenuItemDesc(12, out, 6), 5);
  EXPECT_STREQ(out, "Sharp");
  EXPECT_EQ(QvMenuItemDesc(241, out, sizeof out), 8);
  int32_t nonEmpty = -1;
  EXPECT_EQ(QvMenuItemDescStats(&nonEmpty), 242);
  EXPECT_EQ(nonEmpty, 2);
  EXPECT_EQ(QvMenuItemDescStats(nullptr), 242);
}

TEST(ItemDesc, AnEmptyRowOrAnIdOutsideTheTableIsEmpty) {
  QvTestPartyTables tables;
  QvTestItemDescSet(13, "Kept");
  // Row 14 is in the table but unset; 242 is the first id past the last row, 241.
  for (int32_t id : {0, 14, 242, 255, -1}) {
    char out[8] = "x";
    EXPECT_EQ(QvMenuItemDesc(id, out, sizeof out), 0) << id;
    EXPECT_STREQ(out, "") << id;
    EXPECT_EQ(QvMenuItemDescLength(id), 0) << id;
  }
  EXPECT_EQ(QvMenuItemDesc(13, nullptr, 8), 0);
  char one[1] = {'x'};
  EXPECT_EQ(QvMenuItemDesc(13, one, 1), 0);
  EXPECT_EQ(one[0], 0);
}

TEST(ItemName, AnIdPast255OrNoRoomGivesAnEmptyName) {
  char out[16] = "x";
  EXPECT_EQ(QvMenuItemName(nullptr, 0, 256, out, sizeof out), 0);
  EXPECT_STREQ(out, "");
  EXPECT_EQ(QvMenuItemName(nullptr, 0, 5, nullptr, 16), 0);
  EXPECT_EQ(QvMenuItemName(nullptr, 0, 5, out, 0), 0);
}

}  // namespace
