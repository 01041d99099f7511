/*
 * Checks which bag items a member may wear in a slot, what equipping one changes, and how the
 * derived stats come out. Each test writes bag slots, item tables and member records into the
 * work-RAM image w, calls a rule, then reads back its output arrays, the record or raw bytes of w.
 * QvPartyStatsCompute fills an 11-byte block: the stats from byte 0, attack in 7, defence in 8 and
 * the maximum HP in 9 and 10. The refresh and equip tests look for such results in the image
 * itself.
 */
#include "menu/equip_rules.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "menu/menu_services.h"
#include "support/party_fixture.h"
#include "support/party_test.h"

namespace {

struct EquipRules : QvTestPartyTest {};

// The weapons' powers here: id % 40 + 1 (ids 1-89).
TEST_F(EquipRules, CandidatesComeByFallingPowerTheLaterOfEqualOnesFirst) {
  QvTestBagPut(w, 0, 5, 1);    // power 6
  QvTestBagPut(w, 1, 95, 1);   // armour: another slot's
  QvTestBagPut(w, 2, 30, 2);   // power 31
  QvTestBagPut(w, 3, 45, 3);   // power 6, later than id 5
  QvTestBagPut(w, 4, 12, 4);   // power 13
  QvTestBagPut(w, 5, 13, 9);   // power 14, not for member 3
  // The mask counts members from its high bit: 0x80 >> 3 = 0x10 stands for member 3, so 0xEF lets
  // everyone but that member wear id 13.
  QvTestEqMaskSet(13, 0xFF & ~(0x80 >> 3));
  int32_t ids[243], counts[243];
  ASSERT_EQ(QvPartyEquipCandidates(w, 2, 3, ids, counts), 4);
  // One id more than the count of 4 is read, because a 0 has to end the list.
  EXPECT_EQ(std::vector<int32_t>(ids, ids + 5), (std::vector<int32_t>{30, 12, 45, 5, 0}));
  EXPECT_EQ(std::vector<int32_t>(counts, counts + 4), (std::vector<int32_t>{2, 4, 3, 1}));
  // Member 2 still has its mask bit, so id 13 (power 14) comes in between id 30 (31) and id 12
  // (13).
  ASSERT_EQ(QvPartyEquipCandidates(w, 2, 2, ids, counts), 5);
  EXPECT_EQ(ids[1], 13);
}

TEST_F(EquipRules, ThePowerlessEndTheSort) {
  // A power of 0 stops the pass from id 5: id 30 never meets it and only
  // passes the powerless one.
  QvTestBagPut(w, 0, 5, 1);  // power 6
  QvTestBagPut(w, 1, 7, 1);  // power 0
  QvTestBagPut(w, 2, 30, 1);  // power 31
  // By the formula id 7 would have power 8, so its 0 has to be set. A full sort would give 30, 5,
  // 7 instead of the order expected below.
  QvTestEqPowerSet(7, 0);
  int32_t ids[243], counts[243];
  ASSERT_EQ(QvPartyEquipCandidates(w, 2, 0, ids, counts), 3);
  EXPECT_EQ(std::vector<int32_t>(ids, ids + 3), (std::vector<int32_t>{5, 30, 7}));
}

TEST_F(EquipRules, TheMenusListsGetTheCandidates) {
  QvTestBagPut(w, 0, 100, 2);
  QvTestBagPut(w, 1, 101, 5);
  // A stale byte where a third id would stand: it must become 0, since the id list in w needs its
  // end mark too.
  QvWramWrite8(w, 0x7E0F02, 0x77);
  int32_t ids[243], counts[243];
  ASSERT_EQ(QvMenuEquipCandidates(w, 0, 0, ids, counts), 2);
  EXPECT_EQ(QvWramRead8(w, 0x7E0F00), 101);
  EXPECT_EQ(QvWramRead8(w, 0x7E0F01), 100);
  EXPECT_EQ(QvWramRead8(w, 0x7E0F02), 0);
  EXPECT_EQ(QvWramRead8(w, 0x7E0F62), 5);
  EXPECT_EQ(QvWramRead8(w, 0x7E0F63), 2);
}

TEST_F(EquipRules, BadSlotsAndMembersGiveNoCandidates) {
  QvTestBagPut(w, 0, 5, 1);
  int32_t ids[243], counts[243];
  EXPECT_EQ(QvPartyEquipCandidates(w, 4, 0, ids, counts), 0);
  EXPECT_EQ(QvPartyEquipCandidates(w, -1, 0, ids, counts), 0);
  EXPECT_EQ(QvPartyEquipCandidates(w, 2, 8, ids, counts), 0);
  EXPECT_EQ(QvPartyEquipCandidates(nullptr, 2, 0, ids, counts), 0);
}

TEST_F(EquipRules, EquippingSwapsTheItemWithTheBagAndRefreshes) {
  QvTestMember m;
  m.weapon = 12;
  m.stats[0] = 20;
  QvTestMemberPut(w, 3, m);
  QvTestBagPut(w, 0, 30, 1);
  QvPartyEquip(w, 3, 2, 30);
  const QvCharRecord* r = QvCharRecordOf(w, 3);
  EXPECT_EQ(r->weapon, 30);
  // The worn weapon went back before the new one left the bag.
  EXPECT_EQ(Id(1), 12);
  EXPECT_EQ(Count(1), 1);
  EXPECT_EQ(Id(0), 0);
  // Weapon 30 has power 31 and stat 0 is 20, so this is (155 + 240) / 9 = 43: equipping also
  // recomputes the record's derived values.
  EXPECT_EQ(r->attack, (31 * 5 + 20 * 12) / 9);
  EXPECT_EQ(QvWramRead8(w, 0x7E0D38 + 6), 10);  // the HP threshold: 100 / 10
  // Slot 0 clears the member's byte at $7F:00B4.
  QvWramWrite8(w, 0x7F00B4 + 3, 9);
  QvTestBagPut(w, 5, 100, 1);
  QvPartyEquip(w, 3, 0, 100);
  EXPECT_EQ(QvWramRead8(w, 0x7F00B4 + 3), 0);
  EXPECT_EQ(r->armour[0], 100);
  EXPECT_EQ(Id(5), 0);
}

TEST_F(EquipRules, MaximumHpTakesTheAccessoryAndStopsAt999) {
  struct Case {
    int32_t accessory, base, want;
  };
  // Accessory 161 adds a half of the base and 160 a quarter: 700 becomes 1050, cut to 999, or 875.
  // The limit of 999 holds without an accessory as well.
  for (const Case& c : {Case{161, 700, 999}, Case{161, 600, 900}, Case{160, 700, 875}, Case{0, 700, 700},
                        Case{0, 1200, 999}}) {
    QvTestMember m;
    m.hpBase = c.base;
    // Above every maximum in the table, so that the refresh has to lower it in each case.
    m.hp = 2000;
    m.accessory = uint8_t(c.accessory);
    QvTestMemberPut(w, 0, m);
    QvCharRecord* r = QvCharRecordOf(w, 0);
    uint8_t out[11];
    QvPartyStatsCompute(r, out);
    EXPECT_EQ(out[9] | out[10] << 8, c.want) << c.accessory << " on " << c.base;
    QvPartyStatsRefresh(r);
    EXPECT_EQ(QvCharWord(r->hpMax), c.want);
    EXPECT_EQ(QvCharWord(r->hp), c.want);  // the HP fell to the maximum
  }
}

TEST_F(EquipRules, StatsTakeTheBonusSetsUpToTheirCaps) {
  // The stat mask also runs from the high bit: 0x80 is stat 0 and 0x20 is stat 2.
  QvTestEqBonusSet(150, 1, 5, 0x80 | 0x20);  // +5 to stats 0 and 2
  QvTestEqBonusSet(100, 2, 3, 0x20 | 0x01);  // +3 to stat 2; bit 0 is not a stat
  QvTestEqStatCapSet(2, 30);
  QvTestMember m;
  m.stats[0] = 97, m.stats[2] = 25;
  m.accessory = 150, m.armour = 100;
  QvTestMemberPut(w, 0, m);
  uint8_t out[11];
  QvPartyStatsCompute(QvCharRecordOf(w, 0), out);
  // 97 + 5 = 102 stops at 99, the cap in force where the test sets none. Stat 2 gets both bonuses,
  // 25 + 5 + 3 = 33, and stops at its own cap of 30.
  EXPECT_EQ(out[0], 99);
  EXPECT_EQ(out[1], 10);
  EXPECT_EQ(out[2], 30);
  EXPECT_EQ(out[3], 10);
}

// The attack formula depends on the member. Members 0 and 6 get (155 + 480) / 9 = 70, members 1
// and 2 use stat 4 for 51 * 2 / 3 = 34, and member 5 ignores the weapon and uses the level: 647 /
// 9 = 71. Defence is the same sum for all of them.
TEST_F(EquipRules, AttackAndDefenceByMember) {
  struct Case {
    int32_t member;
    int32_t attack;
  };
  // Weapon 30 (power 31), stat 0 = 40, stat 4 = 20, level 7.
  for (const Case& c : {Case{0, (31 * 5 + 40 * 12) / 9}, Case{1, (31 + 20) * 2 / 3}, Case{2, (31 + 20) * 2 / 3},
                        Case{5, (40 * 16 + 7) / 9}, Case{6, (31 * 5 + 40 * 12) / 9}}) {
    QvTestMember m;
    m.level = 7, m.weapon = 30, m.stats[0] = 40, m.stats[4] = 20, m.stats[1] = 15;
    m.armour = 100, m.helm = 125;  // powers 21 and 6
    QvTestMemberPut(w, c.member, m);
    uint8_t out[11];
    QvPartyStatsCompute(QvCharRecordOf(w, c.member), out);
    EXPECT_EQ(out[7], c.attack) << c.member;
    EXPECT_EQ(out[8], 21 + 6 + 15) << c.member;
  }
}

TEST_F(EquipRules, AttackAndDefenceStopAt255AndAccessory168DoublesStatFiveAsAByte) {
  // With the usual caps the stats of 250 would be cut before the attack and defence limits were
  // reached.
  for (int k = 0; k < 7; k++) QvTestEqStatCapSet(k, 255);
  QvTestMember m;
  m.weapon = 39;  // power 40
  m.stats[0] = 250, m.stats[1] = 250, m.stats[5] = 200;
  m.armour = 119;  // power 40
  m.accessory = 168;
  QvTestMemberPut(w, 0, m);
  uint8_t out[11];
  QvPartyStatsCompute(QvCharRecordOf(w, 0), out);
  // (200 + 3000) / 9 = 355 before the limit; for defence, armour 40 and stat 1 alone make 290.
  EXPECT_EQ(out[7], 255);
  EXPECT_EQ(out[8], 255);
  // The doubling comes after the stat's cap and wraps: 400 - 256 = 144, where a clamp would leave
  // 255.
  EXPECT_EQ(out[5], uint8_t(400));
}

TEST_F(EquipRules, RefreshMemberUsesTheLowBitsAndNothingWithoutAnImage) {
  QvTestMember m;
  m.hpBase = 456;
  QvTestMemberPut(w, 2, m);
  QvPartyStatsRefreshMember(w, 10);  // member 10 & 7 = 2
  // Each member has a little-endian word here, so member 2 is at offset 4: 456 / 10 = 45, rounded
  // down.
  EXPECT_EQ(QvWramRead8(w, 0x7E0D38 + 4), 45);
  EXPECT_EQ(QvWramRead8(w, 0x7E0D39 + 4), 0);
  QvPartyStatsRefreshMember(nullptr, 0);
  QvPartyStatsRefresh(nullptr);
  // The 1 is there to be overwritten: without a record the output is still zeroed.
  uint8_t out[11] = {1};
  QvPartyStatsCompute(nullptr, out);
  EXPECT_EQ(out[0], 0);
  QvPartyEquip(nullptr, 0, 0, 5);
}

}  // namespace
