/*
 * Runs the healing, status-curing and effect-kind routines on a rig's battle memory and checks the
 * bytes and totals they leave behind. The heal and cure calls name one combatant, while an effect
 * kind takes its targets from a list, with the count at 0xAD8D and the entries from 0xAD8E, and
 * its settings from the bytes at 0xAEE7 on. Heal totals and landed flags come back in the context
 * by list position, and a status result goes to 0xB200. Tests whose amounts or rolls depend on
 * random draws install a ROM with a constant random table first, so their outcome can be worked
 * out by hand.
 */
#include <gtest/gtest.h>

#include <vector>

#include "battle/battle_wram.h"
#include "battle/tech_effects.h"
#include "support/battle_frame_rig.h"
#include "support/battle_rom_fixture.h"
#include "support/tech_records_rom.h"

namespace {

// The rig writes single bytes, so a word is stored low byte first, the order Get16 reads it back
// in.
void Set16(QvBattleFrameRig& rig, uint32_t off, uint16_t v) {
  rig.Set(off, uint8_t(v));
  rig.Set(off + 1, uint8_t(v >> 8));
}
uint16_t Get16(const QvBattleFrameRig& rig, uint32_t off) { return uint16_t(rig.Get(off) | rig.Get(off + 1) << 8); }

// A random table of one byte everywhere: each draw scales that byte.
QvTestRom RomWithRand(uint8_t fill) {
  // With 256 equal entries the result does not depend on where in the table a draw lands or how
  // many draws came before it.
  QvTestRom rom = QvTestRomMake();
  std::vector<uint8_t> table(256, fill);
  QvTestBattleRomRandTable(rom, table);
  return rom;
}

struct HealCase {
  const char* what;
  // In bits, 0x80 asks for an HP heal and 0x40 for an MP heal; 0xC0 does both with the same
  // multiplier.
  int32_t target, power, multiplier, bits;
  // The maximums matter for multiplier 15. Other rows leave them at 0 and still heal, so a maximum
  // of 0 does not limit an ordinary heal.
  uint16_t maxHp, maxMp;
  int32_t hpLow, hpHigh;  // the HP healed lies in [hpLow, hpHigh]
  int32_t mp;             // the MP healed
};

// Only the TEST_P cases use this fixture, and they run as Amounts/Heal. The plain TEST(Heal, ...)
// cases form the separate suite Heal, which matters when filtering.
class Heal : public testing::TestWithParam<HealCase> {};

TEST_P(Heal, BooksTheAmountOfPowerAndMultiplier) {
  const HealCase& c = GetParam();
  // Both start outside the possible results, so the first heal replaces each of them.
  int32_t lowest = 1 << 30, highest = -1;
  // Every random table byte: the random part spans what it may.
  for (int32_t fill = 0; fill < 256; fill += 5) {
    const QvTestRom rom = RomWithRand(uint8_t(fill));
    QvTestBattleRomInstall install(rom);
    QvBattleFrameRig rig;
    const uint32_t rec = QvBattleCmbOffset(c.target);
    Set16(rig, rec + 0x05, c.maxHp);
    Set16(rig, rec + 0x09, c.maxMp);
    rig.Set(0xB2C7, 1);
    rig.Set(0xAD9B, 3);
    // Starting from values other than 0 shows that the call adds to running totals. HP healing is
    // subtracted, so 50 healed turns -7 into -57, while MP healing is added to 4.
    int32_t hp = -7, mp = 4;
    QvBattleHeal(rig.ctx.get(), c.target, c.power, c.multiplier, c.bits, &hp, &mp);
    const int32_t healed = -7 - hp;
    lowest = std::min(lowest, healed);
    highest = std::max(highest, healed);
    EXPECT_EQ(mp - 4, c.mp) << c.what;
    // The target is recorded and 0xAD9B is cleared even in the row whose power is 0 and which
    // heals nothing.
    EXPECT_EQ(rig.Get(0xB1FD), c.target);
    EXPECT_EQ(rig.Get(0xB2C7), 1) << "the MP part's effect index is put back";
    EXPECT_EQ(rig.Get(0xAD9B), 0);
  }
  // Both ends must be hit exactly. For 7 x 7 some fill has to give 49 and another 55, so a random
  // part that is too narrow fails as well as one that is too wide.
  EXPECT_EQ(lowest, c.hpLow) << c.what;
  EXPECT_EQ(highest, c.hpHigh) << c.what;
}

// Tests are named by index because the descriptions contain spaces and punctuation, which a gtest
// name may not hold. Adding a row in the middle therefore renames the later ones.
INSTANTIATE_TEST_SUITE_P(
    Amounts, Heal,
    testing::Values(HealCase{"7 x 7 leaves a remainder by 50: 49 plus 0-6", 4, 7, 7, 0x80, 0, 0, 49, 55, 0},
                    HealCase{"10 x 5 is round: exactly 50", 4, 10, 5, 0x80, 0, 0, 50, 50, 0},
                    HealCase{"multiplier 15 heals to the maximum", 5, 30, 15, 0x80, 1500, 0, 1500, 1500, 0},
                    HealCase{"a party seat's maximum is still capped at 999", 1, 30, 15, 0x80, 1500, 0, 999, 999, 0},
                    HealCase{"a party seat never books more than 999", 0, 200, 14, 0x80, 0, 0, 999, 999, 0},
                    HealCase{"an MP heal of 3 books 30 whatever the power", 2, 200, 3, 0x40, 0, 0, 0, 0, 30},
                    HealCase{"an MP heal of 15 gives the maximum MP", 2, 9, 15, 0x40, 0, 77, 0, 0, 77},
                    HealCase{"HP and MP together", 6, 10, 5, 0xC0, 0, 0, 50, 50, 50},
                    HealCase{"power 0 heals nothing", 3, 0, 9, 0x80, 0, 0, 0, 0, 0}),
    [](const testing::TestParamInfo<HealCase>& i) { return "case" + std::to_string(i.index); });

TEST(Heal, AnEnemyTakesMoreThan999) {
  const QvTestRom rom = RomWithRand(0);
  QvTestBattleRomInstall install(rom);
  QvBattleFrameRig rig;
  int32_t hp = 0;
  // 200 x 14 is 2800 before any random part, the same product that is cut to 999 for a party seat.
  // Only HP is asked for, so no MP total is passed.
  QvBattleHeal(rig.ctx.get(), 3, 200, 14, 0x80, &hp, nullptr);
  EXPECT_LE(hp, -2800);
  EXPECT_GE(hp, -2999);
}

TEST(Heal, ATargetOutsideTheCombatantsIsLeftAlone) {
  const QvTestRom rom = RomWithRand(0);
  QvTestBattleRomInstall install(rom);
  QvBattleFrameRig rig;
  int32_t hp = 0;
  // The 9 is a marker: if it survives, the call returned before recording its target.
  rig.Set(0xB1FD, 9);
  QvBattleHeal(rig.ctx.get(), 11, 10, 5, 0x80, &hp, nullptr);
  EXPECT_EQ(hp, 0);
  EXPECT_EQ(rig.Get(0xB1FD), 9);
}

TEST(StatusCure, KeepsTheLastingBitsAndClearsAPartySeatsTimers) {
  QvBattleFrameRig rig;
  const uint32_t rec = QvBattleCmbOffset(1);
  rig.Set(rec + 0x1D, 0xFF);
  rig.Set(rec + 0x1E, 0xFF);
  rig.Set(rec + 0x1F, 0xFF);
  // Each address starts a row of per-seat bytes, so + 1 picks the timer of seat 1.
  for (uint32_t t : {0xAFB6u, 0xB02Fu, 0xAFC1u, 0xAFCCu, 0xB00Eu}) rig.Set(t + 1, 9);
  rig.Set(0xAE51 + 1, 2);
  rig.Set(0xAE51 + 2, 2);
  QvBattleStatusCure(rig.ctx.get(), 1, 0x00);
  EXPECT_EQ(rig.Get(rec + 0x1D), 0xC0);
  EXPECT_EQ(rig.Get(rec + 0x1E), 0x00);
  EXPECT_EQ(rig.Get(rec + 0x1F), 0xC2);
  for (uint32_t t : {0xAFB6u, 0xB02Fu, 0xAFC1u, 0xAFCCu, 0xB00Eu}) EXPECT_EQ(rig.Get(t + 1), 0) << std::hex << t;
  EXPECT_EQ(rig.Get(0xAE51 + 1), 0);
  EXPECT_EQ(rig.Get(0xAE51 + 2), 2) << "only the cured seat";

  // The second cure works on what the first one left: 0xC0 without bit 7 is 0x40. The byte at
  // 0xAE51 + 1 was cleared from 2 above, but a 3 must survive.
  rig.Set(0xAE51 + 1, 3);
  QvBattleStatusCure(rig.ctx.get(), 1, 0x80);
  EXPECT_EQ(rig.Get(rec + 0x1D), 0x40) << "mask bit 7 clears bit 7 as well";
  EXPECT_EQ(rig.Get(0xAE51 + 1), 3) << "3 and up stays";
}

TEST(StatusCure, AnEnemyHasNoTimersToClear) {
  QvBattleFrameRig rig;
  rig.Set(0xAFB6 + 4, 9);  // seat 4 does not exist: a neighbouring variable
  QvBattleStatusCure(rig.ctx.get(), 4, 0);
  EXPECT_EQ(rig.Get(0xAFB6 + 4), 9);
}

// Heal kind over a list of two: each entry's total, its landed flag, and
// the list is used up last first.
TEST(EffectKind, HealsEachTargetOfTheListAndMarksItLanded) {
  const QvTestRom rom = RomWithRand(0);
  QvTestBattleRomInstall install(rom);
  QvBattleFrameRig rig;
  QvBattleContext* ctx = rig.ctx.get();
  rig.Set(0xAEE7, 5);     // multiplier
  rig.Set(0xAEE8, 0x80);  // HP
  rig.Set(0xAD8D, 2);
  rig.Set(0xAD8E, 1);
  rig.Set(0xAD8F, 2);
  EXPECT_EQ(QvBattleEffectKind(ctx, 0, 0, 10, "techfx tech", 9, 0, 4), 1);
  // Totals are indexed by list position, not by combatant: entries 1 and 2 land in slots 0 and 1.
  // Each is 10 x 5 = 50, negative because healing counts as negative damage.
  EXPECT_EQ(ctx->targetDamage[0], -50);
  EXPECT_EQ(ctx->targetDamage[1], -50);
  EXPECT_EQ(ctx->targetHit[0], 1);
  EXPECT_EQ(ctx->targetHit[1], 1);
  EXPECT_EQ(rig.Get(0xAD8D), 0);
  EXPECT_EQ(rig.Get(0xB1FD), 1) << "the first entry is taken last";
}

TEST(EffectKind, AnMpHealIsNotALandedHit) {
  const QvTestRom rom = RomWithRand(0);
  QvTestBattleRomInstall install(rom);
  QvBattleFrameRig rig;
  QvBattleContext* ctx = rig.ctx.get();
  rig.Set(0xAEE7, 5);
  rig.Set(0xAEE8, 0x40);
  rig.Set(0xAD8D, 1);
  rig.Set(0xAD8E, 2);
  // The return value says the kind was handled, not that anything landed, so it is 1 here too.
  EXPECT_EQ(QvBattleEffectKind(ctx, 0, 0, 10, "techfx tech", 9, 0, 4), 1);
  EXPECT_EQ(ctx->targetDamage[0], 0);
  EXPECT_EQ(ctx->targetHit[0], 0);
}

TEST(EffectKind, ACureWithBit6AlsoHeals) {
  const QvTestRom rom = RomWithRand(0);
  QvTestBattleRomInstall install(rom);
  QvBattleFrameRig rig;
  QvBattleContext* ctx = rig.ctx.get();
  // Bit 6 is not part of the multiplier: 0x45 heals by 5, giving the 50 expected below.
  rig.Set(0xAEE7, 0x45);  // cure, heal x 5
  rig.Set(0xAEE8, 0x80);
  rig.Set(0xAD8D, 1);
  rig.Set(0xAD8E, 0);
  rig.Set(QvBattleCmbOffset(0) + 0x1E, 0x06);
  EXPECT_EQ(QvBattleEffectKind(ctx, 1, 0, 10, "techfx tech", 9, 0, 4), 1);
  EXPECT_EQ(rig.Get(QvBattleCmbOffset(0) + 0x1E), 0);
  EXPECT_EQ(ctx->targetDamage[0], -50);
}

TEST(EffectKind, KindsOutsideTheSharedOnesAreLeftToTheCaller) {
  QvBattleFrameRig rig;
  rig.Set(0xAD8D, 1);
  for (int32_t kind : {3, 4, 8, 9, 0xFF}) {
    // A return of 0 tells the caller to handle the kind itself, so the list count must still be
    // there for it.
    EXPECT_EQ(QvBattleEffectKind(rig.ctx.get(), kind, 0, 10, "enemyfx act", 1, 0, 2), 0) << kind;
    EXPECT_EQ(rig.Get(0xAD8D), 1) << "the list is untouched";
  }
}

// The status kind: the caster's power over the record's divisor lifts the
// base accuracy; a roll above it resists and the list position books a miss.
struct StatusCase {
  int32_t power, divisor, base;
  uint8_t randFill;
  // A roll equal to the accuracy lands, as the row with roll 0 against accuracy 0 shows.
  int32_t resisted;
};

class StatusKind : public testing::TestWithParam<StatusCase> {};

TEST_P(StatusKind, ResistsWhenTheRollIsAboveTheAccuracy) {
  const StatusCase& c = GetParam();
  const QvTestRom rom = RomWithRand(c.randFill);
  QvTestBattleRomInstall install(rom);
  QvBattleFrameRig rig;
  rig.Set(0xAEE7, 1);
  rig.Set(0xAEE8, 0x04);
  rig.Set(0xAEEB, uint8_t(c.base));
  rig.Set(0xAEEC, uint8_t(c.divisor));
  rig.Set(0xAD8D, 1);
  rig.Set(0xAD8E, 5);
  // The filler differs from both outcomes, so a landed effect has to write its 0x00 and cannot
  // pass by leaving the byte alone.
  rig.Set(0xB200, 0x55);
  EXPECT_EQ(QvBattleEffectKind(rig.ctx.get(), 2, 0, c.power, "techfx tech", 9, 0, 4), 1);
  EXPECT_EQ(rig.Get(0xB200), c.resisted ? 0x80 : 0x00);
}

// With a table byte of 0 every roll is 0 and nothing resists; with 0xFF
// the roll of rand(99) is 99 - 0xFF % 100 ... a high roll.
INSTANTIATE_TEST_SUITE_P(Rolls, StatusKind,
                         testing::Values(StatusCase{0, 0, 0, 0x00, 0},    // roll 0, accuracy 0: lands
                                         StatusCase{0, 4, 0, 0xC7, 1},    // a high roll beats accuracy 0
                                         StatusCase{200, 2, 0, 0xC7, 0},  // power 200 / 2 lifts it to 100
                                         StatusCase{200, 0, 0, 0xC7, 1},  // a 0 divisor adds nothing
                                         StatusCase{0, 1, 100, 0xC7, 0}));

TEST(StatusKind, AnEffectThatNeverMissesSkipsTheRoll) {
  const QvTestRom rom = RomWithRand(0xC7);
  QvTestBattleRomInstall install(rom);
  QvBattleFrameRig rig;
  rig.Set(0xAE4D, 0x20);
  rig.Set(0xAD8D, 1);
  rig.Set(0xAD8E, 5);
  // A marker in the byte a random draw would change; finding it intact proves the roll was skipped
  // rather than won.
  rig.Set(0x26, 0x11);
  QvBattleEffectKind(rig.ctx.get(), 2, 0, 0, "techfx tech", 9, 0, 4);
  EXPECT_EQ(rig.Get(0xB200), 0x00);
  EXPECT_EQ(rig.Get(0x26), 0x11) << "no draw";
}

TEST(EffectKind, KindSevenStagesTheCastersOwnHp) {
  const QvTestRom rom = RomWithRand(0);
  QvTestBattleRomInstall install(rom);
  QvBattleFrameRig rig;
  rig.Set(0xAEE7, 5);
  rig.Set(0xAEE8, 0x80);
  rig.Set(0xAD8D, 1);
  rig.Set(0xAD8E, 1);
  Set16(rig, 0xB1F4, 128 * 2);  // the attacker offset as the formula sets it
  // 321 is 0x0141, so both bytes of the HP word must be copied for the check at 0xAD89 to hold.
  // The caster is seat 2 and the healed target is seat 1, which keeps the two records apart.
  Set16(rig, QvBattleCmbOffset(2) + 3, 321);
  rig.Set(0xB18B, 2);
  EXPECT_EQ(QvBattleEffectKind(rig.ctx.get(), 7, 2, 10, "techfx tech", 9, 0, 4), 1);
  EXPECT_EQ(rig.ctx->targetDamage[0], -50);
  EXPECT_EQ(Get16(rig, 0xAD89), 321);
  EXPECT_EQ(rig.Get(0xB202), 0);
}

}  // namespace
