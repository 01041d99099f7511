/*
 * Runs the party commands and the party refresh on a zeroed work-RAM image and checks what they
 * leave there. A test pokes slots, records or bag entries, sends one command through Op, then
 * reads the result bytes at $04C1 and $04C2 and the bytes that should have changed or stayed. Op
 * passes no ROM unless it is given one, so the equipment and refresh fixtures carry a synthetic
 * ROM and plant tables in it. Bytes preset to odd values such as 0xEE reveal a write that did not
 * happen, or one that should not have.
 */
#include "field/party_routines.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "field/inventory.h"
#include "field/wram.h"
#include "support/synthetic_rom.h"

namespace {

// Nine bytes, one member each: slots 0-2 are the active party, slots 3-8 the reserve. Bit 7 marks
// a slot that is empty (0x80) or whose member is unavailable, as in 0x84 for member 4.
constexpr uint32_t kSlots = 0x7E2980;
constexpr uint8_t E = 0x80;  // an empty slot

class PartyRoutines : public testing::Test {
 protected:
  QvWram* w = nullptr;

  void SetUp() override {
    w = QvWramCreate();
    std::memset(QvWramBytes(w), 0, kQvWramSize);
  }
  void TearDown() override { QvWramFree(w); }
  uint8_t Ram(uint32_t a) const { return QvWramRead8(w, a); }
  uint16_t Ram16(uint32_t a) const { return QvWramRead16(w, a); }
  void Poke(uint32_t a, uint32_t v) { QvWramWrite8(w, a, v); }
  void Poke16(uint32_t a, uint32_t v) { QvWramWrite16(w, a, v); }
  void Slots(const std::vector<uint8_t>& v) {
    for (size_t i = 0; i < 9; ++i) Poke(kSlots + uint32_t(i), i < v.size() ? v[i] : E);
  }
  std::vector<uint8_t> SlotsNow() const {
    std::vector<uint8_t> v;
    for (uint32_t i = 0; i < 9; ++i) v.push_back(Ram(kSlots + i));
    return v;
  }
  uint16_t Op(int32_t kind, int32_t a1, int32_t a2, const QvTestRom* rom = nullptr, int32_t* refresh = nullptr) {
    return QvFieldPartyOp(w, rom ? rom->data() : nullptr, rom ? int32_t(rom->size()) : 0, kind, a1, a2, refresh);
  }
  static uint32_t Rec(int m) { return QvCharRecordAddr(m); }
};

// ---- Line-up and roster ----

struct RosterCase {
  const char* what;
  int32_t kind;
  uint8_t member;
  std::vector<uint8_t> before, after;
  uint8_t result;  // $04C1
};

class PartyRoster : public PartyRoutines, public testing::WithParamInterface<RosterCase> {};

TEST_P(PartyRoster, LeavesTheSlotsAndTheResultByte) {
  const RosterCase& c = GetParam();
  Slots(c.before);
  Poke(0x7E04C1, 0xEE);
  EXPECT_EQ(Op(c.kind, c.member, 0x37), c.result) << c.what;
  EXPECT_EQ(SlotsNow(), c.after) << c.what;
  EXPECT_EQ(Ram(0x7E04C1), c.result) << c.what;
  EXPECT_EQ(Ram(0x7E04C0), c.member);
  EXPECT_EQ(Ram(0x7E04C9), 0x37);
  // $04C2: the slot count of the kind's last search (join and mark
  // unavailable search all nine slots, leave only the active three).
  const uint8_t searched = c.kind == kQvPartyFindActive || c.kind == kQvPartyLeave ? 3 : 9;
  EXPECT_EQ(Ram(0x7E04C2), searched) << c.what;
}

// Kinds are written as numbers: 0 find active, 1 join, 2 leave, 3 find in the roster, 4 add to the
// reserve, 5 mark unavailable. A find gives 0 or 255. A join into a full party gives the byte that
// the downward move pushes out: 0x80 when it stopped at an empty slot, 9 when the full reserve
// loses its last member. When 1 leaves {0, 1, 2, 4}, 2 moves up to slot 1, slot 2 keeps the old 2
// with bit 7 set (0x82), and 1 enters the reserve ahead of 4.
INSTANTIATE_TEST_SUITE_P(
    Cases, PartyRoster,
    testing::Values(
        RosterCase{"find active: present", 0, 2, {0, 2, 1, 3}, {0, 2, 1, 3, E, E, E, E, E}, 0},
        RosterCase{"find active: only in the reserve", 0, 3, {0, 2, 1, 3}, {0, 2, 1, 3, E, E, E, E, E}, 255},
        RosterCase{"find roster: in the reserve", 3, 6, {0, 1, E, 4, 5, 6}, {0, 1, E, 4, 5, 6, E, E, E}, 0},
        RosterCase{"find roster: an unavailable member is not found", 3, 4, {0, 1, E, 0x84},
                   {0, 1, E, 0x84, E, E, E, E, E}, 255},
        RosterCase{"join: the first empty active slot", 1, 3, {0, E, 1}, {0, 3, 1, E, E, E, E, E, E}, 3},
        RosterCase{"join: from the reserve, whose slot is marked", 1, 4, {0, 1, E, 4, 5},
                   {0, 1, 4, 0x84, 5, E, E, E, E}, 4},
        // The member of slot 2 goes to the head of the reserve, which moves
        // down as far as its first empty slot.
        RosterCase{"join: a fourth member", 1, 3, {0, 1, 2, 4, 5, E, 6}, {0, 1, 3, 2, 4, 5, 6, E, E}, E},
        RosterCase{"join: a fourth member into a full reserve", 1, 3, {0, 1, 2, 4, 5, 6, 7, 8, 9},
                   {0, 1, 3, 2, 4, 5, 6, 7, 8}, 9},
        RosterCase{"leave: the slots after it move up", 2, 1, {0, 1, 2, 4}, {0, 2, 0x82, 1, 4, E, E, E, E}, E},
        RosterCase{"leave: the last active slot", 2, 2, {0, 1, 2}, {0, 1, 0x82, 2, E, E, E, E, E}, E},
        RosterCase{"leave: not in the party", 2, 4, {0, 1, 2, 4}, {0, 1, 2, 4, E, E, E, E, E}, 255},
        RosterCase{"add to the reserve: the first empty reserve slot", 4, 6, {0, 1, E, 4, E, 5},
                   {0, 1, E, 4, 6, 5, E, E, E}, 6},
        RosterCase{"add to the reserve: already there", 4, 1, {0, 1, E, 4}, {0, 1, E, 4, E, E, E, E, E}, 0},
        RosterCase{"add to the reserve: no empty reserve slot", 4, 7, {0, 1, 2, 3, 4, 5, 6, 8, 9},
                   {0, 1, 2, 3, 4, 5, 6, 8, 9}, 255},
        RosterCase{"unavailable: bit 7 of its slot", 5, 4, {0, 1, E, 4}, {0, 1, E, 0x84, E, E, E, E, E}, 0x84},
        RosterCase{"unavailable: not in any slot", 5, 6, {0, 1}, {0, 1, E, E, E, E, E, E, E}, 255}));

TEST_F(PartyRoutines, FindLeavesTheSlotCountInTheSecondResultByte) {
  Slots({0, 1, 2});
  Op(kQvPartyFindActive, 1, 0);
  EXPECT_EQ(Ram(0x7E04C2), 3);
  Op(kQvPartyFindRoster, 1, 0);
  EXPECT_EQ(Ram(0x7E04C2), 9);
}

TEST_F(PartyRoutines, ThePlaceStepAddsTheMembersRosterBit) {
  QvTestRom rom = QvTestRomMake();
  // Entry m is the roster bit of member m, so member 3 adds 0x08 to $29AF and member 5 adds 0x20:
  // 0x01 becomes 0x09, then 0x29.
  QvTestRomPutBlock(rom, 0x3FF9BB, {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80});
  Slots({0, E, E});
  Poke(0x7E29AF, 0x01);
  Op(kQvPartyJoin, 3, 0, &rom);
  EXPECT_EQ(Ram(0x7E29AF), 0x09);
  Op(kQvPartyAddReserve, 5, 0, &rom);
  EXPECT_EQ(Ram(0x7E29AF), 0x29);
  // A full party takes the fourth member without the place step.
  Slots({0, 1, 2});
  Op(kQvPartyJoin, 6, 0, &rom);
  EXPECT_EQ(Ram(0x7E29AF), 0x29);
  EXPECT_EQ(Ram(kSlots + 2), 6);
}

// ---- Health ----

struct HpCase {
  uint16_t max;
  uint8_t gear;  // byte +42
  uint16_t hp;
};

class PartyHp : public PartyRoutines, public testing::WithParamInterface<HpCase> {};

TEST_P(PartyHp, CurrentHpBecomesTheEffectiveMaximum) {
  const HpCase& c = GetParam();
  Poke16(Rec(3) + 5, c.max);
  Poke(Rec(3) + 42, c.gear);
  Poke16(Rec(3) + 3, 1);
  QvFieldCharHpMax(w, Rec(3) & 0xFFFF);
  EXPECT_EQ(Ram16(Rec(3) + 3), c.hp);
  // The gear bonus goes into the current HP alone; adding it to the stored maximum would compound
  // it at the next heal.
  EXPECT_EQ(Ram16(Rec(3) + 5), c.max);
}

// Gear 0xA1 adds half the maximum and 0xA0 a quarter, both rounded down: 401 + 200 = 601 and 403 +
// 100 = 503. The sum is then capped at 999, as for 700 + 350 = 1050. 0xAAAA + 0x5555 is 0xFFFF,
// the largest sum that does not wrap, and it is capped as well.
INSTANTIATE_TEST_SUITE_P(Cases, PartyHp,
                         testing::Values(HpCase{400, 0x00, 400}, HpCase{400, 0xA1, 600}, HpCase{400, 0xA0, 500},
                                         HpCase{401, 0xA1, 601}, HpCase{403, 0xA0, 503}, HpCase{700, 0xA1, 999},
                                         HpCase{999, 0x00, 999}, HpCase{1200, 0x00, 999},
                                         // 16-bit: $FFFF + $7FFF wraps to $7FFE, then the cap
                                         HpCase{0xFFFF, 0xA1, 999}, HpCase{0xAAAA, 0xA1, 999}));

TEST_F(PartyRoutines, HealAllSetsEveryMembersHpAndClearsBothResultBytes) {
  for (int m = 0; m < 8; ++m) {
    Poke16(Rec(m) + 5, 100 + m);
    Poke16(Rec(m) + 3, 1);
  }
  Poke(0x7E04C1, 0x55);
  Poke(0x7E04C2, 0x66);
  EXPECT_EQ(Op(kQvPartyHealHp, 0x12, 0x34), 0);
  for (int m = 0; m < 7; ++m) EXPECT_EQ(Ram16(Rec(m) + 3), 100 + m) << m;
  EXPECT_EQ(Ram16(Rec(7) + 3), 1);  // only members 0-6
  EXPECT_EQ(Ram(0x7E04C1), 0);
  EXPECT_EQ(Ram(0x7E04C2), 0);
}

// Current MP starts at +7 and the maximum at +9, low byte first. For member 0 the maximum is
// 0x0128 and the current value 0x1102; copying the low byte alone gives 0x1128, not 0x0128.
TEST_F(PartyRoutines, HealingMpCopiesOnlyTheLowByteOfMaxMp) {
  for (int m = 0; m < 7; ++m) {
    Poke(Rec(m) + 7, 2);
    Poke(Rec(m) + 8, 0x11);
    Poke(Rec(m) + 9, uint8_t(40 + m));
    Poke(Rec(m) + 10, 0x01);
  }
  Poke(0x7E04C2, 0x66);
  Op(kQvPartyHealMp, 0, 0);
  for (int m = 0; m < 7; ++m) {
    EXPECT_EQ(Ram(Rec(m) + 7), 40 + m) << m;
    EXPECT_EQ(Ram(Rec(m) + 8), 0x11) << m;
  }
  EXPECT_EQ(Ram(0x7E04C1), 0);
  EXPECT_EQ(Ram(0x7E04C2), 0);
}

// ---- Equipment ----

class PartyEquip : public PartyRoutines {
 protected:
  QvTestRom rom = QvTestRomMake();
  void SetUp() override {
    PartyRoutines::SetUp();
    // Category bases and limits, the record offsets of the four slots and
    // their default items.
    QvTestRomPutBlock(rom, 0x288A7, {0x01, 0x40, 0x60, 0x80, 0xA0, 0xC0});
    QvTestRomPutBlock(rom, 0x2894F, {11, 12, 13, 14});
    QvTestRomPutBlock(rom, 0x28DDF, {0x01, 0x41, 0x61, 0x81});
  }
  void Bag(uint32_t i, uint8_t id, uint8_t count) {
    Poke(0x7E2400 + i, id);
    Poke(0x7E2500 + i, count);
  }
};

TEST_F(PartyEquip, TheOldItemGoesBackAndTheNewOneLeavesTheBag) {
  Bag(0, 0x65, 2);
  Bag(1, 0x62, 5);
  Poke(Rec(2) + 13, 0x62);  // category 2 ($60-$7F) is at record offset 13
  Poke16(Rec(2) + 5, 300);
  Poke(Rec(2) + 42, 0xA0);
  EXPECT_EQ(Op(kQvPartyEquip, 2, 0x65, &rom), 375);
  EXPECT_EQ(Ram(Rec(2) + 13), 0x65);
  EXPECT_EQ(Ram(0x7E2500), 1);
  EXPECT_EQ(Ram(0x7E2501), 6);
  EXPECT_EQ(Ram16(Rec(2) + 3), 375);
  // The scratch bytes: count, item, category and index in it, record address.
  EXPECT_EQ(Ram(0x7E04CB), 1);
  EXPECT_EQ(Ram(0x7E04C5), 0x65);
  EXPECT_EQ(Ram(0x7E04CC), 2);
  EXPECT_EQ(Ram(0x7E04CD), 0);
  EXPECT_EQ(Ram(0x7E04CE), 5);
  EXPECT_EQ(Ram(0x7E04CF), 0);
  EXPECT_EQ(Ram(0x7E04C3), 160);
  EXPECT_EQ(Ram(0x7E04C4), 0x26);
  EXPECT_EQ(Ram(0x7E04C1), 375 & 0xFF);
  EXPECT_EQ(Ram(0x7E04C2), 375 >> 8);
}

// The old item is given back before the new one is taken. Slot 0 still holds 0x30 at that moment,
// so 0x20 lands in slot 1; with the order reversed it would land in slot 0.
TEST_F(PartyEquip, TheLastOfAnItemEmptiesItsSlotAndTheOldOneTakesAFreeSlot) {
  Bag(0, 0x30, 1);
  Poke(Rec(0) + 11, 0x20);
  Op(kQvPartyEquip, 0, 0x30, &rom);
  EXPECT_EQ(Ram(Rec(0) + 11), 0x30);
  // Slot 0 was emptied by the take after the give filled slot 1.
  EXPECT_EQ(Ram(0x7E2400), 0);
  EXPECT_EQ(Ram(0x7E2500), 0);
  EXPECT_EQ(Ram(0x7E2401), 0x20);
  EXPECT_EQ(Ram(0x7E2501), 1);
}

TEST_F(PartyEquip, AnEmptyEntryIsNotPutIntoTheBag) {
  for (uint8_t none : {0x5A, 0x7B, 0x94}) {
    Poke(Rec(1) + 11, none);
    Bag(0, 0x10, 3);
    Op(kQvPartyEquip, 1, 0x10, &rom);
    for (uint32_t i = 1; i < 256; ++i) ASSERT_EQ(Ram(0x7E2400 + i), 0) << int(none);
    EXPECT_EQ(Ram(0x7E2500), 2);
  }
}

TEST_F(PartyEquip, AnItemOfNoCategoryChangesNothingAndGivesFour) {
  Bag(0, 0xB0, 1);
  Poke(Rec(1) + 14, 0x90);
  // $04C3 receives the record address in a normal equip. Its preset value survives here, so the
  // command stops once the category is known, before it works on a record.
  Poke(0x7E04C3, 0xEE);
  EXPECT_EQ(Op(kQvPartyEquip, 1, 0xB0, &rom), 4);
  EXPECT_EQ(Ram(Rec(1) + 14), 0x90);
  EXPECT_EQ(Ram(0x7E2500), 1);
  EXPECT_EQ(Ram(0x7E04CC), 4);
  EXPECT_EQ(Ram(0x7E04CE), 0xB0 - 0xA0);
  EXPECT_EQ(Ram(0x7E04C3), 0xEE);
  EXPECT_EQ(Ram(0x7E04C1), 4);
  EXPECT_EQ(Ram(0x7E04C2), 0);
}

TEST_F(PartyEquip, ItemZeroRestoresTheDefaultsWithoutTouchingTheBag) {
  Bag(0, 0x02, 4);
  for (int m : {1, 5}) {
    for (uint32_t k = 11; k <= 14; ++k) Poke(Rec(m) + k, 0x02);
    Poke16(Rec(m) + 5, 250);
    const std::vector<uint8_t> bag(QvWramBytes(w) + 0x2400, QvWramBytes(w) + 0x2600);
    EXPECT_EQ(Op(kQvPartyEquip, m, 0, &rom), 250) << m;
    // Member 5 keeps its first slot.
    EXPECT_EQ(Ram(Rec(m) + 11), m == 5 ? 0x02 : 0x01) << m;
    EXPECT_EQ(Ram(Rec(m) + 12), 0x41) << m;
    EXPECT_EQ(Ram(Rec(m) + 13), 0x61) << m;
    EXPECT_EQ(Ram(Rec(m) + 14), 0x81) << m;
    EXPECT_EQ(std::vector<uint8_t>(QvWramBytes(w) + 0x2400, QvWramBytes(w) + 0x2600), bag) << m;
    EXPECT_EQ(Ram(0x7E04CC), 4);
    EXPECT_EQ(Ram(0x7E04CD), 4);
  }
}

// Without a ROM the first category's base reads as 0xFF and its record offset as 0, so item 0xF0
// goes to byte +0 of the record. The index wraps: 0xF0 - 0xFF is -15, stored as 0xF1.
TEST_F(PartyEquip, WithoutTheTablesEveryItemIsOfTheFirstCategoryAtRecordOffsetZero) {
  Bag(0, 0xF0, 1);
  Poke(Rec(1) + 0, 0x07);
  Poke(Rec(1) + 1, 0x33);
  EXPECT_EQ(Op(kQvPartyEquip, 1, 0xF0), 0);
  EXPECT_EQ(Ram(0x7E04CC), 0);
  EXPECT_EQ(Ram(0x7E04CE), uint8_t(0xF0 - 0xFF));
  EXPECT_EQ(Ram(Rec(1) + 0), 0xF0);
  // The old byte took the first empty slot, then the new item's slot emptied.
  EXPECT_EQ(Ram(0x7E2401), 0x07);
  EXPECT_EQ(Ram(0x7E2400), 0);
  // Defaults without the tables: only the record's byte +0.
  Op(kQvPartyEquip, 1, 0);
  EXPECT_EQ(Ram(Rec(1) + 0), 0);
  EXPECT_EQ(Ram(Rec(1) + 1), 0x33);
}

TEST_F(PartyEquip, AMemberWithoutARecordChangesNoRecordAndNoBag) {
  Bag(0, 0x65, 2);
  const std::vector<uint8_t> before(QvWramBytes(w) + 0x2400, QvWramBytes(w) + 0x2C00);
  for (int m : {7, 9, 255}) {
    EXPECT_EQ(Op(kQvPartyEquip, m, 0x65, &rom), 0) << m;
    EXPECT_EQ(Op(kQvPartyEquip, m, 0, &rom), 0) << m;
  }
  EXPECT_EQ(std::vector<uint8_t>(QvWramBytes(w) + 0x2400, QvWramBytes(w) + 0x2C00), before);
}

// ---- Item count, creation finish ----

TEST_F(PartyRoutines, OtherKindsCountTheItemOfTheSecondArgument) {
  Poke(0x7E2403, 0x44);  // a zero count does not count
  Poke(0x7E2406, 0x44);
  Poke(0x7E2506, 12);
  for (int32_t kind : {8, 9, 12, 200, -1}) {
    Poke(0x7E04C7, 0xEE);
    Poke(0x7E04C8, 0xEE);
    EXPECT_EQ(Op(kind, 0x1234, 0x44), 12) << kind;
    EXPECT_EQ(Ram(0x7E04C7), 6);
    EXPECT_EQ(Ram(0x7E04C8), 0);
    EXPECT_EQ(Ram(0x7E04C1), 12);
    EXPECT_EQ(Ram(0x7E04C0), 0x34);
  }
  Poke(0x7E04C7, 0xEE);
  EXPECT_EQ(Op(12, 0, 0x45), 0);
  // An item that is not in the bag gives 0 and leaves the index untouched, so $04C7 means
  // something only after a non-zero count.
  EXPECT_EQ(Ram(0x7E04C7), 0xEE);
}

TEST_F(PartyRoutines, CreationFinishGivesTwentyTwo) {
  Slots({0, 1, 2});
  EXPECT_EQ(Op(kQvPartyCreationFinish, 0x9A, 0x21), 22);
  EXPECT_EQ(Ram(0x7E04C1), 22);
  EXPECT_EQ(Ram(0x7E04C0), 0x9A);
  EXPECT_EQ(Ram(0x7E04C9), 0x21);
  EXPECT_EQ(SlotsNow(), (std::vector<uint8_t>{0, 1, 2, E, E, E, E, E, E}));
}

TEST_F(PartyRoutines, NoImageGivesZero) {
  EXPECT_EQ(QvFieldPartyOp(nullptr, nullptr, 0, kQvPartyJoin, 1, 0, nullptr), 0);
  EXPECT_EQ(QvFieldPartyRefresh(nullptr, nullptr, 0), 0);
  QvFieldCharHpMax(nullptr, 0x2600);
}

// ---- Refresh ----

class PartyRefresh : public PartyRoutines {
 protected:
  QvTestRom rom = QvTestRomMake();
  void SetUp() override {
    PartyRoutines::SetUp();
    QvTestRomPutBlock(rom, 0x3FF9BB, {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80});
  }
  uint8_t Refresh(int32_t len = -1) {
    return QvFieldPartyRefresh(w, rom.data(), len < 0 ? int32_t(rom.size()) : len);
  }
};

// Byte +41 of the record picks a palette number from the table at 0x0D6CEC, and that number times
// 6 is the offset into the colours at 0x114B00: 2 gives 12 and 5 gives 30. The six bytes, three
// colours, go 26 bytes into the slot's 32-byte palette, so slot 0 writes from $21BA and slot 2, 64
// bytes on, from $21FA.
TEST_F(PartyRefresh, EachActiveMembersColoursGoToItsSlotsPalette) {
  Slots({3, E, 1});
  Poke(Rec(3) + 41, 0x10);
  Poke(Rec(1) + 41, 0x11);
  QvTestRomPut8(rom, 0x0D6CEC + 0x10, 2);
  QvTestRomPut8(rom, 0x0D6CEC + 0x11, 5);
  QvTestRomPutBlock(rom, 0x114B00 + 12, {1, 2, 3, 4, 5, 6});
  QvTestRomPutBlock(rom, 0x114B00 + 30, {7, 8, 9, 10, 11, 12});
  for (uint32_t k = 0; k < 96; ++k) Poke(0x7E21A0 + k, 0xEE);
  Refresh();
  for (uint32_t k = 0; k < 6; ++k) {
    EXPECT_EQ(Ram(0x7E21BA + k), 1 + k);
    EXPECT_EQ(Ram(0x7E21DA + k), 0xEE);  // slot 1 is empty
    EXPECT_EQ(Ram(0x7E21FA + k), 7 + k);
  }
  EXPECT_EQ(Ram(0x7E21B9), 0xEE);
  EXPECT_EQ(Ram(0x7E21C0), 0xEE);
  EXPECT_EQ(Ram(0x7E041B), 0x11);  // the last member refreshed
  EXPECT_EQ(Ram(0x7E041C), 0);
}

TEST_F(PartyRefresh, ColoursPastTheImageReadZero) {
  Slots({0});
  Poke(Rec(0) + 41, 0x10);
  QvTestRomPutBlock(rom, 0x114B00, {1, 2, 3, 4, 5, 6});
  for (uint32_t k = 0; k < 6; ++k) Poke(0x7E21BA + k, 0xEE);
  Refresh(0x114B03);
  const uint8_t want[6] = {1, 2, 3, 0, 0, 0};
  for (uint32_t k = 0; k < 6; ++k) EXPECT_EQ(Ram(0x7E21BA + k), want[k]) << k;
}

TEST_F(PartyRefresh, TheCombinationScanNeedsAllMembersInTheRosterAndAllThreeNumbersLearned) {
  Slots({0, 1, 2, 0x83});  // member 3 is unavailable: not counted
  // One mask of needed members per set. Members 0 to 2 are in, so $04A3 is the inverse of 0x07,
  // 0xF8, and a set passes this test when its mask shares no bit with it: 0x06 passes, 0x08 does
  // not. An empty mask passes too, which leaves set 2 to its numbers.
  QvTestRomPutBlock(rom, 0x0C2983, {0x06, 0x08, 0x00, 0x02, 0x04});
  // Numbers + 1: set 0 = 1, 9, 17; set 3 = 2, 10, 18; set 4 = 3, 11, 19.
  QvTestRomPutBlock(rom, 0x0C2953, {2, 10, 18, 0, 0, 0, 0, 0, 0, 3, 11, 19, 4, 12, 20});
  // Number n is bit n & 7 of byte $2837 + n / 8: 17 is bit 1 of $2839, which is set, and 18 is bit
  // 2 of it, which is not. A table entry of 0 wraps to number 255, bit 7 of $2856.
  Poke(0x7E2837, 0x02 | 0x04 | 0x08);
  Poke(0x7E2838, 0x02 | 0x04 | 0x08);
  Poke(0x7E2839, 0x02);  // number 18 (set 3) and 19 (set 4) are not learned
  for (uint32_t k = 0; k < 5; ++k) Poke(0x7E04A4 + k, 0xEE);
  Refresh();
  EXPECT_EQ(Ram(0x7E04A3), 0xF8);  // $FE without members 1 and 2
  EXPECT_EQ(Ram(0x7E04A4), 1);
  EXPECT_EQ(Ram(0x7E04A5), 0);     // member 3 missing
  EXPECT_EQ(Ram(0x7E04A6), 0);     // number $FF: bit 7 of $2856 is clear
  EXPECT_EQ(Ram(0x7E04A7), 0);     // number 18 not learned
  EXPECT_EQ(Ram(0x7E04A8), 0);     // member 3 missing
  EXPECT_EQ(Ram(0x7E04A0), 4);
  EXPECT_EQ(Ram(0x7E04A1), 3);
  EXPECT_EQ(Ram(0x7E04A2), 19);  // the last number tested (set 4's third)
}

TEST_F(PartyRefresh, AShortImageSkipsTheScanButNotTheGear) {
  Slots({0, 1, 2});
  QvTestRomPutBlock(rom, 0x0C2983, {0x06});
  QvTestRomPutBlock(rom, 0x0C2953, {1, 1, 1});
  Poke(0x7E2837, 0xFF);
  Poke(0x7E04A3, 0x77);
  Poke(0x7E04A4, 0);
  Poke(0x7E04A5, 1);
  Poke(Rec(4) + 42, 0xAF);
  // The eight member bits end at 0x3FF9C2. With a length of 0x3FF9C3 the scan is still skipped;
  // one byte more and it runs. The gear step runs both times, on whatever flags $04A4-$04A8 hold.
  Refresh(0x3FF9C3);
  EXPECT_EQ(Ram(0x7E04A3), 0x77);
  EXPECT_EQ(Ram(0x7E04A4), 0);
  EXPECT_EQ(Ram(0x7E2858), 0x80);  // the stale flag counts
  Refresh(0x3FF9C4);
  EXPECT_EQ(Ram(0x7E04A4), 1);
  EXPECT_EQ(Ram(0x7E04A5), 0);
  EXPECT_EQ(Ram(0x7E2858), 0);
}

TEST_F(PartyRefresh, GearFlagsAndTheRefreshValue) {
  for (uint32_t k = 0; k < 5; ++k) Poke(0x7E2857 + k, 0x80);
  Poke(0x7E285C, 0x42);
  EXPECT_EQ(Refresh(100), 0x42);  // no member wears combination gear
  for (uint32_t k = 0; k < 5; ++k) EXPECT_EQ(Ram(0x7E2857 + k), 0) << k;

  // Gear 0xAE to 0xB2 belongs to sets 0 to 4: set k has its flag at $04A4 + k, and wearing its
  // gear raises $2857 + k to 0x80 if that flag is set.
  Poke(0x7E04A4, 1);
  Poke(0x7E04A6, 0);
  Poke(0x7E04A8, 1);
  Poke(Rec(2) + 42, 0xAE);
  Poke(Rec(4) + 42, 0xB0);
  Poke(Rec(5) + 42, 0xB3);  // past the range
  Poke(Rec(7) + 42, 0xB2);  // not a member of 0-6
  // 0xB0 is reported although its own flag is clear: being worn is enough for the refresh value.
  EXPECT_EQ(Refresh(100), 0xB0);
  EXPECT_EQ(Ram(0x7E2857), 0x80);
  EXPECT_EQ(Ram(0x7E2859), 0);  // its flag is clear
  EXPECT_EQ(Ram(0x7E285B), 0);
}

TEST_F(PartyRefresh, PartyOpHandsTheRefreshValueOut) {
  Poke(Rec(6) + 42, 0xB1);
  int32_t value = -1;
  Op(kQvPartyHealMp, 0, 0, nullptr, &value);
  EXPECT_EQ(value, 0xB1);
}

}  // namespace
