/*
 * Drives the bag and gold routines over a zeroed WRAM image and compares bytes. QvFieldInventoryOp
 * takes a kind and a value, leaves the value at $AEF7 and notes its working in $AEF9 to $AEFB; the
 * give, take and count routines use the low work bytes $04C7 to $04CB instead. Both groups work on
 * the same 256 slots, an array of ids beside an array of counts, with id 0 for an empty slot. The
 * gold tests share the fixture and work on a three-byte total.
 */
#include "field/inventory.h"

#include <gtest/gtest.h>

#include <cstring>

#include "field/wram.h"

namespace {

class Inventory : public testing::Test {
 protected:
  QvWram* w = nullptr;

  void SetUp() override {
    w = QvWramCreate();
    std::memset(QvWramBytes(w), 0, kQvWramSize);
  }
  void TearDown() override { QvWramFree(w); }
  uint8_t Ram(uint32_t a) const { return QvWramRead8(w, a); }
  uint16_t Ram16(uint32_t a) const { return QvWramRead16(w, a); }
  // Ids fill $2400 to $24FF and counts $2500 to $25FF, so i must stay below 256 or an id lands
  // among the counts.
  void Slot(uint32_t i, uint8_t id, uint8_t count) {
    QvWramWrite8(w, 0x7E2400 + i, id);
    QvWramWrite8(w, 0x7E2500 + i, count);
  }
  void Gold(uint32_t g) {
    // The total is 24 bits with the low byte first: 0x010005 is stored as the word 0x0005 and the
    // high byte 0x01.
    QvWramWrite16(w, 0x7E2C53, g & 0xFFFF);
    QvWramWrite8(w, 0x7E2C55, g >> 16);
  }
  uint32_t GoldNow() const { return Ram16(0x7E2C53) | uint32_t(Ram(0x7E2C55)) << 16; }
};

// ---- Bag ----

TEST_F(Inventory, FindGivesTheIdOfAHeldItemAndZeroOtherwise) {
  Slot(7, 0x31, 2);
  EXPECT_EQ(QvFieldInventoryOp(w, kQvInventoryFind, 0x31), 0x31);
  EXPECT_EQ(Ram16(0x7EAEF7), 0x31);
  EXPECT_EQ(QvFieldInventoryOp(w, kQvInventoryFind, 0x32), 0);
  EXPECT_EQ(Ram16(0x7EAEF7), 0x32);
}

TEST_F(Inventory, AddToAHeldSlotCountsUpTo99ThenAddsNothing) {
  Slot(0, 0, 0);
  Slot(3, 0x20, 98);
  // A successful add returns the slot's new count, here 98 + 1; at 99 a further add returns 0,
  // which means that nothing was added.
  EXPECT_EQ(QvFieldInventoryOp(w, kQvInventoryAdd, 0x20), 99);
  EXPECT_EQ(Ram(0x7E2503), 99);
  // The first empty slot is remembered on the way.
  EXPECT_EQ(Ram16(0x7EAEF9), 0);
  EXPECT_EQ(Ram(0x7EAEFB), 1);
  EXPECT_EQ(QvFieldInventoryOp(w, kQvInventoryAdd, 0x20), 0);
  EXPECT_EQ(Ram(0x7E2503), 99);
  EXPECT_EQ(Ram(0x7E2400), 0);  // not put into the free slot instead
  EXPECT_EQ(Ram(0x7E2500), 0);
}

TEST_F(Inventory, AddANewItemFillsTheFirstEmptySlot) {
  for (uint32_t i = 0; i < 5; ++i) Slot(i, uint8_t(0x10 + i), 1);
  Slot(9, 0, 0);  // a later empty slot is not taken
  EXPECT_EQ(QvFieldInventoryOp(w, kQvInventoryAdd, 0x44), 1);
  EXPECT_EQ(Ram(0x7E2405), 0x44);
  EXPECT_EQ(Ram(0x7E2505), 1);
  EXPECT_EQ(Ram16(0x7EAEF9), 5);
  EXPECT_EQ(Ram(0x7EAEFB), 1);
  EXPECT_EQ(Ram16(0x7EAEF7), 0x44);
}

TEST_F(Inventory, AddAfterTheFreeSlotStillCountsTheHeldSlot) {
  Slot(0, 0, 0);
  Slot(1, 0x20, 4);
  EXPECT_EQ(QvFieldInventoryOp(w, kQvInventoryAdd, 0x20), 5);
  EXPECT_EQ(Ram(0x7E2400), 0);
  EXPECT_EQ(Ram(0x7E2501), 5);
}

TEST_F(Inventory, AddToAFullBagOverwritesNoHeldItem) {
  // Ids run from 1 to 200, so no slot is empty and none holds 0xF0, which is 240. The op has
  // nowhere to put the item.
  for (uint32_t i = 0; i < 256; ++i) Slot(i, uint8_t(1 + i % 200), 3);
  // Nonzero marks, so the zeros expected below must have been written by the op.
  QvWramWrite16(w, 0x7EAEF9, 0x1234);
  QvWramWrite8(w, 0x7EAEFB, 9);
  EXPECT_EQ(QvFieldInventoryOp(w, kQvInventoryAdd, 0xF0), 0);
  for (uint32_t i = 0; i < 256; ++i) {
    ASSERT_EQ(Ram(0x7E2400 + i), uint8_t(1 + i % 200)) << i;
    ASSERT_EQ(Ram(0x7E2500 + i), 3) << i;
  }
  EXPECT_EQ(Ram16(0x7EAEF9), 0);
  EXPECT_EQ(Ram(0x7EAEFB), 0);
}

TEST_F(Inventory, AddToTheLastSlotOfAnAlmostFullBag) {
  for (uint32_t i = 0; i < 255; ++i) Slot(i, uint8_t(1 + i % 200), 3);
  EXPECT_EQ(QvFieldInventoryOp(w, kQvInventoryAdd, 0xF0), 1);
  EXPECT_EQ(Ram(0x7E24FF), 0xF0);
  EXPECT_EQ(Ram(0x7E25FF), 1);
  EXPECT_EQ(Ram16(0x7EAEF9), 255);
}

TEST_F(Inventory, RemoveCountsDownAndEmptiesTheSlotOnTheLast) {
  Slot(2, 0x20, 2);
  EXPECT_EQ(QvFieldInventoryOp(w, kQvInventoryRemove, 0x20), 1);
  EXPECT_EQ(Ram(0x7E2402), 0x20);
  EXPECT_EQ(Ram(0x7E2502), 1);
  // Taking the last one returns 255 instead of the new count 0; a result of 0 means that nothing
  // was removed.
  EXPECT_EQ(QvFieldInventoryOp(w, kQvInventoryRemove, 0x20), 255);
  EXPECT_EQ(Ram(0x7E2402), 0);
  EXPECT_EQ(Ram(0x7E2502), 0);
  EXPECT_EQ(QvFieldInventoryOp(w, kQvInventoryRemove, 0x20), 0);
}

TEST_F(Inventory, RemoveFromAZeroCountSlotChangesNothing) {
  Slot(2, 0x20, 0);
  Slot(5, 0x20, 4);  // only the first slot holding it is looked at
  EXPECT_EQ(QvFieldInventoryOp(w, kQvInventoryRemove, 0x20), 0);
  EXPECT_EQ(Ram(0x7E2402), 0x20);
  EXPECT_EQ(Ram(0x7E2502), 0);
  EXPECT_EQ(Ram(0x7E2505), 4);
}

// ---- Value 0, unknown kinds ----

struct ZeroCase {
  // Bag kinds are 0 to 2 and gold kinds 3 to 5; 6 and -1 stand for kinds the op does not know.
  int32_t kind;
  int32_t value;
  uint8_t result;
};

class InventoryZero : public Inventory, public testing::WithParamInterface<ZeroCase> {};

TEST_P(InventoryZero, ChangesNothingButTheValueWord) {
  // Item 0 also names the empty slots: it must not be found, added or removed.
  Slot(0, 0, 5);
  Slot(1, 0x20, 3);
  Gold(500);
  QvWramWrite16(w, 0x7EAEF9, 0xBEEF);
  QvWramWrite8(w, 0x7EAEFB, 0x77);
  EXPECT_EQ(QvFieldInventoryOp(w, GetParam().kind, GetParam().value), GetParam().result);
  EXPECT_EQ(Ram16(0x7EAEF7), uint16_t(GetParam().value));
  // A value of 0 returns before the scratch is touched: a spend of 0 from 500 would otherwise
  // leave 0x01F4 here.
  EXPECT_EQ(Ram16(0x7EAEF9), 0xBEEF);
  EXPECT_EQ(Ram(0x7EAEFB), 0x77);
  EXPECT_EQ(Ram(0x7E2400), 0);
  EXPECT_EQ(Ram(0x7E2500), 5);
  EXPECT_EQ(Ram(0x7E2501), 3);
  EXPECT_EQ(GoldNow(), 500u);
}

INSTANTIATE_TEST_SUITE_P(Cases, InventoryZero,
                         testing::Values(ZeroCase{0, 0, 0}, ZeroCase{1, 0, 0}, ZeroCase{2, 0, 0},
                                         ZeroCase{1, 0x100, 0},  // the item is the low byte
                                         ZeroCase{3, 0, 255}, ZeroCase{4, 0, 255}, ZeroCase{5, 0, 255},
                                         ZeroCase{6, 9, 0}, ZeroCase{-1, 9, 0}));

TEST_F(Inventory, NoImageGivesZero) { EXPECT_EQ(QvFieldInventoryOp(nullptr, kQvInventoryAdd, 5), 0); }

// ---- Gold ----

struct GoldCase {
  int32_t kind;
  uint32_t before;
  int32_t value;
  // 255 when the value fitted or was there to spend, 0 when the total was short or had to be
  // capped.
  uint8_t result;
  uint32_t after;
};

class InventoryGold : public Inventory, public testing::WithParamInterface<GoldCase> {};

TEST_P(InventoryGold, LeavesTheTotalAndResult) {
  const GoldCase& g = GetParam();
  Gold(g.before);
  QvWramWrite16(w, 0x7EAEF9, 0xBEEF);
  QvWramWrite8(w, 0x7EAEFB, 0x77);
  EXPECT_EQ(QvFieldInventoryOp(w, g.kind, g.value), g.result);
  EXPECT_EQ(GoldNow(), g.after);
  EXPECT_EQ(Ram16(0x7EAEF7), uint16_t(g.value));
  // Only a purchase leaves its remaining low word in $AEF9/$AEFA.
  const uint16_t rest = uint16_t((g.before & 0xFFFF) - uint32_t(g.value));
  // The low words alone are subtracted, without the high byte: 0x010005 less 0x10 gives 0x0005 -
  // 0x10 = 0xFFF5.
  EXPECT_EQ(Ram16(0x7EAEF9), g.kind == kQvInventoryGoldSpend ? rest : 0xBEEF);
  EXPECT_EQ(Ram(0x7EAEFB), 0x77);
}

// The cap is 0x98967F, which is 9999999. 0x97FFFF + 0x967F ends at 0x98967E and returns 255, while
// adding 0x9681 ends at 0x989680, one past the cap, and returns 0 with the total held at the cap.
// Reaching the cap exactly still counts as a full add.
INSTANTIATE_TEST_SUITE_P(
    Cases, InventoryGold,
    testing::Values(
        // test: only a total below the value (with a zero high byte) is short
        GoldCase{3, 999, 1000, 0, 999}, GoldCase{3, 1000, 1000, 255, 1000},
        GoldCase{3, 0x010000, 0xFFFF, 255, 0x010000}, GoldCase{3, 0x01FFFF, 0x10, 255, 0x01FFFF},
        // add: a carry into the high byte
        GoldCase{4, 0x00FFF0, 0x20, 255, 0x010010}, GoldCase{4, 100, 50, 255, 150},
        // add: the cap
        GoldCase{4, 0x98967F - 0x50, 0x60, 0, 0x98967F}, GoldCase{4, 0x98967F - 0x60, 0x60, 255, 0x98967F},
        GoldCase{4, 0x980000, 0x9680, 0, 0x98967F}, GoldCase{4, 0x97FFFF, 0x967F, 255, 0x98967E},
        GoldCase{4, 0x97FFFF, 0x9681, 0, 0x98967F},
        // add: a carry past $98FFFF is capped too, never below the total before
        GoldCase{4, 0x98967F, 30000, 0, 0x98967F}, GoldCase{4, 0x98FFFF, 1, 0, 0x98967F},
        // a total already past the cap is brought back to it, even when the
        // carry wraps the high byte
        GoldCase{4, 0x990000, 5, 0, 0x98967F}, GoldCase{4, 0xFFFFFF, 1, 0, 0x98967F},
        // spend: with and without a borrow from the high byte; short leaves the gold
        GoldCase{5, 1000, 300, 255, 700}, GoldCase{5, 0x010005, 0x10, 255, 0x00FFF5},
        GoldCase{5, 299, 300, 0, 299}, GoldCase{5, 300, 300, 255, 0}));

TEST_F(Inventory, SpendLeavesTheRemainingLowWordInTheScratch) {
  Gold(0x010005);
  EXPECT_EQ(QvFieldInventoryOp(w, kQvInventoryGoldSpend, 0x10), 255);
  EXPECT_EQ(Ram16(0x7EAEF9), 0xFFF5);
  Gold(299);
  EXPECT_EQ(QvFieldInventoryOp(w, kQvInventoryGoldSpend, 300), 0);
  EXPECT_EQ(Ram16(0x7EAEF9), 0xFFFF);  // the difference is kept even when short
}

TEST_F(Inventory, GoldTakesTheLowSixteenBitsOfTheValue) {
  Gold(10);
  EXPECT_EQ(QvFieldInventoryOp(w, kQvInventoryGoldAdd, 0x10005), 255);
  EXPECT_EQ(GoldNow(), 15u);
  EXPECT_EQ(Ram16(0x7EAEF7), 5);
}

}  // namespace

