#include "menu/menu_services.h"

#include <gtest/gtest.h>

#include "field/wram.h"
#include "tests/support/temp_files.h"

namespace {

struct MenuServices : testing::Test {
  QvWram* w = QvWramCreate();
  void SetUp() override { QvMenuServicesTestReset(); }
  void TearDown() override {
    QvMenuServicesTestReset();
    QvWramFree(w);
  }
};

TEST_F(MenuServices, StandInsAnswerNeutrallyAndSayEachNameOnce) {
  QvTestNotes notes;
  int32_t amounts[6] = {5, 5, 5, 5, 5, 5};
  EXPECT_EQ(QvMenuTechApply(w, 0, 1, 0, 0, 0, amounts), 0);
  for (int32_t a : amounts) EXPECT_EQ(a, -1);
  // The second call answers the same but must add no second note, which the count of 1 below
  // relies on.
  EXPECT_EQ(QvMenuTechApply(w, 0, 1, 0, 0, 0, amounts), 0);
  EXPECT_EQ(QvMenuTechMpCost(0, 1, 0, 0), 0);
  uint8_t slots[9] = {};
  QvMenuFormSlots(w, slots);
  for (uint8_t s : slots) EXPECT_EQ(s, 0x80);
  char label[8] = "x", value[8] = "y";
  EXPECT_EQ(QvMenuConfigItemText(nullptr, 0, label, 8, value, 8), 0);
  EXPECT_STREQ(label, "");
  EXPECT_STREQ(value, "");
  EXPECT_EQ(QvSaveSlotWrite(nullptr, 8192, 0, w), 0);
  EXPECT_EQ(notes.Count("[menu] NOT PORTED: QvMenuTechApply\n"), 1);
  EXPECT_EQ(notes.Count("[menu] NOT PORTED: QvMenuTechMpCost\n"), 1);
  EXPECT_EQ(notes.Count("[menu] NOT PORTED: QvSaveSlotWrite\n"), 0);  // built: a missing image is refused
  QvMenuServicesSet(nullptr);  // lets them speak again
  QvMenuTechApply(w, 0, 1, 0, 0, 0, amounts);
  EXPECT_EQ(notes.Count("[menu] NOT PORTED: QvMenuTechApply\n"), 2);
}

TEST_F(MenuServices, TheConfigurationStandInLeavesOnlyOnB) {
  QvMenuConfigRecord r{};
  int32_t cell = 0, state = 1;
  EXPECT_EQ(QvMenuConfigInput(w, &cell, &state, &r), 0);
  r.bPressed = 1;
  EXPECT_EQ(QvMenuConfigInput(w, &cell, &state, &r), 1);
}

TEST_F(MenuServices, AFilledSlotIsCalledWithItsUserAndArguments) {
  struct Seen {
    void* user = nullptr;
    int32_t slot = -1, target = -1;
  } seen;
  QvMenuServices s{};
  s.user = &seen;
  // A lambda without captures converts to a plain function pointer, so its state has to travel
  // through the user pointer.
  s.itemApply = [](void* user, QvWram*, int32_t slot, int32_t target, int32_t amounts[6]) -> int32_t {
    Seen* z = static_cast<Seen*>(user);
    z->user = user;
    z->slot = slot;
    z->target = target;
    amounts[0] = 40;
    return 1;
  };
  QvMenuServicesSet(&s);
  QvTestNotes notes;
  int32_t amounts[6] = {};
  EXPECT_EQ(QvItemApply(w, 12, 2, amounts), 1);
  EXPECT_EQ(seen.user, &seen);
  EXPECT_EQ(seen.slot, 12);
  EXPECT_EQ(seen.target, 2);
  EXPECT_EQ(amounts[0], 40);
  EXPECT_EQ(notes.text, "");
}

TEST_F(MenuServices, BagSwapMovesIdsAndCountsTogether) {
  QvWramWrite8(w, 0x7E2400 + 3, 0x21);
  QvWramWrite8(w, 0x7E2500 + 3, 4);
  QvWramWrite8(w, 0x7E2400 + 200, 0x7A);
  QvWramWrite8(w, 0x7E2500 + 200, 99);
  QvInventorySwap(w, 3, 200);
  EXPECT_EQ(QvWramRead8(w, 0x7E2403), 0x7A);
  EXPECT_EQ(QvWramRead8(w, 0x7E2503), 99);
  EXPECT_EQ(QvWramRead8(w, 0x7E2400 + 200), 0x21);
  EXPECT_EQ(QvWramRead8(w, 0x7E2500 + 200), 4);
  QvInventorySwap(w, 3, 242);  // outside the bag: nothing
  EXPECT_EQ(QvWramRead8(w, 0x7E2403), 0x7A);
}

TEST_F(MenuServices, TakingTheLastItemEmptiesTheSlot) {
  QvWramWrite8(w, 0x7E2405, 0x11);
  QvWramWrite8(w, 0x7E2505, 2);
  // The count goes 2, 1, 0, and the id is cleared only when the count reaches 0.
  QvInventoryTakeOne(w, 5);
  EXPECT_EQ(QvWramRead8(w, 0x7E2405), 0x11);
  EXPECT_EQ(QvWramRead8(w, 0x7E2505), 1);
  QvInventoryTakeOne(w, 5);
  EXPECT_EQ(QvWramRead8(w, 0x7E2405), 0);
  EXPECT_EQ(QvWramRead8(w, 0x7E2505), 0);
}

TEST_F(MenuServices, PartySwapStaysInsideTheNineEntries) {
  for (int i = 0; i < 9; i++) QvWramWrite8(w, 0x7E2980 + uint32_t(i), uint8_t(i));
  // Marks the byte just past entry 8, so a swap that accepted index 9 would show here.
  QvWramWrite8(w, 0x7E2989, 0x55);
  QvPartySwap(w, 0, 8);
  EXPECT_EQ(QvWramRead8(w, 0x7E2980), 8);
  EXPECT_EQ(QvWramRead8(w, 0x7E2988), 0);
  QvPartySwap(w, 8, 9);
  EXPECT_EQ(QvWramRead8(w, 0x7E2988), 0);
  EXPECT_EQ(QvWramRead8(w, 0x7E2989), 0x55);
}

}  // namespace
