/*
 * Runs attacks over a zeroed work RAM image and checks each stage by its numbers. The header loads
 * a tech or enemy attack and its effect record into fields such as $AEEB and $B2C8; the formula
 * uses them to decide a miss, work out a base, scale it for attacker and defence and add a bonus;
 * the last stage guards, caps or reverses the amount and books it. HP is compared but not lowered
 * here. QvBattleAttackRun does header and formula together and may change the target, while tests
 * that call QvBattleAttackFormula directly set the header's fields by hand where they matter.
 */
#include "battle/attack_formula.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "battle/battle_random.h"
#include "battle/battle_trace.h"
#include "battle/battle_wram.h"
#include "battle/context_none.h"
#include "field/wram.h"
#include "support/attack_records_rom.h"
#include "support/battle_rom_fixture.h"
#include "support/synthetic_rom.h"
#include "support/temp_files.h"

namespace {

// An attack over a zeroed image: every combatant alive with 500 HP, the
// seats holding characters 0-2, the random table all `randByte`.
struct Attack : ::testing::Test {
  std::unique_ptr<QvWram> w{new QvWram{}};
  std::unique_ptr<QvBattleContext> ctx{new QvBattleContext{}};
  QvTestNotes quiet;  // the stand-ins' notes
  QvTestRom rom = QvTestRomMake();
  // Declared after rom, so the installation is removed before the image it was built from goes
  // away.
  std::unique_ptr<QvTestBattleRomInstall> installed;
  void SetUp() override {
    ctx->wram = w.get();
    QvBattleNoneValues(ctx.get());
    // The reset takes no context, so what it clears is shared by the whole process; TearDown
    // repeats it so that nothing passes to the next test.
    QvBattleFormulaTestReset();
    for (int32_t c = 0; c <= 10; c++) Hp(c, 500);
    // Enemy turn bytes stay 0, which counts as present, so targets 3 to 10 are valid until a test
    // writes 0xFF.
    for (uint32_t s = 0; s < 3; s++) Set(0xAEFF + s, uint8_t(s));
  }
  void TearDown() override { QvBattleFormulaTestReset(); }
  // The image as the program-wide ROM, the random table all one byte.
  void Install(uint8_t randByte = 0) {
    std::vector<uint8_t> table(256, randByte);
    QvTestBattleRomRandTable(rom, table);
    installed = std::make_unique<QvTestBattleRomInstall>(rom);
  }
  uint8_t Get(uint32_t off) const { return QvBattleRd8(w.get(), off); }
  uint16_t Get16(uint32_t off) const { return QvBattleRd16(w.get(), off); }
  void Set(uint32_t off, uint8_t v) { QvBattleWr8(w.get(), off, v); }
  void Set16(uint32_t off, uint16_t v) { QvBattleWr16(w.get(), off, v); }
  uint8_t Rec(int32_t c, uint32_t b) const { return Get(QvBattleCmbOffset(c) + b); }
  void SetRec(int32_t c, uint32_t b, uint8_t v) { Set(QvBattleCmbOffset(c) + b, v); }
  void Hp(int32_t c, uint16_t hp) { Set16(QvBattleCmbOffset(c) + 0x03, hp); }
  // Both tables have four bytes a combatant. Here the amount comes first and the kind is at +2: 3
  // for damage, 1 for a heal, 5 for a miss, 0 for nothing booked.
  uint16_t DmgValue(int32_t c) const { return Get16(0xAD9C + 4u * uint32_t(c)); }
  uint8_t DmgKind(int32_t c) const { return Get(0xAD9E + 4u * uint32_t(c)); }
  // A signed 16-bit amount with flags at +3; a heal of 50 is stored as the low 16 bits of -50.
  uint16_t Popup(int32_t c) const { return Get16(0xB328 + 4u * uint32_t(c)); }
  uint8_t PopupFlags(int32_t c) const { return Get(0xB32B + 4u * uint32_t(c)); }
};

using DmgApply = Attack;

TEST_F(DmgApply, GuardsCapsHealsAndBooks) {
  // The guard takes 7 for each full ten. 9 has no full ten and gives 0, which is still booked, so
  // a result of 0 does not say whether anything was booked.
  struct Case {
    int32_t amount;
    uint8_t b26, b21, ae4d, b1fc;
    uint16_t hp;
    int32_t result, booked, kind;
  } cases[] = {
      {19, 0x04, 0, 0, 0, 500, 7, 1, 3},          // guard: the tens first, 19 -> 7
      {9, 0x04, 0, 0, 0, 500, 0, 1, 3},           // 9 -> 0, booked as 0 damage
      {19, 0, 0x40, 0, 0, 500, 7, 1, 3},          // the shield bit of +0x21
      {19, 0x04, 0, 0x40, 0, 500, 19, 1, 3},      // exempt from bit 2
      {19, 0x40, 0, 0x80, 0, 500, 19, 1, 3},      // exempt from bit 6
      {19, 0x44, 0, 0x40, 0, 500, 7, 1, 3},       // bit 6 still guards
      {19, 0x04, 0, 0, 0x01, 500, 19, 1, 3},      // guard skipped for this hit
      {9999, 0, 0, 0, 0, 500, 9999, 1, 3},
      {10000, 0, 0, 0, 0, 500, 9999, 1, 3},      // the cap
      {20000, 0x04, 0, 0, 0, 500, 9999, 1, 3},   // 14000 after the guard, then the cap
      {50, 0, 0, 0, 0x40, 500, -50, 1, 1},       // the hit heals
      {50, 0, 0, 0, 0, 0, 0, 0, 0},              // a target already down
  };
  for (const Case& k : cases) {
    QvBattleDmgTableClear(w.get());
    QvBattleFill(w.get(), 0xB328, 132, 0);
    // Starts at 100 so that the total is seen to grow by the amount's size: a heal of 50 also
    // makes it 150.
    Set16(0xAE7B, 100);
    SetRec(4, 0x26, k.b26);
    SetRec(4, 0x21, k.b21);
    Set(0xAE4D, k.ae4d);
    Set(0xB1FC, k.b1fc);
    Hp(4, k.hp);
    int32_t booked = -1;
    const int32_t r = QvBattleDmgApply(ctx.get(), 0, 4, k.amount, &booked);
    const std::string label = std::to_string(k.amount) + " b1fc=" + std::to_string(k.b1fc);
    EXPECT_EQ(r, k.result) << label;
    EXPECT_EQ(booked, k.booked) << label;
    EXPECT_EQ(DmgKind(4), k.kind) << label;
    EXPECT_EQ(DmgValue(4), k.booked ? uint16_t(k.result < 0 ? -k.result : k.result) : 0) << label;
    EXPECT_EQ(PopupFlags(4), k.kind == 1 ? 0x80 : 0) << label;
    EXPECT_EQ(Popup(4), uint16_t(k.result)) << label;
    EXPECT_EQ(Get16(0xAE7B), k.booked ? 100 + (k.result < 0 ? -k.result : k.result) : 100) << label;
    EXPECT_EQ(Get(0xB1FC) & 0x40, 0) << label;  // a heal is taken once
  }
}

TEST_F(DmgApply, AFellingAmountMarksASeatOrAnEnemyDying) {
  Set(0xB03A + 1, 1);
  // Only entries that read exactly 1 are marked 0xFF in $B242; the 2 in entry 3 shows that another
  // non-zero value is passed over.
  Set(0x5E15 + 2, 1);
  Set(0x5E15 + 5, 1);
  Set(0x5E15 + 3, 2);
  Hp(1, 30);
  int32_t booked = 0;
  EXPECT_EQ(QvBattleDmgApply(ctx.get(), 4, 1, 30, &booked), 30);
  EXPECT_EQ(Get(0xB03A + 1), 0);
  for (uint32_t i = 0; i < 8; i++) EXPECT_EQ(Get(0xB242 + i), i == 2 || i == 5 ? 0xFF : 0) << i;
  EXPECT_EQ(Get(0xAECB), 1);
  EXPECT_EQ(DmgKind(1), 3);

  Set(0xAECB, 0);
  Set(0xB03A + 6, 1);
  Set(0x5E0A + 6, 1);
  Hp(6, 31);
  EXPECT_EQ(QvBattleDmgApply(ctx.get(), 0, 6, 30, &booked), 30);  // short of the HP
  EXPECT_EQ(Get(0xAECB), 0);
  EXPECT_EQ(Get(0xB03A + 6), 1);
  // The hit of 30 before this left the HP at 31, so 31 is needed again and not 1.
  EXPECT_EQ(QvBattleDmgApply(ctx.get(), 0, 6, 31, &booked), 31);
  EXPECT_EQ(Get(0xAEB2), 1);
  EXPECT_EQ(Get(0xAEB0 + 6), 1);
  EXPECT_EQ(Get(0x5E0A + 6), 0);
  EXPECT_EQ(Get(0xB03A + 6), 0);
  EXPECT_EQ(Get(0xAECB), 1);
  EXPECT_EQ(Get16(QvBattleCmbOffset(6) + 3), 31);  // the HP loss takes the HP off later
}

TEST_F(DmgApply, TheActionsAndTheWeaponsExtraEffectsRunFirst) {
  QvTestExtraEffectPut(rom, 0x21, 10, 0, 0);  // element
  QvTestExtraEffectPut(rom, 0x22, 2, 3, 1);   // x 3
  Install();
  // The action's own effect: an absorbing element turns the hit into a heal.
  Set(0xB2CC, 0x21);
  Set(0xB190, 0x80);
  // The action's element 0x80 and the target's 0x84 share bit 7, and that shared bit turns 100
  // into -100.
  SetRec(4, 0x3F, 0x84);
  int32_t booked = 0;
  EXPECT_EQ(QvBattleDmgApply(ctx.get(), 0, 4, 100, &booked), -100);
  EXPECT_EQ(booked, 1);
  EXPECT_EQ(DmgKind(4), 1);
  EXPECT_EQ(PopupFlags(4), 0x80);
  EXPECT_EQ(Popup(4), uint16_t(-100));
  EXPECT_EQ(Get(0xB2CC), 0x21);
  EXPECT_EQ(Get(0xAE78), 0x21);

  // The weapon's, when the record lets it and the weapon's enable bit is set.
  Set(0xB2CC, 0);
  Set(0xAE4E, 0x80);
  // +0x46 names the weapon's effect and bit 0 of +0x47 enables it. With $AE4E at 0 the same weapon
  // adds nothing, so both conditions are needed for 300.
  SetRec(0, 0x46, 0x22);
  SetRec(0, 0x47, 0x00);
  EXPECT_EQ(QvBattleDmgApply(ctx.get(), 0, 4, 100, &booked), 100);
  SetRec(0, 0x47, 0x01);
  EXPECT_EQ(QvBattleDmgApply(ctx.get(), 0, 4, 100, &booked), 300);
  EXPECT_EQ(Get(0xB2CC), 0);  // the action's own id again
  Set(0xAE4E, 0);
  EXPECT_EQ(QvBattleDmgApply(ctx.get(), 0, 4, 100, &booked), 100);
}

TEST_F(DmgApply, OutOfRangeCombatantsBookNothing) {
  int32_t booked = -1;
  EXPECT_EQ(QvBattleDmgApply(ctx.get(), 0, 11, 50, &booked), 0);
  EXPECT_EQ(booked, 0);
  EXPECT_EQ(QvBattleDmgApply(nullptr, 0, 3, 50, &booked), 0);
}

TEST_F(Attack, StoreMakesZeroOneAndCombineScalesByTheDefence) {
  EXPECT_EQ(QvBattleDmgStore(w.get(), 0), 1);
  EXPECT_EQ(Get16(0xAD89), 1);
  EXPECT_EQ(QvBattleDmgStore(w.get(), 5), 5);
  EXPECT_EQ(QvBattleDmgStore(w.get(), 0x10000), 1);  // 16 bits
  SetRec(5, 0x1E, 0x07);
  // (256 - 64) x 100 / 256 = 75, plus the bonus's low byte 5.
  EXPECT_EQ(QvBattleDmgCombine(ctx.get(), 5, 100, 64, 0x105), 80);
  EXPECT_EQ(Rec(5, 0x1E), 0x01);  // sleep and chaos end
  EXPECT_EQ(Get16(0xAD89), 80);
  // No amount, no defence and no bonus still pass through the store, so the least a combined hit
  // gives is 1.
  EXPECT_EQ(QvBattleDmgCombine(ctx.get(), 5, 0, 0, 0), 1);
}

TEST_F(Attack, DefenceBySelectorStatusesAndScale) {
  // raw is the value before statuses and def the one after. With no status 300 is capped to 255,
  // but once a status scales it only the low byte counts, 300 - 256 = 44, and 44 x 18 / 20 is 39.
  // The three bits of 0x61 each take a tenth in turn, rounding down; bit 7 takes a fifth and shuts
  // the others out.
  struct Case {
    int32_t selector;
    uint8_t b3e, b3c, status, ae4e;
    int32_t raw, def;
  } cases[] = {
      {0x3C, 0, 120, 0x00, 0, 300, 255},  // 120 x 5 / 2, capped
      {0x3C, 0, 120, 0x40, 0, 300, 39},   // the low byte 44 x 18 / 20
      {0x3E, 100, 0, 0x80, 0, 100, 80},   // x 16 / 20
      {0x3E, 100, 0, 0x02, 0, 100, 80},
      {0x3E, 100, 0, 0x04, 0, 100, 90},   // x 18 / 20
      {0x3E, 100, 0, 0x61, 0, 100, 72},   // 90, 81, 72
      {0x3E, 100, 0, 0xC1, 0, 100, 80},   // bit 7 rules alone
      {0x50, 100, 0, 0x00, 0, 0x50, 0x50},  // the selector itself
      {0x3E, 100, 0, 0x00, 2, 100, 50},   // two quarters
      {0x3E, 100, 0, 0x00, 3, 100, 75},
      {0x3E, 200, 0, 0x80, 1, 200, 40},   // 160, one quarter
  };
  for (const Case& k : cases) {
    SetRec(7, 0x3E, k.b3e);
    SetRec(7, 0x3C, k.b3c);
    SetRec(7, 0x1E, k.status);
    // The low two bits count quarters of the defence, 2 keeping half of it; 0 leaves it whole.
    Set(0xAE4E, k.ae4e);
    EXPECT_EQ(QvBattleDefRaw(w.get(), 7, k.selector), k.raw) << k.selector << " " << int(k.status);
    EXPECT_EQ(QvBattleDefStatus(w.get(), 7, k.selector), k.def) << k.selector << " " << int(k.status);
  }
}

TEST_F(Attack, AttackerScalingByEquipmentAndStatus) {
  // The division comes first, so the remainder is lost: 101 gives 50 x 3 = 150 and 103 gives 25 x
  // 5 = 125. Status 0x60 has two bits that each leave four fifths, 100 to 80 to 64, and bit 2
  // leaves a quarter.
  struct Case {
    int32_t base;
    uint8_t b26, b21, status;
    int32_t out;
  } cases[] = {
      {100, 0x80, 0, 0x04, 150},  // bit 7: half again, nothing else
      {100, 0, 0x08, 0, 150},     {101, 0x08, 0, 0, 150},  // (base / 2) x 3
      {100, 0x02, 0, 0, 125},     {103, 0, 0x02, 0, 125},  // (base / 4) x 5
      {100, 0, 0, 0x40, 80},      {100, 0, 0, 0x60, 64},   {100, 0, 0, 0x04, 25},
      {100, 0, 0, 0x44, 20},      {100, 0, 0, 0x00, 100},
  };
  for (const Case& k : cases) {
    SetRec(1, 0x26, k.b26);
    SetRec(1, 0x21, k.b21);
    SetRec(1, 0x1E, k.status);
    EXPECT_EQ(QvBattleAtkStatus(ctx.get(), 1, k.base), k.out) << k.base << " " << int(k.b26 | k.b21);
  }
}

TEST_F(Attack, WakeEndsSleepAndChaosAndReloadsTheGauge) {
  SetRec(2, 0x1E, 0x07);
  Set(0xB158 + 2, 40);
  Set(0xAFAB + 2, 0);
  EXPECT_EQ(QvBattleWake(ctx.get(), 2), 0x07);
  EXPECT_EQ(Rec(2, 0x1E), 0x01);
  EXPECT_EQ(Get(0xB03A + 2), 1);
  EXPECT_EQ(Get(0xAFAB + 2), 40);
  // With neither bit 1 nor bit 2 set there is nothing to end, and the gauge is not restarted.
  SetRec(3, 0x1E, 0x01);
  EXPECT_EQ(QvBattleWake(ctx.get(), 3), 0x01);
  EXPECT_EQ(Get(0xB03A + 3), 0);
}

TEST_F(Attack, HitRollChanceAgainstTheRoll) {
  // A hit rating below the evade gives hit x 100 / evade, and a roll equal to the chance still
  // hits. An evade of 0 takes the 99 and so is not divided by. Gear and statuses change the
  // ratings first: 99 x 5 / 20 + 1 = 25 against 50 gives 50, and 5 against 7 gives 71. An evade of
  // 255 from the level gap gives 5000 / 255 = 19, where 160 gives 31.
  struct Case {
    const char* what;
    uint8_t hit, evade, atkStatus, tgtStatus, gear, atkLevel, tgtLevel, raw;
    int32_t hits;
  } cases[] = {
      {"hit not below evade: 99 of 100", 80, 80, 0, 0, 0, 0, 1, 99, 1},
      {"hit and evade 0", 0, 0, 0, 0, 0, 0, 1, 199, 1},
      {"chance 50, roll 50", 50, 100, 0, 0, 0, 0, 1, 50, 1},
      {"chance 50, roll 51", 50, 100, 0, 0, 0, 0, 1, 51, 0},
      {"evade 200 doubled wraps to 144", 72, 200, 0, 0, 0x01, 0, 1, 50, 1},
      {"evade 200 doubled wraps to 144, roll 51", 72, 200, 0, 0, 0x01, 0, 1, 51, 0},
      {"evade x 5 / 2", 75, 60, 0, 0, 0x40, 0, 1, 51, 0},
      {"evade x 5 / 2, roll 50", 75, 60, 0, 0, 0x40, 0, 1, 50, 1},
      {"attacker blinded: 99 x 5 / 20 + 1", 99, 50, 0x01, 0, 0, 0, 1, 50, 1},
      {"attacker blinded, roll 51", 99, 50, 0x01, 0, 0, 0, 1, 51, 0},
      {"target asleep: 30 x 4 / 20 + 1 = 7", 5, 30, 0, 0x80, 0, 0, 1, 71, 1},
      {"target asleep, roll 72", 5, 30, 0, 0x80, 0, 0, 1, 72, 0},
      {"level 19 below: evade kept (chance 31)", 50, 160, 0, 0, 0, 19, 0, 31, 1},
      {"level 20 below: evade 255 (chance 19)", 50, 160, 0, 0, 0, 20, 0, 20, 0},
      {"level 20 below, roll 19", 50, 160, 0, 0, 0, 20, 0, 19, 1},
  };
  Install();
  for (const Case& k : cases) {
    std::vector<uint8_t> table(256, k.raw);
    QvTestBattleRomRandTable(rom, table);
    QvTestBattleRomInstall image(rom);
    Set(0x26, 0);
    // These two name the record bytes to compare, +0x3A of the attacker and +0x3B of the target,
    // so another attack can use other ratings.
    Set(0xAEE9, 0x3A);
    Set(0xAEEA, 0x3B);
    SetRec(0, 0x3A, k.hit);
    SetRec(0, 0x1E, k.atkStatus);
    SetRec(0, 0x12, k.atkLevel);
    SetRec(5, 0x3B, k.evade);
    SetRec(5, 0x1E, k.tgtStatus);
    SetRec(5, 0x20, k.gear);
    SetRec(5, 0x12, k.tgtLevel);
    Set(0xAE4F, 9);
    EXPECT_EQ(QvBattleHitRoll(ctx.get(), 0, 5), k.hits) << k.what;
    EXPECT_EQ(Get(0x16), k.hits) << k.what;
    EXPECT_EQ(Get(0x18), k.raw % 100) << k.what;
    EXPECT_EQ(Get(0xAE4F), 0);
    EXPECT_EQ(Get16(0xB1F6), 5 * 128);
    EXPECT_EQ(Get(0x26), 1) << k.what;  // one draw
  }
}

// A party seat's plain attack through its character's attack tech and
// effect record; the defence 0 and the random table 0, so the amount is the base.
TEST_F(Attack, PartyBaseByFormulaType) {
  // Type 2 gives 90 x 9 x 8 / 18 = 360. Type 5 gives 900 / 5 + 160 = 340 at power 20. Types 1 and
  // 3 both give the sum 50 + 240 = 290 here and differ by the power: 8 makes 128, 7 makes 112.
  struct Case {
    uint8_t type, power, hit, wep, pw, level;
    int32_t base;
  } cases[] = {
      {2, 9, 40, 50, 0, 0, 360},    // (hit + wep) x p x 8 / 18
      {5, 20, 0, 0, 10, 30, 340},   // (L x L / 5 + pw x 16) x p / 20
      {5, 20, 0, 0, 0, 7, 9},       // 49 / 5 rounds down first
      {1, 8, 0, 10, 20, 0, 128},    // (wep x 5 + pw x 12) x p / 18
      {3, 7, 0, 10, 20, 0, 112},
  };
  // The chain is character 0, tech 5, effect record 10; a break in it would leave the record's
  // type and power unloaded.
  QvTestAttackTechPut(rom, 0, 5);
  QvTestTechRecordPut(rom, 5, {.record = 10});
  for (const Case& k : cases) {
    // Flag 0x20 skips the hit roll, so hit can serve as a plain input of the type 2 sum.
    QvTestPartyEffectPut(rom, 10, {.type = k.type, .selector = 0x3E, .flags = 0x20, .power = k.power});
    Install();
    SetRec(0, 0x3A, k.hit);
    SetRec(0, 0x43, k.wep);
    SetRec(0, 0x36, k.pw);
    SetRec(0, 0x12, k.level);
    int32_t target = 6;
    EXPECT_EQ(QvBattleAttackRun(ctx.get(), 0, &target), k.base) << int(k.type);
    EXPECT_EQ(target, 6);
    EXPECT_EQ(DmgValue(6), k.base);
    EXPECT_EQ(DmgKind(6), 3);
    // Releases this image before the next Install, which would otherwise build the new
    // installation while the old one still stood.
    installed.reset();
  }
}

TEST_F(Attack, PartyAttackWithoutAnImageTakesRecord58sFallbacks) {
  // Type 1, power 8, selector 0x3E: (10 x 5 + 20 x 12) x 8 / 18 = 128, the
  // defence 64 leaves 96; no image, no bonus, the roll 0 hits.
  SetRec(0, 0x43, 10);
  SetRec(0, 0x36, 20);
  SetRec(6, 0x3E, 64);
  // This byte is copied into the target's descriptor at $B192 + 4 x 6. The miss marks set below
  // stand for leftovers of an earlier attack, and a new one must clear them.
  Set(0xB18E, 0x42);
  Set(0xB200, 0x80);
  ctx->attackMissed = 1;
  int32_t target = 6;
  EXPECT_EQ(QvBattleAttackRun(ctx.get(), 0, &target), 96);
  EXPECT_EQ(DmgValue(6), 96);
  EXPECT_EQ(Popup(6), 96);
  EXPECT_EQ(ctx->attackMissed, 0);
  EXPECT_EQ(Get(0xB200), 0);
  EXPECT_EQ(Get(0xB192 + 24), 0x42);
}

TEST_F(Attack, ATargetAtZeroHpBooksNothingButTakesTheDescriptor) {
  SetRec(0, 0x43, 10);
  Hp(6, 0);
  Set(0xB18E, 0x42);
  Set(0xB200, 0x80);
  EXPECT_EQ(QvBattleAttackFormula(ctx.get(), 0, 6), 0);
  EXPECT_EQ(DmgKind(6), 0);
  EXPECT_EQ(Get(0xB200), 0);
  EXPECT_EQ(Get(0xB192 + 24), 0x42);
}

TEST_F(Attack, EnemyBaseByTypeAndItsOwnBonus) {
  struct Case {
    const char* what;
    uint8_t cls, type, record, power, magic, pw, b3e;
    int32_t amount;
  } cases[] = {
      // 9 x 20 x 2 / 18 = 20; the bonus rand(f(20) + 1) = rand(5) of 3.
      {"type 4", 1, 4, 0, 9, 20, 0, 0, 23},
      // The standard attack: the byte 90 x 20 / 18 = 100, the bonus rand(40 x 77 / 256) = 3.
      {"standard", 1, 0, 0, 20, 0, 40, 0, 103},
      // Class 1 of another type: 20 x 18 x 2 / 18 = 40, halved by the defence 128, plus 3.
      {"class-1 fallback", 1, 1, 0xFF, 20, 20, 0, 128, 23},
      // A type-4 attack without an effect record takes the plain defence: 20 x 128 / 256 + 3.
      {"type 4 without a record", 1, 4, 0xFF, 9, 20, 0, 128, 13},
  };
  QvTestEnemyAttackPut(rom, 1, 0, {.record = 0xFF});  // the fallback's power: 18
  // A table of threes makes the bonus draw 3 in each row: 3 lies below both limits, 5 and 40 x 77
  // / 256 = 12.
  Install(3);
  for (const Case& k : cases) {
    QvBattleDmgTableClear(w.get());
    Set(0xAEE3, k.cls);
    Set(0xAEEB, k.type);
    Set(0xB2C8, k.record);
    Set(0xAEEF, k.power);
    Set(0xAEEC, 0x3E);
    Set(0xAE4D, 0x20);
    SetRec(4, 0x3D, k.magic);
    SetRec(4, 0x36, k.pw);
    SetRec(4, 0x01, 0x80);  // the attack word at +0x3F
    Set16(QvBattleCmbOffset(4) + 0x3F, 0x0010);
    Set16(0xB1F8, 0x0002);
    // Where the standard attack finds its 90: offset 0x12 is the attack word 0x0010 plus the
    // 0x0002 in $B1F8.
    Set(0x5E70 + 0x12, 90);
    // With 128 here the factor (256 - 128) / 256 halves the base before the bonus, which is added
    // unscaled: 40 gives 20 + 3.
    SetRec(1, 0x3E, k.b3e);
    EXPECT_EQ(QvBattleAttackFormula(ctx.get(), 4, 1), k.amount) << k.what;
    EXPECT_EQ(DmgValue(1), k.amount) << k.what;
  }
}

TEST_F(Attack, AClassTwoAttackOfAnUnportedTypeBooksOneWithoutARoll) {
  Install(3);
  Set(0xAEE3, 2);
  Set(0xAEEB, 1);
  Set(0x26, 0);
  ctx->attackMissed = 1;
  EXPECT_EQ(QvBattleAttackFormula(ctx.get(), 5, 2), 1);
  EXPECT_EQ(Popup(2), 1);
  EXPECT_EQ(PopupFlags(2), 0);
  EXPECT_EQ(DmgKind(2), 0);
  EXPECT_EQ(ctx->attackMissed, 0);
  EXPECT_EQ(Get(0x26), 0);  // no draw
}

TEST_F(Attack, ClassMissAndRollMiss) {
  // A class miss needs an enemy target whose +0x19 shares a bit with $AEF0, and flag 0x10 of $AE4D
  // turns it off. Flag 0x20 does not: it only skips the roll, as the first row shows. For the
  // roll, 10 x 100 / 200 gives a chance of 5, and 99 misses.
  struct Case {
    const char* what;
    uint8_t ae4d;
    int32_t target;
    uint8_t b19, raw;
    int32_t missed;
    uint8_t message;
  } cases[] = {
      {"class miss", 0x20, 5, 0x02, 0, 1, 0x40},
      {"no class miss by the flag", 0x30, 5, 0x02, 0, 0, 0},
      {"a seat never class-misses", 0x20, 2, 0x02, 0, 0, 0},
      {"the roll misses", 0x00, 5, 0x00, 99, 1, 0x40},
      {"never misses", 0x20, 5, 0x00, 99, 0, 0},
  };
  for (const Case& k : cases) {
    std::vector<uint8_t> table(256, k.raw);
    QvTestBattleRomRandTable(rom, table);
    QvTestBattleRomInstall image(rom);
    QvBattleDmgTableClear(w.get());
    Set(0xAEE3, 1);
    Set(0xAEEB, 4);
    Set(0xAEEF, 9);
    Set(0xAE4D, k.ae4d);
    Set(0xAEF0, 0x02);
    Set(0xAEF1, 0xC0);
    Set(0xAE94, 0);
    Set(0xAEE9, 0x3A);
    Set(0xAEEA, 0x3B);
    SetRec(4, 0x3A, 10);
    SetRec(5, 0x3B, 200);
    SetRec(k.target, 0x19, k.b19);
    SetRec(4, 0x3D, 20);
    Set(0xB18E, 0x55);
    const int32_t r = QvBattleAttackFormula(ctx.get(), 4, k.target);
    EXPECT_EQ(ctx->attackMissed, k.missed) << k.what;
    EXPECT_EQ(r == 0, k.missed == 1) << k.what;
    // A miss is booked as kind 5, so it differs from a target that was not touched, which stays at
    // 0.
    EXPECT_EQ(DmgKind(k.target), k.missed ? 5 : 3) << k.what;
    EXPECT_EQ(PopupFlags(k.target), k.missed ? 0x20 : 0) << k.what;
    EXPECT_EQ(Get(0xB200), k.missed ? 0x80 : 0) << k.what;
    EXPECT_EQ(Get(0xAE94), k.message) << k.what;
    EXPECT_EQ(Get(0xB192 + 4u * uint32_t(k.target)), 0x55) << k.what;
    SetRec(k.target, 0x19, 0);
  }
}

TEST_F(Attack, PartyHeaderLoadsTheTechAndItsEffectRecord) {
  // Seat 1 holds character 3, whose tech is 7, and that tech names effect record 12.
  Set(0xAEFF + 1, 3);
  QvTestAttackTechPut(rom, 3, 7);
  QvTestTechRecordPut(rom, 7, {.flags = 0x60, .kindBits = 0x80, .argBits = 0x40, .record = 12, .extra = 9});
  QvTestPartyEffectPut(rom, 12, {.statusAcc = 0x11, .type = 2, .flags = 0x04, .flags2 = 0x81, .power = 6});
  Install();
  // Old values in the popup, the total and other per-attack fields; the header has to clear them
  // or they would carry over into this attack.
  QvBattleWr16(w.get(), 0xB328 + 20, 0x1234);
  Set(0xB3BF, 1);
  Set16(0xAE7B, 9);
  Set(0xB2C7, 2);
  Set(0xAD9B, 3);
  Set(0xAE92, 1);
  EXPECT_EQ(QvBattleAttackHeader(ctx.get(), 1), 0);
  EXPECT_EQ(Get16(0xB328 + 20), 0);
  EXPECT_EQ(Get(0xB3BF), 0);
  EXPECT_EQ(Get16(0xAE7B), 0);
  EXPECT_EQ(Get(0xB18C), 7);
  // Tech records are 11 bytes long: 7 x 11 = 77. Enemy attacks use the same size.
  EXPECT_EQ(Get16(0xB2C3), 77);
  EXPECT_EQ(Get(0xB2C7), 0);
  EXPECT_EQ(Get(0xAD9B), 0);
  EXPECT_EQ(Get(0xB2CA), 0x30);
  EXPECT_EQ(Get(0xB2C8), 12);
  EXPECT_EQ(Get(0xB2CC), 9);
  EXPECT_EQ(Get(0xB18E), 0x81);
  EXPECT_EQ(Get(0xB18F), 0);  // $AE92 is not 2
  EXPECT_EQ(Get(0xB190), 0x40);
  EXPECT_EQ(Get(0xAE93), 1);  // the type less 1
  EXPECT_EQ(Get(0xAEE7), 0x11);
  EXPECT_EQ(Get(0xAEEB), 2);
  EXPECT_EQ(Get(0xAE4E), 0x81);
  // The tech's 0x60 moves down one bit to 0x30 and joins the record's 0x04.
  EXPECT_EQ(Get(0xAE4D), 0x34);
  Set(0xAE92, 2);
  // 0xAA shows that at $AE92 = 2 the header writes the tech to $B18F and leaves $AE93 alone.
  Set(0xAE93, 0xAA);
  QvBattleAttackHeader(ctx.get(), 1);
  EXPECT_EQ(Get(0xB18F), 7);
  EXPECT_EQ(Get(0xAE93), 0xAA);
}

TEST_F(Attack, EnemyHeaderByClassAndAttackId) {
  QvTestEnemyAttackPut(rom, 1, 6, {.flags = 0x40, .record = 4, .extra = 2});
  QvTestEnemyEffectPut(rom, 1, 4, {.type = 3, .flags = 0x04, .power = 30});
  QvTestEnemyAttackPut(rom, 2, 9, {.flags = 0x00, .record = 0xFF});
  Install();
  Set(0xAEE3, 1);
  Set(0xAEE4, 1);
  // Class 1 with $AEE4 at 1 takes the attack id from the enemy's own record; class 2 further down
  // takes $AEE4 itself.
  SetRec(8, 0x1B, 6);
  Set(0xAE4E, 0x55);
  EXPECT_EQ(QvBattleAttackHeader(ctx.get(), 8), 0);
  EXPECT_EQ(Get(0xB18C), 6);
  EXPECT_EQ(Get16(0xB2C3), 66);
  EXPECT_EQ(Get(0xB2C8), 4);
  EXPECT_EQ(Get(0xAEEB), 3);
  EXPECT_EQ(Get(0xAEEF), 30);
  EXPECT_EQ(Get(0xB2CC), 2);
  EXPECT_EQ(Get(0xAE4D), 0x24);  // never misses with byte 0 bit 6
  EXPECT_EQ(Get(0xB2CA), 0x40);
  EXPECT_EQ(Get(0xAE4E), 0);

  Set(0xAEE4, 2);  // class 1 with $AEE4 not 1: attack 0
  QvBattleAttackHeader(ctx.get(), 8);
  EXPECT_EQ(Get(0xB18C), 0);

  Set(0xAEE3, 2);
  Set(0xAEE4, 9);
  // An effect record of 0xFF means none, so a type left by the previous attack stays in place.
  Set(0xAEEB, 0x77);
  QvBattleAttackHeader(ctx.get(), 8);
  EXPECT_EQ(Get(0xB18C), 9);
  EXPECT_EQ(Get(0xB2C8), 0xFF);
  EXPECT_EQ(Get(0xAEEB), 0x77);  // no record: the header ends
}

TEST_F(Attack, HeaderLoadsNothingWithoutAnImage) {
  Set(0xB18C, 0x99);
  Set16(0xAE7B, 9);
  EXPECT_EQ(QvBattleAttackHeader(ctx.get(), 0), 0);
  EXPECT_EQ(QvBattleAttackHeader(ctx.get(), 5), 0);
  // Even the running total is left at 9: the check for an image comes before the clearing.
  EXPECT_EQ(Get(0xB18C), 0x99);
  EXPECT_EQ(Get16(0xAE7B), 9);
}

TEST_F(Attack, TheStatusGateFiresByTheHeaderOrTheSwitch) {
  // Bit 2 of $AE4D opens the gate. The switch opens it without that bit and is reported as forced.
  struct Case {
    const char* env;
    uint8_t ae4d;
    const char* line;
  } cases[] = {
      {nullptr, 0x24, "status-gate AE4D=24 fire=1 acc=33 mask=08 src=header timed-unported=0\n"},
      {nullptr, 0x20, "status-gate AE4D=20 fire=0 acc=33 mask=08 src=header timed-unported=0\n"},
      {"40", 0x20, "status-gate AE4D=20 fire=1 acc=33 mask=08 src=forced timed-unported=0\n"},
  };
  QvTestEnv trace("QV_BATTLE_TRACE", "1");
  for (const Case& k : cases) {
    QvTestEnv test("QV_BATTLE_STATUSTEST", k.env);
    QvBattleTraceTestReset();
    QvBattleFormulaTestReset();
    Set(0xAE4D, k.ae4d);
    Set(0xAEE7, 0x33);
    Set(0xAEE8, 0x08);
    testing::internal::CaptureStderr();
    QvBattleAttackFormula(ctx.get(), 0, 4);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(k.line), std::string::npos) << err;
  }
  QvBattleTraceTestReset();
}

