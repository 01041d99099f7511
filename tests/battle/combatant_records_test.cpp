/*
 * Checks how battle set-up fills work RAM: enemy records from staged slots and the ROM's stat and
 * name tables, and party records from the characters' 80-byte blocks. The CmbSetup tests write ROM
 * bytes and slots first, then Run installs the image and calls the set-up, and the expectations
 * read the finished bytes back, so whatever a run must see has to be staged before it. The stat
 * bonus, element, seat and cursor tests build their own rig and call one routine directly. Many
 * table bytes count upward, which lets an expected value show which source byte it was copied
 * from.
 */
#include "battle/combatant_records.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "battle/battle_trace.h"
#include "battle/battle_wram.h"
#include "data/asset_container.h"
#include "data/rom_image.h"
#include "data/rom_view.h"
#include "support/battle_frame_rig.h"
#include "support/battle_rom_fixture.h"
#include "support/container_writer.h"
#include "support/rom_excerpt_rig.h"
#include "support/temp_files.h"

namespace {

constexpr uint32_t Rec(int32_t c) { return QvBattleCmbOffset(c); }
// Twelve bytes are staged per enemy slot, so slot 2 starts at 0x29D7.
constexpr uint32_t Stage(uint32_t k) { return 0x29BF + 12 * k; }

// A stat record whose bytes count up from base, and a name of text codes.
void PutEnemy(QvTestRom& rom, int32_t id, uint8_t base, const char* name) {
  // With base 0x10, stat byte 8 is 0x18, so a byte found in a combatant record names its own
  // index.
  for (int32_t i = 0; i < 23; i++) QvTestRomPut8(rom, kQvBattleEnemyStats + 23 * id + i, uint8_t(base + i));
  const size_t n = strlen(name);
  // Letters map from 'A' = 0xA0, so only capitals give valid codes; 'S' becomes 0xB2. The field is
  // 11 bytes padded with 0xFF, and a longer name would be cut without a terminator.
  for (size_t i = 0; i < 11; i++)
    QvTestRomPut8(rom, 0x0C6500 + 11 * id + int32_t(i), i < n ? uint8_t(0xA0 + (name[i] - 'A')) : 0xFF);
}

// Enemy slots staged as the field leaves them: id, and the stage bytes.
struct Slot {
  // Bit 7 of stage6 marks the slot empty, whatever its id says; bit 7 of stage7 marks the enemy
  // hidden.
  uint8_t id, stage6, stage7;
};

struct CmbSetup : testing::Test {
  QvTestRom rom = QvTestRomMake();
  std::unique_ptr<QvBattleFrameRig> rig;