namespace {

// ---- The equip step's bag routines ----

TEST_F(Inventory, GiveAddsTheCountToTheHeldSlotUpTo99) {
  // $04CB holds how many to give: 96 + 5 would be 101, so the slot stops at 99.
  QvWramWrite8(w, 0x7E04CB, 5);
  Slot(0, 0, 0);
  Slot(1, 0x20, 0);  // a zero count is not held
  Slot(2, 0x20, 96);
  QvFieldItemGive(w, 0x20);
  EXPECT_EQ(Ram(0x7E2502), 99);
  EXPECT_EQ(Ram(0x7E2501), 0);
  EXPECT_EQ(Ram(0x7E2400), 0);
}

TEST_F(Inventory, GiveFillsTheFirstEmptySlotAndSkipsTheEmptyEntries) {
  QvWramWrite8(w, 0x7E04CB, 1);
  Slot(0, 0x11, 1);
  Slot(1, 0, 7);  // a stale count is reset first
  QvFieldItemGive(w, 0x22);
  EXPECT_EQ(Ram(0x7E2401), 0x22);
  EXPECT_EQ(Ram(0x7E2501), 1);
  // These ids are given as no item; 0x100 joins them through its low byte 0. Slot 2 is the next
  // empty slot, so it would be the one filled.
  for (int32_t none : {0x00, 0x5A, 0x7B, 0x94, 0x100}) {
    QvFieldItemGive(w, none);
    EXPECT_EQ(Ram(0x7E2402), 0) << none;
    EXPECT_EQ(Ram(0x7E2502), 0) << none;
  }
}

TEST_F(Inventory, GiveToAFullBagChangesNothing) {
  QvWramWrite8(w, 0x7E04CB, 1);
  for (uint32_t i = 0; i < 256; ++i) Slot(i, uint8_t(1 + i % 200), 3);
  QvFieldItemGive(w, 0xF0);
  for (uint32_t i = 0; i < 256; ++i) ASSERT_EQ(Ram(0x7E2400 + i), uint8_t(1 + i % 200)) << i;
}

TEST_F(Inventory, TakeRemovesTheCountOnlyWhenEnoughIsHeld) {
  QvWramWrite8(w, 0x7E04CB, 3);
  Slot(4, 0x20, 2);
  QvFieldItemTake(w, 0x20);
  EXPECT_EQ(Ram(0x7E2504), 2);
  // Enough is held now: 5 - 3 leaves 2 and the id stays. With exactly 3 the count reaches 0 and
  // the id is cleared too, which frees the slot.
  Slot(4, 0x20, 5);
  QvFieldItemTake(w, 0x20);
  EXPECT_EQ(Ram(0x7E2504), 2);
  EXPECT_EQ(Ram(0x7E2404), 0x20);
  Slot(4, 0x20, 3);
  QvFieldItemTake(w, 0x20);
  EXPECT_EQ(Ram(0x7E2504), 0);
  EXPECT_EQ(Ram(0x7E2404), 0);
  QvFieldItemTake(w, 0x20);  // none left: nothing
  EXPECT_EQ(Ram(0x7E2504), 0);
}

TEST_F(Inventory, CountFindsTheFirstSlotWithANonzeroCount) {
  Slot(1, 0x30, 0);
  Slot(9, 0x30, 4);
  // The item goes in at $04C9 and the slot index comes out at $04C7 with $04C8 zeroed. Slot 1
  // holds the id with count 0 and is passed over. A miss leaves the old index 9, so callers must
  // go by the returned count.
  QvWramWrite8(w, 0x7E04C9, 0x30);
  QvWramWrite8(w, 0x7E04C8, 0xEE);
  EXPECT_EQ(QvFieldItemCount(w), 4);
  EXPECT_EQ(Ram(0x7E04C7), 9);
  EXPECT_EQ(Ram(0x7E04C8), 0);
  QvWramWrite8(w, 0x7E04C9, 0x31);
  EXPECT_EQ(QvFieldItemCount(w), 0);
  EXPECT_EQ(Ram(0x7E04C7), 9);
}

}  // namespace
