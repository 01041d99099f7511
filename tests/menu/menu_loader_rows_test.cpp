// The load screen's row rules: the next row for a direction over the four
// rows, and the nearest valid row over fake slot rules, up and down.
#include <gtest/gtest.h>

#include <cstdint>

#include "menu/menu_services.h"

namespace {

// What the fake rule answers for slots 0 to 2, set by the test before it asks for a row.
int g_valid[3];

// Stands in for the save check, so rows can be tested without building real saves. It also checks
// that the full 8192 bytes are passed on.
int SlotValid(void*, const uint8_t*, int32_t len, int32_t slot) {
  EXPECT_EQ(len, 8192);
  return slot >= 0 && slot < 3 ? g_valid[slot] : 0;
}

TEST(LoaderRowsRule, RowNextWrapsOverFourRowsAndKeepsTheRowSideways) {
  // Direction 2 goes down and 3 goes up; 0 and 1 keep the row. Row 3, New Game, lies above row 0,
  // so down from 3 gives 0 and up from 0 gives 3. A row outside 0 to 3 becomes 3.
  const struct {
    int32_t row, direction, next;
  } cases[] = {{0, 3, 3}, {3, 3, 2}, {1, 3, 0}, {3, 2, 0}, {2, 2, 3}, {0, 2, 1},
               {2, 0, 2}, {2, 1, 2}, {-1, 2, 3}, {4, 3, 3}};
  for (const auto& c : cases)
    EXPECT_EQ(QvMenuLoaderRowNext(c.row, c.direction), c.next) << c.row << " dir " << c.direction;
}

TEST(LoaderRowsRule, RowValidWithoutAnImageOrOutsideTheRowsIsNewGame) {
  QvMenuContext none{};
  EXPECT_EQ(QvMenuLoaderRowValid(nullptr, 0, 0), 3);
  EXPECT_EQ(QvMenuLoaderRowValid(&none, 0, 1), 3);
  uint8_t sram[8192] = {};
  QvMenuContext c{};
  QvMenuContextInit(&c, nullptr, nullptr, 0, sram);
  EXPECT_EQ(QvMenuLoaderRowValid(&c, 7, 0), 3);
}

TEST(LoaderRowsRule, RowValidStepsFromTheRowItselfInTheGivenDirection) {
  QvMenuServices s{};
  s.saveSlotValid = SlotValid;
  QvMenuServicesSet(&s);
  uint8_t sram[8192] = {};
  QvMenuContext c{};
  QvMenuContextInit(&c, nullptr, nullptr, 0, sram);
  EXPECT_EQ(c.sram, sram);
  // With only slot 1 valid, the search from row 2 finds 1 going up but runs out into New Game, row
  // 3, going down.
  g_valid[0] = 0, g_valid[1] = 1, g_valid[2] = 0;
  const struct {
    int32_t row, upward, found;
  } cases[] = {{1, 0, 1}, {1, 1, 1}, {2, 0, 3}, {2, 1, 1}, {0, 0, 1}, {0, 1, 3}, {3, 1, 3}, {3, 0, 3}};
  for (const auto& k : cases)
    EXPECT_EQ(QvMenuLoaderRowValid(&c, k.row, k.upward), k.found) << k.row << " up " << k.upward;
  QvMenuServicesTestReset();
}

}  // namespace