// Each trace line, printed once at its moment.
TEST_F(Attack, EachTraceLineOnce) {
  QvTestEnemyAttackPut(rom, 1, 0, {.record = 1, .second = 0x21});
  QvTestEnemyEffectPut(rom, 1, 1, {.type = 4, .flags = 0x20, .power = 9});
  QvTestExtraEffectPut(rom, 0x30, 25, 0, 0);
  Install();
  QvTestEnv trace("QV_BATTLE_TRACE", "1");
  QvBattleTraceTestReset();
  ctx->frame = 12;
  // The rows run in order on one work RAM image, and some lean on it: the third prints act=05 from
  // the $B18C that the second wrote.
  struct Case {
    const char* line;
    std::function<void()> run;
  } cases[] = {
      {"battle-effect2 f12 atk=4 class1 act=00 second id 21 NOT RUN\n",
       [&] {
         Set(0xAEE3, 1);
         // $AEE4 is still 0 here, so class 1 takes attack 0, the one whose second id is 0x21.
         QvBattleAttackHeader(ctx.get(), 4);
       }},
      {"battle-formula f12 atk=4 class2 act=05 type=1 NOT PORTED -> 1\n",
       [&] {
         Set(0xAEE3, 2);
         Set(0xAEEB, 1);
         Set(0xB18C, 5);
         QvBattleAttackFormula(ctx.get(), 4, 1);
       }},
      {"battle-formula f12 atk=4 class1 act=05 type=1 NOT PORTED -> the type-4 sum\n",
       [&] {
         Set(0xAEE3, 1);
         Set(0xAEEB, 1);
         Set(0xAE4D, 0x20);
         QvBattleAttackFormula(ctx.get(), 4, 1);
       }},
      {"atkform f12 seat=0 cid=00 rec=00 type=0 pow=0 pw=20 hit=0 wep=10 base=0\n",
       [&] {
         SetRec(0, 0x43, 10);
         SetRec(0, 0x36, 20);
         Set(0xAE4D, 0x20);
         QvBattleAttackFormula(ctx.get(), 0, 4);
       }},
      {"hitroll f12 atk=0 tgt=4 AE4D=00 hoff=3A eoff=3B hit=50 ev=100 pct=50 roll=0 -> HIT\n",
       [&] {
         Set(0xAE4D, 0);
         Set(0xAEE9, 0x3A);
         Set(0xAEEA, 0x3B);
         SetRec(0, 0x3A, 50);
         SetRec(4, 0x3B, 100);
         SetRec(4, 0x12, 1);
         QvBattleHitRoll(ctx.get(), 0, 4);
       }},
      {"battle-e575 f12 atk=1 +21|26=08 +1E=00: a divide on a leftover $2E, taken as 0\n",
       [&] {
         SetRec(1, 0x21, 0x08);
         QvBattleAtkStatus(ctx.get(), 1, 100);
       }},
      {"battle-status-wake f12 tgt4 +0x1E 06->00 (dmg",
       [&] {
         Set(0xAE4D, 0x20);
         SetRec(4, 0x1E, 0x06);
         QvBattleAttackFormula(ctx.get(), 0, 4);
         // Set again because the first attack has already ended both statuses; without this the
         // second would have nothing to report and would prove nothing.
         SetRec(4, 0x1E, 0x06);
         QvBattleAttackFormula(ctx.get(), 0, 4);  // once a process
       }},
      {"battle-b1f8 f12 atk=4 B1F8=0102 (taken as the start-up left it)\n",
       [&] {
         Set(0xAEE3, 1);
         Set(0xAEEB, 0);
         Set(0xB2C8, 0);
         Set(0xAE4D, 0x20);
         Set16(0xB1F8, 0x0102);
         QvBattleAttackFormula(ctx.get(), 4, 1);
         QvBattleAttackFormula(ctx.get(), 4, 1);  // once a process
       }},
      {"status-gate AE4D=20 fire=0 acc=00 mask=00 src=header timed-unported=0\n",
       [&] {
         Set(0xAE4D, 0x20);
         QvBattleAttackFormula(ctx.get(), 0, 4);
       }},
      {"atkdmg f12 seat=0 type=0 base=0 bonus=0 def=0 crit=0 dmg=1\n",
       [&] {
         Set(0xAE4D, 0x20);
         QvBattleAttackFormula(ctx.get(), 0, 4);
       }},
      {"techfx UNPORTED extra-effect b2cc=30 routine=25 (C1/FA61) -- damage left as computed\n",
       [&] { EXPECT_EQ(QvBattleExtraFx(ctx.get(), 0x30, 0, 4, 77), 77); }},
  };
  for (const Case& k : cases) {
    testing::internal::CaptureStderr();
    k.run();
    const std::string err = testing::internal::GetCapturedStderr();
    size_t n = 0;
    for (size_t at = err.find(k.line); at != std::string::npos; at = err.find(k.line, at + 1)) n++;
    EXPECT_EQ(n, 1u) << k.line << "\n--- got:\n" << err;
  }
  QvBattleTraceTestReset();
}

