#include "menu/inventory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "menu/menu_services.h"
#include "menu/party_records.h"
#include "support/party_fixture.h"
#include "support/party_test.h"

namespace {

struct Inventory : QvTestPartyTest {
  std::vector<uint8_t> Bag() const {
    return std::vector<uint8_t>(w->bytes + 0x2400, w->bytes + 0x2600);
  }
};

struct AddCase {
  int32_t held, n, count;
};

TEST_F(Inventory, AddingToAHeldItemCapsItsCountAtNinetyNine) {
  for (const AddCase& c : {AddCase{50, 60, 99}, AddCase{50, 49, 99}, AddCase{50, 48, 98}, AddCase{1, 1, 2},
                           AddCase{99, 1, 99}}) {
    QvTestBagClear(w);
    QvTestBagPut(w, 4, 17, c.held);
    EXPECT_EQ(QvInventoryAdd(w, 17, c.n), 0);
    EXPECT_EQ(Count(4), c.count) << c.held << " + " << c.n;
    EXPECT_EQ(Id(0), 0);  // no second stack
  }
}

TEST_F(Inventory, ANewItemTakesTheFirstFreeIdByteEvenPastTheBag) {
  QvTestBagPut(w, 0, 3, 1);
  QvTestBagPut(w, 1, 5, 0);  // an id left with no count is not a free byte, nor the item's stack
  EXPECT_EQ(QvInventoryAdd(w, 5, 2), 0);
  EXPECT_EQ(Id(2), 5);
  EXPECT_EQ(Count(2), 2);
  for (int32_t s = 0; s < kQvBagSlots; s++) QvTestBagPut(w, s, 1 + s % 80, 1);
  EXPECT_EQ(QvInventoryAdd(w, 200, 1), 0);
  EXPECT_EQ(Id(242), 200);
  EXPECT_EQ(Count(242), 1);
}

TEST_F(Inventory, AFullBagGivesTwoFiftyFiveAndChangesNothing) {
  for (int32_t s = 0; s < 256; s++) QvTestBagPut(w, s, 1 + s % 80, 3);
  const std::vector<uint8_t> before = Bag();
  EXPECT_EQ(QvInventoryAdd(w, 200, 1), 255);
  EXPECT_EQ(Bag(), before);
  // A held item still stacks in a full bag.
  EXPECT_EQ(QvInventoryAdd(w, 7, 1), 0);
  EXPECT_EQ(Count(6), 4);
}

TEST_F(Inventory, TheEmptyEquipmentIdsAreNeverAdded) {
  for (int32_t id : {0, 90, 123, 148}) {
    EXPECT_EQ(QvInventoryAdd(w, id, 1), id);
    EXPECT_EQ(Bag(), std::vector<uint8_t>(512, 0)) << id;
  }
}

TEST_F(Inventory, RemovingReportsAMissingItemAndTooFew) {
  QvTestBagPut(w, 9, 40, 2);
  const std::vector<uint8_t> before = Bag();
  EXPECT_EQ(QvInventoryRemove(w, 41, 1), 255);
  EXPECT_EQ(QvInventoryRemove(w, 40, 3), 254);
  EXPECT_EQ(Bag(), before);
  EXPECT_EQ(QvWramRead8(w, 0x7E04C7), 9);  // the search recorded the slot it found
  EXPECT_EQ(QvInventoryRemove(w, 40, 1), 0);
  EXPECT_EQ(Count(9), 1);
  EXPECT_EQ(Id(9), 40);
  EXPECT_EQ(QvInventoryRemove(w, 40, 1), 0);
  EXPECT_EQ(Id(9), 0);
  EXPECT_EQ(Count(9), 0);
}

TEST_F(Inventory, SwapAndTakeOneStayInsideTheBag) {
  QvTestBagPut(w, 241, 12, 5);
  QvTestBagPut(w, 242, 13, 6);
  QvInventorySwap(w, 241, 242);
  QvInventorySwap(w, 241, 241);
  QvInventoryTakeOne(w, 242);
  EXPECT_EQ(Id(241), 12);
  EXPECT_EQ(Count(242), 6);
  QvInventorySwap(w, 0, 241);
  EXPECT_EQ(Id(0), 12);
  EXPECT_EQ(Count(0), 5);
  EXPECT_EQ(Id(241), 0);
}

TEST_F(Inventory, OrganizeMergesStacksAndOrdersTheRanges) {
  // A weapon, two split consumable stacks, armour, an item sorted by id
  // (bit 3) that lies in range 1 and one outside every range.
  QvTestItemPropSet(20, 0x08);
  QvTestBagPut(w, 0, 95, 1);            // range 2
  QvTestBagPut(w, 1, kQvTestEther, 50);  // range 0
  QvTestBagPut(w, 2, 30, 2);            // range 1
  QvTestBagPut(w, 3, kQvTestEther, 60);
  QvTestBagPut(w, 4, 20, 4);            // range 1, but bit 3: right after range 0
  QvTestBagPut(w, 5, kQvTestTonic, 3);  // range 0
  QvTestBagPut(w, 6, 230, 1);           // in no range: kept at the end
  QvTestBagPut(w, 9, 150, 7);           // range 4
  QvTestBagPut(w, 30, 125, 1);          // range 3
  QvInventorySort(w);
  const std::vector<std::pair<int, int>> want = {
      {kQvTestTonic, 3}, {kQvTestEther, 99}, {20, 4}, {30, 2}, {95, 1}, {125, 1}, {150, 7}, {230, 1}};
  for (size_t s = 0; s < want.size(); s++) {
    EXPECT_EQ(Id(int32_t(s)), want[s].first) << s;
    EXPECT_EQ(Count(int32_t(s)), want[s].second) << s;
  }
  for (int32_t s = int32_t(want.size()); s < kQvBagSlots; s++) ASSERT_EQ(Id(s) | Count(s), 0) << s;
}

TEST_F(Inventory, NothingWithoutAnImage) {
  EXPECT_EQ(QvInventoryAdd(nullptr, 5, 1), 255);
  EXPECT_EQ(QvInventoryRemove(nullptr, 5, 1), 255);
  QvInventorySort(nullptr);
  QvInventorySwap(nullptr, 0, 1);
  QvInventoryTakeOne(nullptr, 0);
}

}  // namespace
