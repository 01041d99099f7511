/*
 * Checks how a seat's battle stats are built from its base stats and equipment, along with the
 * item index, damage and attack record helpers. The stat tests fill a combatant record in work RAM
 * and a synthetic ROM, run Load and read the record back by offset. A load copies the base stats
 * from +$0B to +$36, adds the weapon's bonus and elements, and then copies the weapon's stat
 * record to +$43. Loading again starts over from the base stats, so bonuses do not pile up.
 */
#include "battle/party_stats.h"

#include <gtest/gtest.h>

#include <memory>

#include "battle/battle_wram.h"
#include "support/party_equipment_rom.h"

namespace {

constexpr uint32_t kRec = 0x5E2D;  // seat 0's combatant record

// Lets unique_ptr hand the work RAM back through QvWramFree when the fixture is destroyed,
// whatever the test's result.
struct WramFree {
  void operator()(QvWram* w) const { QvWramFree(w); }
};

struct PartyStats : testing::Test {
  std::unique_ptr<QvWram, WramFree> wram{QvWramCreate()};
  // Has to stay below wram: members initialise in declaration order, and this copies its pointer.
  QvWram* w = wram.get();
  QvTestRom rom = QvTestRomMake();

  void Equip(uint8_t head, uint8_t body, uint8_t weapon, uint8_t accessory) {
    QvBattleWr8(w, kRec + 0x27, head);
    QvBattleWr8(w, kRec + 0x28, body);
    QvBattleWr8(w, kRec + 0x29, weapon);
    QvBattleWr8(w, kRec + 0x2A, accessory);
  }
  // A short list sets just the leading stats; the later ones keep what the record held.
  void Base(std::initializer_list<uint8_t> stats) {
    uint32_t i = 0;
    for (uint8_t v : stats) QvBattleWr8(w, kRec + 0x0B + i++, v);
  }
  // A negative len passes the whole image; a smaller one makes the loader see an image that ends
  // early.
  void Load(int32_t character, int32_t len = -1) {
    QvBattlePartyStatsLoad(w, rom.data(), len < 0 ? int32_t(rom.size()) : len, kRec, character);
  }
  uint8_t At(uint32_t o) const { return QvBattleRd8(w, kRec + o); }
};

struct IndexCase {
  int32_t item, index;
};

class EquipIndex : public testing::TestWithParam<IndexCase> {};

TEST_P(EquipIndex, GivesTheStatRecordOfEachItemRange) {
  EXPECT_EQ(QvBattleEquipIndex(GetParam().item), GetParam().index) << "item " << GetParam().item;
}

// The pairs sit on the range edges, where the record size changes: 610 + 5 * item up to 89, 880 +
// 3 * item from 90 to 147, and 732 + 4 * item from 148 to 241. Item 147 thus gives 880 + 441 =
// 1321. Outside 0 to 241 the answer is -1.
INSTANTIATE_TEST_SUITE_P(Items, EquipIndex,
                         testing::Values(IndexCase{0, 610}, IndexCase{89, 1055}, IndexCase{90, 1150},
                                         IndexCase{147, 1321}, IndexCase{148, 1324}, IndexCase{241, 1696},
                                         IndexCase{242, -1}, IndexCase{255, -1}, IndexCase{-1, -1}));

struct FifthCase {
  int32_t m;
  uint8_t fifth;
};

class DmgFifth : public testing::TestWithParam<FifthCase> {};

TEST_P(DmgFifth, IsAboutAFifthOfTheLowByte) {
  EXPECT_EQ(QvBattleDmgFifth(GetParam().m), GetParam().fifth) << "m " << GetParam().m;
}

// 0x1FF and -1 both have the low byte 255, so they give 51 as 255 does.
INSTANTIATE_TEST_SUITE_P(Bytes, DmgFifth,
                         testing::Values(FifthCase{255, 51}, FifthCase{5, 1}, FifthCase{4, 0}, FifthCase{0, 0},
                                         FifthCase{100, 20}, FifthCase{0x1FF, 51}, FifthCase{-1, 51}));

TEST(DmgFloor1, RaisesZeroAndNegativeAmountsToOne) {
  EXPECT_EQ(QvBattleDmgFloor1(0), 1);
  EXPECT_EQ(QvBattleDmgFloor1(-40), 1);
  EXPECT_EQ(QvBattleDmgFloor1(INT32_MIN), 1);
  EXPECT_EQ(QvBattleDmgFloor1(1), 1);
  EXPECT_EQ(QvBattleDmgFloor1(300), 300);
}

TEST_F(PartyStats, CopiesTheBaseStatsThenAddsTheWeaponBonusAndElements) {
  Base({10, 11, 12, 13, 14, 15, 16});
  Equip(0, 0, 7, 0);
  // Elements count from the top bit: 0x80 is element 0 at +$3F and 0x02 is element 6 at +$45.
  QvTestPartyWeaponBonus(rom, 7, 3, 0x82);  // element 0 and 6 by 2
  QvTestPartyStatBonus(rom, 3, 0x80, 5);     // +$36 by 5
  QvBattleWr8(w, kRec + 0x3F, 1);
  QvBattleWr8(w, kRec + 0x45, 0xEE);
  Load(0);
  EXPECT_EQ(At(0x36), 15);
  for (uint32_t i = 1; i < 7; i++) EXPECT_EQ(At(0x36 + i), 10 + i) << "stat " << i;
  EXPECT_EQ(At(0x3F), 3);
  EXPECT_EQ(At(0x40), 0);
  // Element 6 shares this byte with the weapon record's third byte. Were the copy made before the
  // element bonus, 2 would remain here instead of 0.
  EXPECT_EQ(At(0x45), 0) << "the weapon's stat record is copied over +$43";
}

TEST_F(PartyStats, CharacterFFKeepsTheBattleStatsAndStillCopiesTheRecords) {
  Base({10, 11, 12, 13, 14, 15, 16});
  QvBattleWr8(w, kRec + 0x36, 99);
  Equip(0, 0, 7, 0);
  const uint8_t stats[] = {1, 2, 3, 4, 5, 6};
  QvTestPartyItemStats(rom, 7, stats);
  QvTestPartyWeaponBonus(rom, 7, 3, 0);
  QvTestPartyStatBonus(rom, 3, 0x80, 5);
  Load(0xFF);
  EXPECT_EQ(At(0x36), 99 + 0) << "no base copy, no bonus";
  EXPECT_EQ(At(0x43), 1);
  // +$48 is not checked, because the body's record is copied over the weapon's sixth byte.
  EXPECT_EQ(At(0x47), 5);
}

TEST_F(PartyStats, CopiesTheFourStatRecordsTheBodyOverTheWeaponsLastByte) {
  Equip(130, 100, 20, 200);
  const uint8_t weapon[] = {0x11, 0x12, 0x13, 0x14, 0x15, 0x16};
  const uint8_t body[] = {0x21, 0x22, 0x23};
  const uint8_t head[] = {0x31, 0x32, 0x33};
  const uint8_t accessory[] = {0x41, 0x02, 0x43, 0x44};
  QvTestPartyItemStats(rom, 20, weapon);
  QvTestPartyItemStats(rom, 100, body);
  QvTestPartyItemStats(rom, 130, head);
  QvTestPartyItemStats(rom, 200, accessory);
  Load(0);
  // The weapon fills +$43 to +$48, the body +$48 to +$4A and the accessory +$4B to +$4E, so 0x16
  // is lost to 0x21. The head goes apart, to +$70.
  const uint8_t want[] = {0x11, 0x12, 0x13, 0x14, 0x15, 0x21, 0x22, 0x23, 0x41, 0x02, 0x43, 0x44};
  for (uint32_t i = 0; i < sizeof want; i++) EXPECT_EQ(At(0x43 + i), want[i]) << "+$" << std::hex << 0x43 + i;
  EXPECT_EQ(At(0x70), 0x31);
  EXPECT_EQ(At(0x72), 0x33);
}

TEST_F(PartyStats, DefenceAddsBodyAndHeadAndStopsAt255) {
  Base({0, 200});
  Equip(130, 100, 0, 0);
  const uint8_t body[] = {40};
  const uint8_t head[] = {30};
  QvTestPartyItemStats(rom, 100, body);
  QvTestPartyItemStats(rom, 130, head);
  Load(0);
  // 200 + 40 + 30 is 270, which is held at 255 rather than wrapping to 14.
  EXPECT_EQ(At(0x3E), 255);
  QvBattleWr8(w, kRec + 0x0C, 20);
  Load(0);
  EXPECT_EQ(At(0x3E), 90);
}

TEST_F(PartyStats, ItemsFrom242OnCopyNothing) {
  Equip(242, 250, 255, 0);
  QvBattleWr8(w, kRec + 0x43, 0xAA);
  QvBattleWr8(w, kRec + 0x48, 0xBB);
  QvBattleWr8(w, kRec + 0x70, 0xCC);
  // Fills the area the stat records are read from, so a stray copy would show as 0x5A; carrying
  // the last range's formula on to item 255 would give index 1752, still inside it.
  for (int32_t i = 0; i < 0x800; i++) QvTestRomPut8(rom, 0x0C0000 + i, 0x5A);
  Load(0);
  EXPECT_EQ(At(0x43), 0xAA);
  EXPECT_EQ(At(0x48), 0xBB);
  EXPECT_EQ(At(0x70), 0xCC);
}

TEST_F(PartyStats, BodyItem89ReadsTheBonusRecordOfIndex255) {
  Equip(0, 89, 0, 0);
  // Body bonus records are six bytes each and byte 4 names the stat bonus. Item 89 lies one below
  // the first three-byte item, 90, and 89 - 90 wraps to 255 in a byte.
  QvTestRomPut8(rom, 0x0C08C0 + 6 * 255 + 4, 4);
  QvTestPartyStatBonus(rom, 4, 0x20, 9);  // +$37
  Base({0, 1});
  Load(0);
  EXPECT_EQ(At(0x37), 10);
}

TEST_F(PartyStats, AccessoryWithBit6AddsItsBonus) {
  Equip(0, 0, 0, 160);
  // Bit 6 of byte 1 switches the bonus on and byte 2 names it, here bonus 6: 3 + 7 = 10.
  const uint8_t accessory[] = {0, 0x40, 6, 0};
  QvTestPartyItemStats(rom, 160, accessory);
  QvTestPartyStatBonus(rom, 6, 0x10, 7);  // +$3A
  Base({0, 0, 0, 0, 3});
  Load(0);
  EXPECT_EQ(At(0x3A), 10);
  const uint8_t without[] = {0, 0x00, 6, 0};
  QvTestPartyItemStats(rom, 160, without);
  Load(0);
  EXPECT_EQ(At(0x3A), 3);
}

TEST_F(PartyStats, Byte3DTakesStat3AForCharacters1And2ElseStat36) {
  Base({20, 0, 0, 0, 50});
  // The byte added to the stat is read at 0x0C0000 plus the record's own work RAM address. The sum
  // wraps in a byte: 20 + 240 gives 4, and 50 + 240 gives 34.
  QvTestRomPut8(rom, 0x0C0000 + kRec, 240);
  const struct {
    int32_t character;
    uint8_t want;
  } cases[] = {{0, uint8_t(20 + 240)}, {1, uint8_t(50 + 240)}, {2, uint8_t(50 + 240)}, {3, uint8_t(20 + 240)}};
  for (const auto& c : cases) {
    Load(c.character);
    EXPECT_EQ(At(0x3D), c.want) << "character " << c.character;
  }
}

TEST_F(PartyStats, AWeaponRecordPastTheEndGivesNoBonusButTheCopiesRunToTheEnd) {
  Base({10});
  Equip(0, 0, 7, 0);
  const uint8_t weapon[] = {1, 2, 3, 4, 5, 6};
  QvTestPartyItemStats(rom, 7, weapon);
  QvTestPartyWeaponBonus(rom, 7, 3, 0x80);
  QvTestPartyStatBonus(rom, 3, 0x80, 5);
  for (uint32_t i = 0; i < 6; i++) QvBattleWr8(w, kRec + 0x43 + i, 0xEE);
  // The image ends inside the weapon's stat record, well before its bonus
  // record and the bonus table.
  Load(0, 0x0C0000 + QvBattleEquipIndex(7) + 3);
  EXPECT_EQ(At(0x36), 10);
  EXPECT_EQ(At(0x3F), 0);
  // Three bytes of the record are left in the image, so +$43 to +$45 are copied and +$46 keeps its
  // 0xEE.
  EXPECT_EQ(At(0x43), 1);
  EXPECT_EQ(At(0x45), 3);
  EXPECT_EQ(At(0x46), 0xEE);
  EXPECT_EQ(At(0x3D), 0) << "0x0C0000 + the record lies past the end";
}

TEST_F(PartyStats, NothingWithoutAWorkRamOrAnImage) {
  Base({10});
  QvBattlePartyStatsLoad(w, nullptr, 0, kRec, 0);
  // Without an image even the base stats, which need no ROM, are not copied.
  EXPECT_EQ(At(0x36), 0);
  QvBattlePartyStatsLoad(nullptr, rom.data(), int32_t(rom.size()), kRec, 0);  // no crash
}

struct AttackRecord : testing::Test {
  std::unique_ptr<QvWram, WramFree> wram{QvWramCreate()};
  QvWram* w = wram.get();
  QvTestRom rom = QvTestRomMake();
  int32_t Record(int32_t seat, int32_t* type, int32_t* power, const uint8_t* image) {
    return QvBattleAttackRecord(w, image, int32_t(rom.size()), seat, type, power);
  }
};

TEST_F(AttackRecord, TakesTheCharactersAttackTechsEffectRecord) {
  QvBattleWr8(w, 0xAF00, 2);  // seat 1 holds character 2
  QvTestPartyAttack(rom, 2, 0x40, 17);
  QvTestPartyEffectRecord(rom, 17, 3, 12);
  int32_t type = 0, power = 0;
  EXPECT_EQ(Record(1, &type, &power, rom.data()), 17);
  EXPECT_EQ(type, 3);
  EXPECT_EQ(power, 12);
  // Both outputs are optional; the record number still comes back.
  EXPECT_EQ(Record(1, nullptr, nullptr, rom.data()), 17);
}

TEST_F(AttackRecord, FallsBackToRecord58) {
  QvTestPartyEffectRecord(rom, 58, 2, 9);
  // $AEFF + seat holds the seat's character, and $FF means nobody. Seat 1 then gets character 1,
  // so that its fallback can come from bit 7 alone.
  QvBattleFill(w, 0xAEFF, 3, 0xFF);
  QvBattleWr8(w, 0xAF00, 1);
  QvTestPartyAttack(rom, 1, 0x41, 0x85);  // bit 7: no record of its own
  const struct {
    const char* what;
    int32_t seat;
  } cases[] = {{"seat above 2", 3}, {"negative seat", -1}, {"seat without a character", 0}, {"record bit 7", 1}};
  for (const auto& c : cases) {
    int32_t type = 0, power = 0;
    EXPECT_EQ(Record(c.seat, &type, &power, rom.data()), 58) << c.what;
    EXPECT_EQ(type, 2) << c.what;
    EXPECT_EQ(power, 9) << c.what;
  }
  int32_t type = 0, power = 0;
  // With no image to read record 58 from, type 1 and power 8 are built-in values, unlike the 2 and
  // 9 put in the ROM.
  EXPECT_EQ(Record(1, &type, &power, nullptr), 58);
  EXPECT_EQ(type, 1);
  EXPECT_EQ(power, 8);
  EXPECT_EQ(QvBattleAttackRecord(nullptr, rom.data(), int32_t(rom.size()), 1, &type, &power), 58);
}

}  // namespace