TEST_F(Attack, NoTraceWithoutTheSwitch) {
  QvTestEnv trace("QV_BATTLE_TRACE", nullptr);
  QvBattleTraceTestReset();
  Install();
  testing::internal::CaptureStderr();
  QvBattleAttackFormula(ctx.get(), 0, 4);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  QvBattleTraceTestReset();
}

}  // namespace

namespace {

// With no enemy left, a seat's attack does nothing and returns 0.
TEST_F(Attack, ASeatsAttackWithNoEnemyLeftDoesNothing) {
  Install();
  // Overrides the zero turn bytes of the setup, which would count as eight enemies.
  for (uint32_t c = 3; c <= 10; c++) Set(0xAEFF + c, 0xFF);  // no enemy present
  SetRec(0, 0x43, 10);
  Set(0xAE4D, 0x20);
  int32_t target = 5;
  EXPECT_EQ(QvBattleAttackRun(ctx.get(), 0, &target), 0);
  EXPECT_EQ(DmgKind(5), 0);
}

// A seat's attack on an enemy that is gone goes to the enemy the
// retargeting leaves in $AECC.
TEST_F(Attack, ASeatsAttackOnAGoneEnemyTakesTheRetargetedOne) {
  Install();
  // With combatant 7 alone present the retargeting has one possible answer, whatever is drawn.
  for (uint32_t c = 3; c <= 10; c++) Set(0xAEFF + c, c == 7 ? 0x10 : 0xFF);
  // Each alias names its own combatant; in the zeroed image they would all name 0.
  for (uint32_t c = 0; c < 11; c++) Set(0xAE6D + c, c);
  Set(0xAECC, 5);
  SetRec(0, 0x43, 10);
  Set(0xAE4D, 0x20);
  int32_t target = 5;
  QvBattleAttackRun(ctx.get(), 0, &target);
  EXPECT_EQ(target, 7);
  EXPECT_EQ(Get(0xAECC), 7);
}

}  // namespace