  void SetUp() override {
    // The four 23-byte ranges (0x10-0x26, 0x40-0x56, 0x70-0x86, 0x90-0xA6) don't overlap, so a
    // stat value also tells which enemy it belongs to.
    PutEnemy(rom, 0x21, 0x10, "SLIME");
    PutEnemy(rom, 0x22, 0x40, "BAT");
    PutEnemy(rom, 0x23, 0x70, "OWL");
    PutEnemy(rom, 0x24, 0x90, "ELK");
    rig = std::make_unique<QvBattleFrameRig>(3, 0);
  }
  void Slots(std::initializer_list<Slot> slots) {
    uint32_t k = 0;
    for (const Slot& s : slots) {
      rig->Set(Stage(k) + 5, s.id);
      rig->Set(Stage(k) + 6, s.stage6);
      rig->Set(Stage(k) + 7, s.stage7);
      k++;
    }
    // The slots not listed are marked empty, so a test's enemies are exactly the ones it names.
    // The list must hold at most eight, as nothing here stops a ninth from writing past the staged
    // slots.
    for (; k < 8; k++) rig->Set(Stage(k) + 6, 0x80);
  }
  // The set-up with the whole image, or its first len bytes.
  void Run(int32_t len = -1) {
    // The image is installed for this call only, while the rig's work RAM lives on, so a second
    // Run in one test starts from what the first one left.
    QvTestBattleRomInstall install(rom, len);
    QvBattleCmb(rig->ctx.get());
  }
  uint8_t Get(uint32_t a) const { return rig->Get(a); }
  std::string Bytes(uint32_t a, uint32_t n) const {
    std::string s;
    for (uint32_t i = 0; i < n; i++) s += char(Get(a + i));
    return s;
  }
};

// Each name row has a two-byte entry from 0x98FF led by the enemy id, a count from 0x98CC, and 24
// bytes of text from 0xACBC. The third enemy raises row 0's count to 2 instead of taking row 2,
// which stays at 0xFF with a count of 0.
TEST_F(CmbSetup, TwoEnemiesOfOneIdShareTheFirstNameRow) {
  Slots({{0x21, 0, 0}, {0x22, 0, 0}, {0x21, 0, 0}});
  Run();
  EXPECT_EQ(Get(0x98FF), 0x21);
  EXPECT_EQ(Get(0x9900), 0);
  EXPECT_EQ(Get(0x98CC), 2);
  EXPECT_EQ(Get(0x9901), 0x22);
  EXPECT_EQ(Get(0x98CD), 1);
  EXPECT_EQ(Get(0x9903), 0xFF);
  EXPECT_EQ(Get(0x9904), 0xFF);
  EXPECT_EQ(Get(0x98CE), 0);
  EXPECT_EQ(Bytes(0xACBC, 6), std::string("\xB2\xAB\xA8\xAC\xA4\xFF", 6));  // S L I M E
  EXPECT_EQ(Get(0xACBC + 23), 0xFF);
  EXPECT_EQ(Bytes(0xACD4, 4), std::string("\xA1\xA0\xB3\xFF", 4));  // B A T
  EXPECT_EQ(Get(0xACEC), 0);  // the empty row is left alone
}

// There are three rows for four ids. The last slot repeats 0x22 after the rows have run out and
// must still be counted on row 1, so a full table can't end the matching early.
TEST_F(CmbSetup, AFourthDistinctEnemyGetsNoNameRow) {
  Slots({{0x21, 0, 0}, {0x22, 0, 0}, {0x23, 0, 0}, {0x24, 0, 0}, {0x22, 0, 0}});
  Run();
  EXPECT_EQ(Get(0x98FF), 0x21);
  EXPECT_EQ(Get(0x9901), 0x22);
  EXPECT_EQ(Get(0x98CD), 2);
  EXPECT_EQ(Get(0x9903), 0x23);
  EXPECT_EQ(Get(0x98CE), 1);
  EXPECT_EQ(Get(Rec(6)), 0x24);  // still a combatant
}

TEST_F(CmbSetup, NameRowsPrintUnderTheStagingSwitch) {
  Slots({{0x22, 0, 0}, {0x22, 0, 0}});
  QvTestEnv env("QV_BATTLE_STAGEDBG", "1");
  // Forgotten after the variable is set, so that the run takes it up, and again after the output
  // is captured, so that the setting doesn't carry over to later tests.
  QvBattleCmbSwitchesForget();
  testing::internal::CaptureStderr();
  Run();
  const std::string out = testing::internal::GetCapturedStderr();
  QvBattleCmbSwitchesForget();
  EXPECT_NE(out.find("enemynames: row0 id=22 x2 'BAT'\n"), std::string::npos) << out;
}

TEST_F(CmbSetup, HiddenEnemyIsACombatantOutsideTheFormationAndTheNameRows) {
  Slots({{0x21, 0, 0}, {0x23, 0, 0x80}, {0x22, 0x80, 0}});
  Run();
  EXPECT_EQ(Get(0xAF03), 0xFF);
  EXPECT_EQ(Get(0xAF0E), 0x23);
  EXPECT_EQ(Get(0xAF16) & 0x80, 0x80);
  EXPECT_EQ(Get(0xAF15) & 0x80, 0);
  EXPECT_EQ(Get(Rec(4)), 0x23);
  // Enemy 0x23's stats start 0x70, 0x71, which read low byte first as 0x7170; being hidden doesn't
  // stop its record from being filled.
  EXPECT_EQ(QvBattleRd16(rig->w, Rec(4) + 3), 0x7170);  // from the stat table
  // The empty slot: nobody, 1 HP of 1.
  EXPECT_EQ(Get(0xAF04), 0xFF);
  EXPECT_EQ(Get(0xAF0F), 0xFF);
  EXPECT_EQ(Get(Rec(5)), 0xFF);
  EXPECT_EQ(QvBattleRd16(rig->w, Rec(5) + 3), 1);
  EXPECT_EQ(QvBattleRd16(rig->w, Rec(5) + 5), 1);
  EXPECT_EQ(Get(0x98FF), 0x21);
  EXPECT_EQ(Get(0x9901), 0xFF);
  // 8 is bit 3, the first enemy's combatant number; hidden combatant 4 would have added 0x10.
  EXPECT_EQ(Get(0xAEC6), 8);
}

TEST_F(CmbSetup, EnemyRecordTakesEachStatByteToItsPlace) {
  Slots({{0x21, 0, 0}});
  Run();
  const uint32_t r = Rec(3);
  const struct {
    uint32_t offset;
    // Indices 0 and 1 each appear twice because the first word fills both HP at +$03 and its
    // maximum at +$05.
    uint8_t stat;  // index in the stat record
  } cases[] = {{0x03, 0}, {0x04, 1}, {0x05, 0},  {0x06, 1},  {0x12, 2},  {0x22, 3},  {0x26, 7}, {0x37, 8},
               {0x3E, 15}, {0x3F, 16}, {0x42, 19}, {0x19, 20}, {0x1A, 21}, {0x1B, 22}};
  for (const auto& c : cases) EXPECT_EQ(Get(r + c.offset), 0x10 + c.stat) << std::hex << c.offset;
  EXPECT_EQ(Get(r + 0x1E), 0);
  // Only the low two bits of stat byte 21 are kept: 0x25 & 3 = 1.
  EXPECT_EQ(Get(0xA020), (0x10 + 21) & 3);
}

TEST_F(CmbSetup, ShortImageKeepsTheIdsButReadsNoStatsOrNames) {
  Slots({{0x21, 0, 0}});
  // The name of id 0x21 would be read at 0x0C666B, past this cut. The id survives because it comes
  // from the staged slot, not from the image.
  Run(0x0C5DFF);
  EXPECT_EQ(Get(Rec(3)), 0x21);
  EXPECT_EQ(QvBattleRd16(rig->w, Rec(3) + 3), 0);
  EXPECT_EQ(Get(0x98FF), 0x21);
  EXPECT_EQ(Get(0xACBC), 0xFF);  // the row is blank, without its name
  Run(0);
  EXPECT_EQ(Get(Rec(3)), 0x21);
}

// Without a dump (a blank image and the container's excerpts) an enemy's
// stats come from the excerpts: its HP is not the blank image's 0.
TEST_F(CmbSetup, WithoutADumpTheStatsComeFromTheExcerpts) {
  std::vector<uint8_t> stats(23);
  for (size_t i = 0; i < stats.size(); i++) stats[i] = uint8_t(0x30 + i);
  QvTestContainer tc;
  QvTestContainerAdd(tc, kQvAssetRomExcerpt, uint32_t(kQvBattleEnemyStats + 23 * 0x21), stats);
  QvTestRomExcerpts excerpts(tc);
  ASSERT_EQ(excerpts.ok(), 1);
  Slots({{0x21, 0, 0}});
  // Called directly because Run would install the test ROM, where this enemy's HP word is 0x1110
  // and not the excerpt's 0x3130.
  QvBattleCmb(rig->ctx.get());
  EXPECT_EQ(QvBattleRd16(rig->w, Rec(3) + 3), 0x3130);
  EXPECT_EQ(QvBattleRd16(rig->w, Rec(3) + 5), 0x3130);
  EXPECT_EQ(Get(Rec(3) + 0x1B), 0x30 + 22);
}

TEST_F(CmbSetup, ExcludedSeatKeepsItsCharacterButIsNoCombatant) {
  Slots({{0x21, 0, 0}});
  rig->Set(0x2980, 2);
  rig->Set(0x2981, 4);
  rig->Set(0x2982, 0x80);
  rig->Set(0xA09C, 1);
  // Byte n of character 4's block holds n + 1, so the copied +$10 reads 0x11. A combatant's +$3F
  // would be replaced by an element value of 4 or 5; the 0x40 found there shows that step was
  // skipped.
  for (uint32_t i = 0; i < 80; i++) rig->Set(0x2600 + 80 * 4 + i, uint8_t(i + 1));
  Run();
  EXPECT_EQ(Get(0x2981), 4);
  EXPECT_EQ(Get(0xAEFF), 2);
  EXPECT_EQ(Get(0xAF00), 0xFF);
  EXPECT_EQ(Get(0xAF0B), 0xFF);
  EXPECT_EQ(Get(0xAF01), 0xFF);
  EXPECT_EQ(Get(0xAEC5), 1);
  // Bit 0 for seat 0 and bit 3 for the enemy make 9; the excluded seat 1 would have added 2.
  EXPECT_EQ(Get(0xAEC7), 9);
  // The seats of the characters count the excluded one: it stands in the field's party.
  EXPECT_EQ(Get(0xB1BE + 2), 0);
  EXPECT_EQ(Get(0xB1BE + 4), 1);
  EXPECT_EQ(Get(0xB1BE + 0), 0xFF);
  // Its record is copied, without the element table of a combatant.
  EXPECT_EQ(Get(Rec(1) + 0x10), 0x11);
  EXPECT_EQ(Get(Rec(1) + 0x3F), 0x40);
}

TEST_F(CmbSetup, CharacterFivesWeaponFollowsItsLevel) {
  Slots({});
  rig->Set(0x2980, 0x80);
  rig->Set(0x2981, 5);
  rig->Set(0x2982, 0x80);
  rig->Set(0x2600 + 80 * 5 + 0x00, 5);
  rig->Set(0x2600 + 80 * 5 + 0x12, 48);
  Run();
  EXPECT_EQ(Get(Rec(1) + 0x29), 0x46);
  EXPECT_EQ(Get(0x1C4D), 0x46);
  EXPECT_EQ(QvBattleRd16(rig->w, 0x1C4F), 0x0180);
  // Seat 0's entry lies five bytes before seat 1's and stays zero because that seat is empty.
  EXPECT_EQ(Get(0x1C48), 0);
  EXPECT_EQ(QvBattleRd16(rig->w, 0x1C4A), 0);
}

struct NatureCase {
  uint8_t nature;
  // Bits 7 to 4 stand for +$3F to +$42 in that order, and the highest one set wins: 0x60 has bits
  // 6 and 5, so +$40 is strong. The low nibble picks nothing, as 0x0F shows.
  int32_t strong;  // which of +$3F-+$42 is 5, -1 none
};

class CmbPartyElements : public testing::TestWithParam<NatureCase> {};

TEST_P(CmbPartyElements, TheHighestNatureBitPicksTheOneStrongElement) {
  QvBattleFrameRig rig(1, 0);
  rig.Set(0x2980, 3);
  rig.Set(0x2600 + 80 * 3 + 1, GetParam().nature);
  QvBattleCmb(rig.ctx.get());
  for (int32_t i = 0; i < 4; i++)
    EXPECT_EQ(rig.Get(Rec(0) + 0x3F + uint32_t(i)), i == GetParam().strong ? 5 : 4) << i;
}

INSTANTIATE_TEST_SUITE_P(Natures, CmbPartyElements,
                         testing::Values(NatureCase{0x80, 0}, NatureCase{0xF0, 0}, NatureCase{0x40, 1},
                                         NatureCase{0x60, 1}, NatureCase{0x30, 2}, NatureCase{0x10, 3},
                                         NatureCase{0x0F, -1}));

TEST_F(CmbSetup, AccessoriesAndPrioritiesAreCounted) {
  Slots({});
  rig->Set(0x2989, 0x10);
  // One value is shared by characters 0 and 2 while character 1 has its own, so a repeat and a
  // single are both covered.
  for (uint32_t c = 0; c < 3; c++) rig->Set(0x2600 + 80 * c + 0x2A, c == 1 ? 0x11 : 0xA9);
  Run();
  EXPECT_EQ(Get(0xB3BA), 0xA9);
  EXPECT_EQ(Get(0xB3BB), 0x11);
  EXPECT_EQ(Get(0xB3BD), 2);
  EXPECT_EQ(Get(0xA5E3), 0x30);
  EXPECT_EQ(Get(0xAB66), 0x30);
  EXPECT_EQ(Get(0x9F46), 2);
  EXPECT_EQ(Get(0x9401), 0xFF);
  EXPECT_EQ(Get(0x93F3), 0xFF);
  EXPECT_EQ(Get(0x93F4), 0);
}

TEST_F(CmbSetup, DemoPartyComesFromTheRomWithItsNames) {
  Slots({});
  rig->Set(0x2989, 0x20);
  rig->Set(0x29AC, 1);
  for (int32_t i = 0; i < 560; i++) QvTestRomPut8(rom, kQvBattleDemoParty + i, uint8_t(i * 7));
  // Entry 1 of a table of 16-bit pointers, chosen by the 1 at 0x29AC; 0x8000 is an address in the
  // table's own bank, hence the names at 0x3D8000.
  QvTestRomPut16(rom, 0x3DB99C + 2, 0x8000);
  for (int32_t i = 0; i < 64; i++) QvTestRomPut8(rom, 0x3D8000 + i, uint8_t(0xA0 + i));
  Run();
  EXPECT_EQ(Get(0x2600 + 0x50), uint8_t(0x50 * 7));
  EXPECT_EQ(Get(0x2400 + 0x1FF), 0xFF);
  EXPECT_EQ(Get(0x2500 + 3), 3);
  // Names are eight bytes each, so character 2's starts at byte 16. They replace what the record
  // copy put there, so they must be written after it.
  for (uint32_t i = 0; i < 8; i++) EXPECT_EQ(Get(0x2603 + 80 * 2 + i), 0xA0 + 16 + i);
  EXPECT_EQ(QvBattleRd16(rig->w, 0x260B + 80 * 2), 0x8023);
  EXPECT_EQ(Get(0x260E + 80 * 2), 0x23);
  EXPECT_EQ(Get(0xAF1D), 0);
  // Seat 1 holds character 1: its record came from the demo's.
  EXPECT_EQ(Get(Rec(1) + 3), 0xA0 + 8);
}

TEST_F(CmbSetup, DemoPartyNeedsTheWholeImage) {
  Slots({});
  rig->Set(0x2989, 0x20);
  for (int32_t i = 0; i < 560; i++) QvTestRomPut8(rom, kQvBattleDemoParty + i, 0x77);
  // The load is all or nothing: on a short image 0x2600 keeps its 0 instead of taking the 0x77
  // filler.
  Run(0x3DBA49);
  EXPECT_EQ(Get(0x2600), 0);
}

struct BonusCase {
  uint8_t flags, amount;
  uint32_t offset;
  // The sum stops at the stat's own limit: 99 for +$36, +$37 and +$39, 16 for +$38 (14 + 5 gives
  // 16) and 255 for +$3B (100 + 200). The 0x7F case sets every flag but +$36's, which must stay as
  // it was.
  uint8_t before, after;
};

class CmbStatBonus : public testing::TestWithParam<BonusCase> {};

TEST_P(CmbStatBonus, AddsUpToTheStatsLimit) {
  QvTestRom rom = QvTestRomMake();
  const int32_t bonus = 9;
  QvTestRomPut8(rom, 0x0C29D7 + 2 * bonus, GetParam().flags);
  QvTestRomPut8(rom, 0x0C29D7 + 2 * bonus + 1, GetParam().amount);
  QvBattleFrameRig rig;
  const uint32_t rec = Rec(1);
  rig.Set(rec + GetParam().offset, GetParam().before);
  EXPECT_EQ(QvBattleStatBonus(rig.w, rom.data(), int32_t(rom.size()), rec, bonus), GetParam().flags);
  EXPECT_EQ(rig.Get(rec + GetParam().offset), GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(
    Stats, CmbStatBonus,
    testing::Values(BonusCase{0x80, 10, 0x36, 50, 60}, BonusCase{0x80, 60, 0x36, 50, 99},
                    BonusCase{0x40, 5, 0x38, 14, 16}, BonusCase{0x20, 3, 0x37, 98, 99},
                    BonusCase{0x10, 1, 0x3A, 20, 21}, BonusCase{0x08, 200, 0x3B, 100, 255},
                    BonusCase{0x04, 9, 0x39, 95, 99}, BonusCase{0x02, 2, 0x3C, 1, 3},
                    BonusCase{0x7F, 2, 0x36, 1, 1}));

TEST(CmbStatBonus, NothingPastTheImagesEnd) {
  QvTestRom rom = QvTestRomMake();
  QvTestRomPut8(rom, 0x0C29D7 + 2 * 4, 0x80);
  QvTestRomPut8(rom, 0x0C29D7 + 2 * 4 + 1, 5);
  QvBattleFrameRig rig;
  // The length ends between the entry's two bytes: the flags can be read but the amount can't, so
  // nothing is applied and 0 is returned.
  EXPECT_EQ(QvBattleStatBonus(rig.w, rom.data(), 0x0C29D7 + 2 * 4 + 1, Rec(0), 4), 0);
  EXPECT_EQ(rig.Get(Rec(0) + 0x36), 0);
  EXPECT_EQ(QvBattleStatBonus(rig.w, nullptr, 0, Rec(0), 4), 0);
}

TEST(CmbStatElements, AddsTheLowNibbleToEachFlaggedElementWrapping) {
  QvTestRom rom = QvTestRomMake();
  // 0xA3 flags the first and third elements in its high nibble and adds 3 to each: 0xFE wraps to
  // 0x01, +$41 goes from 4 to 7, and +$40 is left alone.
  QvTestRomPut8(rom, 0x0C1000 + 5, 0xA3);
  QvBattleFrameRig rig;
  const uint32_t rec = Rec(2);
  rig.Set(rec + 0x3F, 0xFE);
  rig.Set(rec + 0x40, 4);
  rig.Set(rec + 0x41, 4);
  EXPECT_EQ(QvBattleStatElements(rig.w, rom.data(), int32_t(rom.size()), rec, 0x0C1000), 0xA3);
  EXPECT_EQ(rig.Get(rec + 0x3F), 0x01);
  EXPECT_EQ(rig.Get(rec + 0x40), 4);
  EXPECT_EQ(rig.Get(rec + 0x41), 7);
  // The image ends just before the element byte, so the call returns 0 and the 7 is not raised
  // again.
  EXPECT_EQ(QvBattleStatElements(rig.w, rom.data(), 0x0C1000 + 5, rec, 0x0C1000), 0);
  EXPECT_EQ(rig.Get(rec + 0x41), 7);
}

TEST(CmbSeatSetup, NamesTheSeatsAndFillsTheHudSnapshot) {
  QvTestRom rom = QvTestRomMake();
  QvTestRomPut8(rom, 0x0CF846 + 4, 10);  // character 4's name at $2C23 + 10
  QvTestRomPut8(rom, 0x0CF846 + 6, 20);
  QvTestRomPut8(rom, 0x0CF83F + 1, 5);  // the second name row shows seat 1
  QvTestRomPut8(rom, 0x0CF837 + 1, 0x20);
  QvTestBattleRomInstall install(rom);
  QvBattleFrameRig rig(3, 0);
  rig.Set(0x2980, 0x80);
  rig.Set(0x2981, 4);
  rig.Set(0x2982, 6);
  for (uint32_t i = 0; i < 5; i++) {
    rig.Set(0x2C23 + 10 + i, uint8_t(0xA0 + i));
    rig.Set(0x2C23 + 20 + i, uint8_t(0xB0 + i));
  }
  rig.Set(0xAFAB, 7);
  rig.Set(0xAFAD, 9);
  // The last word of each source block is marked, which fixes the snapshot's layout: 32 words,
  // then 256, then 192, putting the marks at 31, 287 and 479.
  QvBattleWr16(rig.w, 0x81BD + 2 * 31, 0x1234);
  QvBattleWr16(rig.w, 0x0CC0 + 2 * 255, 0x5678);
  QvBattleWr16(rig.w, 0x0B40 + 2 * 191, 0x9ABC);
  QvBattleSeatSetup(rig.ctx.get());
  EXPECT_EQ(rig.Get(0x9403 + 5), 0xA0);
  EXPECT_EQ(rig.Get(0x9403 + 14), 0xB4);
  EXPECT_EQ(rig.Get(0x9403), 0);  // the empty seat has no name
  EXPECT_EQ(rig.Get(0xA0FF), 5);  // seat 1 times 5
  EXPECT_EQ(rig.Get(0xA117), 1);
  EXPECT_EQ(rig.Get(0xA115), 2);
  EXPECT_EQ(rig.Get(0x9412 + 0x20), 0xA0);  // the upper row of seat 1's name
  EXPECT_EQ(rig.Get(0x94A5), 0xFF);  // the tall-font conversion blanks past the name's end
  EXPECT_EQ(rig.Get(0x99DD), 7);
  EXPECT_EQ(rig.Get(0x9F24), 9);
  EXPECT_EQ(rig.ctx->hudSnap.words[31], 0x1234);
  EXPECT_EQ(rig.ctx->hudSnap.words[287], 0x5678);
  EXPECT_EQ(rig.ctx->hudSnap.words[479], 0x9ABC);
}

TEST(CmbQueries, TargetCursorWalksTheTargetableEnemies) {
  QvBattleFrameRig rig;
  for (uint32_t k : {1u, 2u, 4u, 5u}) rig.Set(0x96F8 + k, 1);
  rig.Set(0x9FFA + 2, 0x80);  // fallen
  rig.Set(0xA09E + 4, 1);     // excluded
  // List: 4 (slot 1), 8 (slot 5).
  EXPECT_EQ(QvBattleEnemyPresent(rig.w, 2), 1);
  EXPECT_EQ(QvBattleEnemyPresent(rig.w, 3), 0);
  // Slots run from 0 to 7, so 8 must be refused, not read from the bytes beyond.
  EXPECT_EQ(QvBattleEnemyPresent(rig.w, 8), 0);
  const struct {
    uint8_t index;
    // An index past the list's end falls back to the first target for cur, but under reports -1.
    int32_t cur, under;
  } cases[] = {{0, 4, 4}, {1, 8, 8}, {2, 4, -1}, {200, 4, -1}};
  for (const auto& c : cases) {
    rig.Set(0x9614, c.index);
    EXPECT_EQ(QvBattleEnemyTargetCur(rig.w), c.cur) << int(c.index);
    EXPECT_EQ(QvBattleEnemyUnderCursor(rig.w), c.under) << int(c.index);
  }
  // With slot 1 dropped, index 0 now means combatant 8. The 0x84 written next brings slot 1 back
  // without clearing its mark.
  rig.Set(0xA0AB + 1, 1);  // out of reach but for an area reaching everywhere
  rig.Set(0x9614, 0);
  EXPECT_EQ(QvBattleEnemyTargetCur(rig.w), 8);
  rig.Set(0x960D, 0x84);
  EXPECT_EQ(QvBattleEnemyTargetCur(rig.w), 4);
  rig.Set(0x96F8 + 1, 0);
  rig.Set(0x96F8 + 5, 0);
  EXPECT_EQ(QvBattleEnemyTargetCur(rig.w), -1);
  EXPECT_EQ(QvBattleEnemyUnderCursor(rig.w), -1);
}

TEST_F(CmbSetup, PartyRecordsPrintUnderTheTraceSwitch) {
  Slots({});
  rig->Set(0x2981, 0x80);
  rig->Set(0x2982, 0x80);
  rig->Set(0x2600 + 0x27, 0x11);
  rig->Set(0x2600 + 0x2A, 0xA9);
  QvTestRomPut8(rom, 0x0C0000 + 610 + 2, 0x07);  // byte 2 of weapon 0's stat record, copied to +$45
  QvTestEnv env("QV_BATTLE_TRACE", "1");
  QvBattleTraceTestReset();
  testing::internal::CaptureStderr();
  Run();
  const std::string out = testing::internal::GetCapturedStderr();
  QvBattleTraceTestReset();
  EXPECT_NE(out.find("pcblock seat=0 cid=0 eq=11/00/00/A9 +36=00 +37=00 +3A=00 +3E=00 +43=00 +45=07 +48=00 +70=00\n"),
            std::string::npos)
      << out;
  // Seats 1 and 2 are marked empty, and an empty seat prints no line.
  EXPECT_EQ(out.find("pcblock seat=1"), std::string::npos);
}

}  // namespace
