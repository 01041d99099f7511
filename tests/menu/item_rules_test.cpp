/*
 * Checks the rules for using items from the menu: whether an item may be used, whether it would
 * help, what it restores and what it takes from the bag. Every test starts from three members in
 * different states, places items in bag slots and calls a rule with a slot and a target.
 * QvItemUseful only answers, QvItemApply changes the members but not the bag, and QvItemUse does
 * both. The tab tests also need a ROM image, because a tab's stat, limit and use counter come from
 * tables there.
 */
#include "menu/item_rules.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "data/table_registry.h"
#include "menu/menu_gates.h"
#include "menu/menu_services.h"
#include "menu/party_records.h"
#include "support/party_fixture.h"
#include "support/party_test.h"

namespace {

struct ItemRules : QvTestPartyTest {
  void SetUp() override {
    // An override replaces the base SetUp, so that one has to be called by hand before the records
    // are written.
    QvTestPartyTest::SetUp();
    QvTestMember a, b, c;
    // The expected values below rest on these states: member 0 is short of HP and MP, member 1 is
    // full, and member 2 has 1 of 900 HP and no MP.
    a.hp = 40, a.hpBase = 100, a.mp = 3, a.mpMax = 10;
    b.hp = 100, b.hpBase = 100, b.mp = 10, b.mpMax = 10;
    c.hp = 1, c.hpBase = 900, c.mp = 0, c.mpMax = 30;
    QvTestMemberPut(w, 0, a);
    QvTestMemberPut(w, 1, b);
    QvTestMemberPut(w, 2, c);
    QvTestPartyOrderPut(w, {0, 1, 2});
  }
  // Looks the record up in w at each call, so Hp and Mp show the state after the rule has run.
  const QvCharRecord* R(int32_t m) const { return QvCharRecordOf(w, m); }
  int32_t Hp(int32_t m) const { return QvCharWord(R(m)->hp); }
  int32_t Mp(int32_t m) const { return QvCharWord(R(m)->mp); }
};

// Bit 7 of the power makes the amount fixed. Otherwise it is power x low nibble plus a random part
// of up to the power, which the nibble does not multiply. Bit 7 of the flags negates the result:
// 180 becomes 65536 - 180 = 65356.
TEST_F(ItemRules, EffectAmountsFollowThePowerAndTheFlags) {
  struct Case {
    int32_t power, flags, random;
    std::vector<int32_t> want;
  };
  // The wants fit a random table whose byte at index i is i & 255. From 270, the first entry reads
  // index 275 - 272 = 3, giving 100 + 3 * 101 / 256 = 101; the last reads index 270, byte 14,
  // giving 105.
  for (const Case& c : std::vector<Case>{
           {0x85, 0x03, 0, {15, 15, 15, 15, 15, 15}},             // a fixed amount: (power & $7F) x (flags & 15)
           {0x85, 0x13, 0, {15, 15, 15, 15, 15, 15}},             // only the low nibble multiplies
           {100, 1, 200, {180, 180, 180, 179, 179, 178}},         // 100 + rng(5 - i) x 101 / 256
           {100, 0x81, 200, {65356, 65356, 65356, 65357, 65357, 65358}},  // negated as 16-bit words
           {100, 1, 270, {101, 100, 100, 100, 105, 105}},         // the random index wraps at 272
           {0x7F, 2, 0, {256, 256, 255, 255, 254, 254}},          // 254 + (5 - i) x 128 / 256
       }) {
    int32_t out[6];
    QvMenuEffectAmounts(c.power, c.flags, c.random, out);
    EXPECT_EQ(std::vector<int32_t>(out, out + 6), c.want) << c.power << "/" << c.flags << "/" << c.random;
  }
}

TEST_F(ItemRules, MenuUseNeedsThePropertyBitAndTheGateForTheGatedItem) {
  EXPECT_EQ(QvItemMenuUsable(kQvTestTonic), 1);
  // Ids below kQvTestFxBase have no effect entry, so the test must come before any table lookup.
  EXPECT_EQ(QvItemMenuUsable(kQvTestFxBase - 1), 0);  // not a consumable
  EXPECT_EQ(QvItemMenuUsable(243), 0);
  EXPECT_EQ(QvItemMenuUsable(-1), 0);
  QvTestItemPropSet(kQvTestTonic, 0x08);
  EXPECT_EQ(QvItemMenuUsable(kQvTestTonic), 0);
  EXPECT_EQ(QvItemMenuUsable(kQvTestCheckout), 0);
  QvWramWrite16(w, 0x7E0100, 0x01F0);  // on a world map
  // QvItemMenuUsable is given no image, so this call carries the state of w over to it. It is
  // repeated after each write to w.
  QvMenuItemGateSet(w);
  EXPECT_EQ(QvItemMenuUsable(kQvTestCheckout), 1);
  QvWramWrite16(w, 0x7E0100, 0x0013);
  QvMenuItemGateSet(w);
  EXPECT_EQ(QvItemMenuUsable(kQvTestCheckout), 0);
  // Still on map $0013, where the gate was just closed: bit 7 of this byte opens it without a
  // change of map.
  QvWramWrite8(w, 0x7F01CF, 0x80);
  QvMenuItemGateSet(w);
  EXPECT_EQ(QvItemMenuUsable(kQvTestCheckout), 1);
}

TEST_F(ItemRules, ApplyHealsTheTargetAndShowsItsAmounts) {
  QvTestBagPut(w, 3, kQvTestTonic, 2);
  int32_t shown[6];
  EXPECT_EQ(QvItemApply(w, 3, 0, shown), 1);
  // Entries 2k and 2k + 1 belong to party slot k, and -1 marks an entry with nothing to show.
  EXPECT_EQ(std::vector<int32_t>(shown, shown + 6), (std::vector<int32_t>{50, 50, -1, -1, -1, -1}));
  EXPECT_EQ(Hp(0), 90);
  EXPECT_EQ(QvItemApply(w, 3, 0, shown), 1);
  EXPECT_EQ(Hp(0), 100);  // at most the maximum
  EXPECT_EQ(Mp(0), 3);
  EXPECT_EQ(Count(3), 2);  // applying takes nothing from the bag
}

TEST_F(ItemRules, AFullRestoreShowsTheMaximaAndAWholePartyItemSkipsAnEmptySlot) {
  QvTestBagPut(w, 0, kQvTestElixir, 1);
  int32_t shown[6];
  // A full restore puts the maximum HP in the slot's first entry and the maximum MP in its second.
  EXPECT_EQ(QvItemApply(w, 0, 2, shown), 3);
  EXPECT_EQ(std::vector<int32_t>(shown, shown + 6), (std::vector<int32_t>{-1, -1, -1, -1, 900, 30}));
  EXPECT_EQ(Hp(2), 900);
  EXPECT_EQ(Mp(2), 30);
  // 0x80 in the party order marks an empty slot, whose two shown entries have to stay -1.
  QvTestPartyOrderPut(w, {0, 0x80, 2});
  QvTestBagPut(w, 1, kQvTestHealAll, 1);
  // The elixir left this member at 900, so the HP is lowered to make the heal visible: 10 + 200 =
  // 210.
  QvCharWordSet(QvCharRecordOf(w, 2)->hp, 10);
  EXPECT_EQ(QvItemApply(w, 1, 0, shown), 1);
  EXPECT_EQ(std::vector<int32_t>(shown, shown + 6), (std::vector<int32_t>{200, 200, -1, -1, 200, 200}));
  EXPECT_EQ(Hp(0), 100);
  EXPECT_EQ(Hp(1), 100);
  EXPECT_EQ(Hp(2), 210);
}

TEST_F(ItemRules, AnHpAmountOfAThousandOrMoreAddsAndShows999) {
  QvTestItemFxSet(kQvTestTonic, {kQvTestFxHp, 1500, 0, 0, 0, 0});
  QvTestMember big;
  big.hp = 1, big.hpBase = 2000;
  QvTestMemberPut(w, 0, big);
  QvTestBagPut(w, 0, kQvTestTonic, 1);
  int32_t shown[6];
  QvItemApply(w, 0, 0, shown);
  EXPECT_EQ(shown[0], 999);
  // 1 + 999 = 1000: the limit of 999 is on the amount added, not on the HP it leads to.
  EXPECT_EQ(Hp(0), 1000);
}

TEST_F(ItemRules, ApplyRefusesWhatTheMenuCannotUse) {
  QvTestBagPut(w, 0, kQvTestTabPower, 1);
  QvTestBagPut(w, 1, 30, 1);  // a weapon
  QvTestBagPut(w, 2, kQvTestCheckout, 1);  // gate closed
  // Besides the three refused items, slot 5 is empty and -1 and 242 lie outside the bag.
  for (int32_t slot : {0, 1, 2, 5, -1, 242}) {
    // Filled with 7 so that the check proves all six entries are reset even when the item is
    // refused.
    int32_t shown[6] = {7, 7, 7, 7, 7, 7};
    EXPECT_EQ(QvItemApply(w, slot, 0, shown), 0) << slot;
    EXPECT_EQ(std::vector<int32_t>(shown, shown + 6), std::vector<int32_t>(6, -1)) << slot;
  }
  EXPECT_EQ(Hp(0), 40);
}

TEST_F(ItemRules, ApplyStoresTheGamesEffectAmounts) {
  QvTestItemFxSet(kQvTestTonic, {kQvTestFxHp, 50, 0, 0, 0x02, 0});
  // The power comes from this byte and the flags from the item's entry: (0x85 & 0x7F) x 2 = 10 for
  // all six words. The entry's own power byte is 0, so it does not replace the one set here.
  QvWramWrite8(w, 0x7E0DBF, 0x85);
  QvTestBagPut(w, 0, kQvTestTonic, 1);
  int32_t shown[6];
  QvItemApply(w, 0, 0, shown);
  for (uint32_t k = 0; k < 6; k++) EXPECT_EQ(QvWramRead16(w, 0x7E0022 + 2 * k), 10) << k;
}

// The answer is a pair of bits: 2 when HP would rise, 1 when MP would, 3 for both. For a
// whole-party item the target does not choose the member: target 1 is healthy, yet slot 0 gives a
// 2.
TEST_F(ItemRules, UsefulAnswersWhetherTheItemWouldDoAnything) {
  struct Case {
    const char* name;
    int32_t id, target;
    int want;
  };
  QvTestItemFxSet(kQvTestCheckout, {kQvTestFxNone, 10, 0, 0, 0, 0});
  for (const Case& c : std::vector<Case>{
           {"hp item, hurt member", kQvTestTonic, 0, 2},
           {"hp item, healthy member", kQvTestTonic, 1, 0},
           {"mp item, member short of mp", kQvTestEther, 0, 1},
           {"full restore, both short", kQvTestElixir, 0, 3},
           {"full restore, both full", kQvTestElixir, 1, 0},
           {"full hp only, hp full", kQvTestFullHp, 1, 0},
           {"whole party: the first slot that needs it", kQvTestHealAll, 1, 2},
           {"an item of no effect", kQvTestCheckout, 0, 0},
           {"a target out of range", kQvTestTonic, 3, 0},
       }) {
    QvTestBagPut(w, 0, c.id, 1);
    EXPECT_EQ(QvItemUseful(w, 0, c.target), c.want) << c.name;
  }
  // A full-restore item on a member whose HP is full: useful only through MP.
  QvTestMember full;
  // Only MP is short, so the two full-restore items must differ: the one that also restores MP
  // gives 1, the HP-only one 0.
  full.hp = 100, full.hpBase = 100, full.mp = 2, full.mpMax = 10;
  QvTestMemberPut(w, 1, full);
  QvTestBagPut(w, 0, kQvTestElixir, 1);
  EXPECT_EQ(QvItemUseful(w, 0, 1), 1);
  QvTestBagPut(w, 0, kQvTestFullHp, 1);
  EXPECT_EQ(QvItemUseful(w, 0, 1), 0);
}

TEST_F(ItemRules, AWholePartyItemPassesOnlyAsManySlotsAsAreOccupied) {
  QvTestBagPut(w, 0, kQvTestHealAll, 1);
  QvTestPartyOrderPut(w, {0x80, 0x80, 0x80});
  EXPECT_EQ(QvItemUseful(w, 0, 0), 0);
  // One member, in slot 2: n = 1 passes slot 0 only, which is empty.
  QvTestPartyOrderPut(w, {0x80, 0x80, 0});
  EXPECT_EQ(QvItemUseful(w, 0, 0), 0);
  // Two members, so slots 0 and 1 are passed: member 1 is full and is skipped, and member 2 with 1
  // of 900 HP gives the answer.
  QvTestPartyOrderPut(w, {1, 2, 0x80});
  EXPECT_EQ(QvItemUseful(w, 0, 0), 2);  // slot 0 healthy, slot 1 hurt
}

TEST_F(ItemRules, UseHealsTheEntrysMemberAndTakesOneItem) {
  QvTestBagPut(w, 4, kQvTestTonic, 1);
  QvTestPartyOrderPut(w, {1, 0x80, 2});
  // The last argument is an entry of the party order, not a member number. An empty entry fails
  // before anything is taken from the bag.
  EXPECT_EQ(QvItemUse(w, 4, 1), 0);  // nobody at entry 1
  EXPECT_EQ(Count(4), 1);
  EXPECT_EQ(QvItemUse(w, 4, 2), 1);
  EXPECT_EQ(Hp(2), 51);
  EXPECT_EQ(Count(4), 0);
  // Taking the last item clears the id along with the count, so the slot is free again.
  EXPECT_EQ(QvWramRead8(w, kQvBagIds + 4), 0);
  EXPECT_EQ(QvItemUse(w, 4, 2), 0);  // the slot is empty now
  QvTestBagPut(w, 5, kQvTestHealAll, 2);
  // The heal reaches entry 2 past the empty entry 1, 51 + 200 = 251, and the whole party costs a
  // single item.
  EXPECT_EQ(QvItemUse(w, 5, 0), 1);
  EXPECT_EQ(Hp(1), 100);
  EXPECT_EQ(Hp(2), 251);
  EXPECT_EQ(Count(5), 1);
}

TEST_F(ItemRules, OnlyAWholePartyConsumableTargetsAll) {
  QvTestBagPut(w, 0, kQvTestHealAll, 1);
  QvTestBagPut(w, 1, kQvTestTonic, 1);
  QvTestBagPut(w, 2, 30, 1);
  EXPECT_EQ(QvItemTargetsAll(w, 0), 1);
  EXPECT_EQ(QvItemTargetsAll(w, 1), 0);
  EXPECT_EQ(QvItemTargetsAll(w, 2), 0);
  // The bag's slots are 0 to 241, so 242 is the first one outside.
  EXPECT_EQ(QvItemTargetsAll(w, 242), 0);
}

TEST_F(ItemRules, PowerSetTakesOnlyANonzeroPowerByte) {
  QvWramWrite8(w, 0x7E0DBF, 0x33);
  QvItemPowerSet(w, kQvTestTonic);
  EXPECT_EQ(QvWramRead8(w, 0x7E0DBF), 0x33);
  // The last field of the entry is the power byte. It was 0 before, which left the 0x33 in place.
  QvTestItemFxSet(kQvTestTonic, {kQvTestFxHp, 50, 0, 0, 0, 0x44});
  QvItemPowerSet(w, kQvTestTonic);
  EXPECT_EQ(QvWramRead8(w, 0x7E0DBF), 0x44);
  // A weapon has no effect entry, so the byte keeps its last value.
  QvItemPowerSet(w, 30);
  EXPECT_EQ(QvWramRead8(w, 0x7E0DBF), 0x44);
}

// The kind is more than a yes or no: it indexes the ROM tables used by the tab rules, and 0 means
// the item is no tab.
TEST_F(ItemRules, TabKindsByItem) {
  EXPECT_EQ(QvItemTabStat(kQvTestTabSpeed), 1);
  EXPECT_EQ(QvItemTabStat(kQvTestTabMagic), 6);
  EXPECT_EQ(QvItemTabStat(kQvTestTabPower), 2);
  EXPECT_EQ(QvItemTabStat(kQvTestTonic), 0);
  EXPECT_EQ(QvItemTabStat(30), 0);
}

// A zeroed 4 MiB ROM in which just the entries for kind 2 are filled, at offset 2 of three tables
// indexed by kind.
struct TabRom {
  std::vector<uint8_t> rom = std::vector<uint8_t>(0x400000, 0);
  TabRom() {
    rom[0x3FCF2B + 2] = 0;   // kind 2 raises base stat 0
    rom[0x3FCF32 + 2] = 12;  // up to 12
    rom[0x02B315 + 2] = 1;   // its use count at +$30
  }
};

TEST_F(ItemRules, ATabIsUsableWhileTheStatIsBelowItsLimit) {
  TabRom t;
  QvTestBagPut(w, 0, kQvTestTabPower, 1);
  QvTestBagPut(w, 1, kQvTestTabPower, 0);
  // Stat 0 starts at 10, below the limit of 12, and the answer is the tab's kind.
  EXPECT_EQ(QvItemTabUsable(t.rom.data(), int32_t(t.rom.size()), w, 0, 0), 2);
  EXPECT_EQ(QvItemTabUsable(t.rom.data(), int32_t(t.rom.size()), w, 1, 0), 0);  // none left
  // The entries for kind 2 would still fit in this size, so the rule checks the ROM's length as a
  // whole and not the single byte it reads.
  EXPECT_EQ(QvItemTabUsable(t.rom.data(), 0x3FCF39, w, 0, 0), 0);               // a ROM too short
  // Reaching the limit is enough to refuse the tab; the stat need not be above it.
  QvCharRecordOf(w, 0)->stats[0] = 12;
  EXPECT_EQ(QvItemTabUsable(t.rom.data(), int32_t(t.rom.size()), w, 0, 0), 0);
  QvTestPartyOrderPut(w, {0x80});
  EXPECT_EQ(QvItemTabUsable(t.rom.data(), int32_t(t.rom.size()), w, 0, 0), 0);
}

TEST_F(ItemRules, ATabRaisesTheStatAsAWordAndCountsItsUse) {
  TabRom t;
  QvCharRecord* r = QvCharRecordOf(w, 1);
  // The low byte is full, so the word $0AFF becomes $0B00 and the carry runs into stat 1. The
  // value is also far above the limit of 12, which QvItemTabApply does not check: that is left to
  // QvItemTabUsable.
  r->stats[0] = 0xFF;
  r->tabUses[1] = 98;
  QvItemTabApply(t.rom.data(), int32_t(t.rom.size()), w, 1, 2);
  EXPECT_EQ(r->stats[0], 0x00);
  EXPECT_EQ(r->stats[1], 11);  // the carry
  EXPECT_EQ(r->tabUses[1], 99);
  EXPECT_EQ(r->derived[0], 0);  // refreshed: stat 0 capped at 99 from 0
  QvItemTabApply(t.rom.data(), int32_t(t.rom.size()), w, 1, 2);
  // The use counter stays at 99 while the stat still rises.
  EXPECT_EQ(r->tabUses[1], 99);
  EXPECT_EQ(r->derived[0], 1);
  QvItemTabApply(t.rom.data(), int32_t(t.rom.size()), w, 1, 7);  // no such kind
  EXPECT_EQ(r->stats[0], 1);
}

TEST_F(ItemRules, AFilledSlotTakesTheCallInstead) {
  QvMenuServices s{};
  // Builds the result from both arguments, so 42 shows that slot 4 and target 2 arrive in the
  // right order.
  s.itemUseful = [](void*, QvWram*, int32_t slot, int32_t target) { return int(slot * 10 + target); };
  QvMenuServicesSet(&s);
  EXPECT_EQ(QvItemUseful(w, 4, 2), 42);
  // Takes the replacement out again, so that it does not answer for QvItemUseful in a later test.
  QvMenuServicesTestReset();
}

TEST_F(ItemRules, NothingWithoutAnImage) {
  int32_t shown[6];
  EXPECT_EQ(QvItemApply(nullptr, 0, 0, shown), 0);
  // The array starts uninitialised, so this -1 was written by the call even though there was no
  // image.
  EXPECT_EQ(shown[0], -1);
  EXPECT_EQ(QvItemUseful(nullptr, 0, 0), 0);
  EXPECT_EQ(QvItemUse(nullptr, 0, 0), 0);
  EXPECT_EQ(QvItemTargetsAll(nullptr, 0), 0);
  EXPECT_EQ(QvItemTabUsable(nullptr, 0, nullptr, 0, 0), 0);
  QvItemTabApply(nullptr, 0, nullptr, 0, 1);
  QvItemPowerSet(nullptr, kQvTestTonic);
  QvMenuEffectAmounts(1, 1, 0, nullptr);
}

}  // namespace
