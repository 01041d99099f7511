/*
 * Checks how an extra effect's ROM entry, a routine number with two parameters d and e, changes a
 * damage amount and the battle RAM around it. A test prepares combatant records in WRAM, then Run
 * writes one entry into a synthetic ROM image, installs that image and calls QvBattleExtraFx. The
 * returned amount is one result, and the flags, masks and scratch bytes left in WRAM are the
 * other. WRAM and context last for a whole test, so later calls see what earlier ones wrote, and
 * the tests reset by hand the bytes a later check depends on.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "battle/attack_formula.h"
#include "battle/battle_wram.h"
#include "battle/context_none.h"
#include "field/wram.h"
#include "support/attack_records_rom.h"
#include "support/battle_rom_fixture.h"
#include "support/synthetic_rom.h"
#include "support/temp_files.h"

namespace {

constexpr int32_t kId = 0x21;  // the extra effect under test
constexpr int32_t kAttacker = 1, kTarget = 5;

struct ExtraFx : ::testing::Test {
  std::unique_ptr<QvWram> w{new QvWram{}};
  std::unique_ptr<QvBattleContext> ctx{new QvBattleContext{}};
  QvTestNotes notes;
  QvTestRom rom = QvTestRomMake();
  void SetUp() override {
    ctx->wram = w.get();
    QvBattleNoneValues(ctx.get());
    // All combatants start with 500 HP, so the HP-based cases have fixed answers: 50 percent is
    // 250, and leaving 1 HP takes 499.
    for (int32_t c = 0; c <= 10; c++) Set16(QvBattleCmbOffset(c) + 0x03, 500);
    Set(0xB18B, kAttacker);
    // These two words hold the record offsets of attacker and target. They must agree with the
    // seat numbers used here, because effects can reach a record through the offset; the felling
    // test swaps the first one for a bad value.
    QvBattleOffsetSet(w.get(), kAttacker, 0xB1F4);
    QvBattleOffsetSet(w.get(), kTarget, 0xB1F6);
  }
  // The entry (routine, d, e) as effect kId, the random tables all raw.
  int32_t Run(uint8_t routine, uint8_t d, uint8_t e, int32_t amount, uint8_t raw = 0, int32_t argBits = 0,
              int32_t target = kTarget) {
    QvTestExtraEffectPut(rom, kId, routine, d, e);
    // With all 256 entries equal, a draw gives the same raw value wherever the generator's cursor
    // stands.
    std::vector<uint8_t> table(256, raw);
    QvTestBattleRomRandTable(rom, table);
    // The image must stay in scope until the call returns, since the effect reads its entry from
    // it.
    QvTestBattleRomInstall image(rom);
    return QvBattleExtraFx(ctx.get(), kId, argBits, target, amount);
  }
  uint8_t Get(uint32_t off) const { return QvBattleRd8(w.get(), off); }
  uint16_t Get16(uint32_t off) const { return QvBattleRd16(w.get(), off); }
  void Set(uint32_t off, uint8_t v) { QvBattleWr8(w.get(), off, v); }
  void Set16(uint32_t off, uint16_t v) { QvBattleWr16(w.get(), off, v); }
  uint8_t Rec(int32_t c, uint32_t b) const { return Get(QvBattleCmbOffset(c) + b); }
  void SetRec(int32_t c, uint32_t b, uint8_t v) { Set(QvBattleCmbOffset(c) + b, v); }
};

// Runs one row per routine or branch from a fresh state and compares only the returned amount.
TEST_F(ExtraFx, AmountByRoutine) {
  // The products are cut to 16 bits before dividing: 30000 * 3 = 90000 becomes 24464, and over 2
  // that is 12232. A zero divisor has no common result: routine 2 leaves the amount alone, routine
  // 16 returns 0.
  struct Case {
    const char* what;
    uint8_t routine, d, e;
    // For the element routines the top four bits of argBits pick target bytes 0x3F to 0x42, bit 7
    // first. The byte works as a divisor in quarters: 2 gives 100 * 4 / 2 = 200, 8 gives 50 and 0
    // means immune. With 0x41, bit 6 takes 2 from 1, which wraps to 255, and 400 / 255 is 1.
    int32_t argBits, amount;
    std::function<void(ExtraFx&)> setup;
    int32_t out;
  } cases[] = {
      {"none", 1, 9, 9, 0, 100, nullptr, 100},
      {"times d over e", 2, 3, 2, 0, 100, nullptr, 150},
      {"times d wraps to 16 bits first", 2, 3, 2, 0, 30000, nullptr, 12232},
      {"over e = 0: unchanged", 2, 3, 0, 0, 100, nullptr, 100},
      {"weakness", 3, 0x04, 3, 0, 100, [](ExtraFx& f) { f.SetRec(kTarget, 0x1A, 0x0C); }, 150},
      {"no weakness", 3, 0x10, 3, 0, 100, [](ExtraFx& f) { f.SetRec(kTarget, 0x1A, 0x0C); }, 100},
      {"a share for each empty seat", 4, 0, 0, 0, 100, [](ExtraFx& f) { f.Set(0xAEFF + 1, 0xFF); }, 200},
      {"element: two quarters", 10, 0, 0, 0x40, 100, [](ExtraFx& f) { f.SetRec(kTarget, 0x40, 0x02); }, 200},
      {"element: eight quarters", 10, 0, 0, 0x80, 100, [](ExtraFx& f) { f.SetRec(kTarget, 0x3F, 0x08); }, 50},
      {"element: immune", 10, 0, 0, 0x20, 100, nullptr, 0},
      {"element: bit 6 takes two off, wrapping", 10, 0, 0, 0x10, 100,
       [](ExtraFx& f) { f.SetRec(kTarget, 0x42, 0x41); }, 1},
      {"element: none named", 10, 0, 0, 0x0F, 100, nullptr, 100},
      {"scale, then element", 11, 2, 1, 0x80, 100, [](ExtraFx& f) { f.SetRec(kTarget, 0x3F, 0x04); }, 200},
      {"critical x2 once critical", 19, 0, 0, 0, 100, [](ExtraFx& f) { f.Set(0xAE9B, 0x80); }, 200},
      {"9999 once critical", 19, 0, 1, 0, 100, [](ExtraFx& f) { f.Set(0xAE9B, 0x80); }, 9999},
      {"nothing without a critical", 19, 0, 1, 0, 100, nullptr, 100},
      {"half the HP", 14, 50, 0, 0, 100, nullptr, 250},
      {"half the HP: shielded", 14, 50, 0, 0, 100, [](ExtraFx& f) { f.SetRec(kTarget, 0x19, 0x80); }, 100},
      {"leaves 1 HP", 9, 10, 0, 0, 100, nullptr, 499},
      {"by the attacker's last HP digit", 16, 0, 2, 0, 100,
       [](ExtraFx& f) { f.Set16(QvBattleCmbOffset(kAttacker) + 0x03, 123); }, 150},
      {"by the last digit over 0: 0", 16, 0, 0, 0, 100,
       [](ExtraFx& f) { f.Set16(QvBattleCmbOffset(kAttacker) + 0x03, 123); }, 0},
      {"unported", 20, 0, 0, 0, 100, nullptr, 100},
      {"routine 13 with d bit 7", 13, 0x80, 0, 0, 100, nullptr, 100},
  };
  for (const Case& k : cases) {
    // SetUp runs again for each row because a setup function may have changed the attacker's HP,
    // which would leak into the next row.
    SetUp();
    // Clears target bytes 0x19 to 0x42, the span holding the shield, weakness and element bytes
    // that the rows set.
    QvBattleFill(w.get(), QvBattleCmbOffset(kTarget) + 0x19, 0x2A, 0);
    Set(0xAEFF + 1, 0);
    Set(0xAE9B, 0);
    if (k.setup) k.setup(*this);
    EXPECT_EQ(Run(k.routine, k.d, k.e, k.amount, 0, k.argBits), k.out) << k.what;
  }
}

TEST_F(ExtraFx, CriticalFromTheSecondGenerator) {
  // The attacker's byte 0x45 is the critical chance, and the comparison includes equality: a raw
  // 40 against 40 is critical and triples 100 to 300, while 41 is not.
  SetRec(kAttacker, 0x45, 40);
  Set(0x26, 0);
  EXPECT_EQ(Run(0, 0, 3, 100, 40), 300);
  EXPECT_EQ(ctx->criticalHit, 1);
  EXPECT_EQ(Get(0xAE9B), 0x80);
  EXPECT_EQ(Get(0x1C), 40);
  EXPECT_EQ(Get(0xB3E6), 1);
  EXPECT_EQ(Get(0x26), 0);  // the main generator is not drawn
  // The flag is cleared by hand so that a 1 left from the first run can't hide a wrong second
  // result.
  ctx->criticalHit = 0;
  EXPECT_EQ(Run(0, 0, 3, 100, 41), 100);
  EXPECT_EQ(ctx->criticalHit, 0);
}

TEST_F(ExtraFx, StatusBytesAndAbsorb) {
  // Bit 7 marks absorption and the low bits still scale: 4 quarters leave the amount at 100.
  SetRec(kTarget, 0x40, 0x84);
  EXPECT_EQ(Run(10, 0, 0, 100, 0, 0x40), 100);
  EXPECT_EQ(Get(0xB1FC), 0x40);  // absorbed: the hit heals

  // Starts from zero because the next check compares the whole byte, and the absorb bit would
  // still be in it.
  Set(0xB1FC, 0);
  Run(9, 10, 0, 100);
  EXPECT_EQ(Get(0xB1FC), 0x01);  // no guard on what is left

  // Starting from all ones makes the result show exactly which status bits routine 13 keeps.
  SetRec(kTarget, 0x1D, 0xFF);
  SetRec(kTarget, 0x1E, 0xFF);
  SetRec(kTarget, 0x1F, 0xFF);
  Run(13, 0x40, 0, 100);
  EXPECT_EQ(Rec(kTarget, 0x1D), 0xC0);
  EXPECT_EQ(Rec(kTarget, 0x1E), 0x00);
  EXPECT_EQ(Rec(kTarget, 0x1F), 0xC2);

  SetRec(kTarget, 0x30, 0x0F);
  // Here d is the record byte and e the bits to clear: 0x0F without 0x03 is 0x0C.
  Run(15, 0x30, 0x03, 100);
  EXPECT_EQ(Rec(kTarget, 0x30), 0x0C);

  // This roll must be strictly below d: 5 passes against 6 and fails against 5, unlike the
  // critical roll.
  Run(12, 6, 0, 100, 5);
  EXPECT_EQ(Get(0x1A), 1);
  Run(12, 5, 0, 100, 5);
  EXPECT_EQ(Get(0x1A), 0);
}

// Parameter e picks the victim: 1 fells the target and 0 the attacker.
TEST_F(ExtraFx, FelledOutrightTargetOrAttacker) {
  Run(17, 0, 1, 100);
  EXPECT_EQ(Get16(QvBattleCmbOffset(kTarget) + 0x03), 0);
  EXPECT_EQ(Get(0xAEB0 + kTarget), 1);
  EXPECT_EQ(Get(0xAEB2), 1);
  EXPECT_EQ(Get16(QvBattleCmbOffset(kAttacker) + 0x03), 500);
  Run(17, 0, 0, 100);
  EXPECT_EQ(Get16(QvBattleCmbOffset(kAttacker) + 0x03), 0);
  Set16(0xB1F4, 0xB000);  // a record offset off the bank: nothing
  // 0x5E30 + 0xB000 is 0x10E30, past the first 64 KB but still inside WRAM, so a missing range
  // check would overwrite this marker.
  Set16(0x5E30 + 0xB000, 0x1234);
  Run(17, 0, 0, 100);
  EXPECT_EQ(Get16(0x5E30 + 0xB000), 0x1234);
}

TEST_F(ExtraFx, AnEscapingTargetLeavesTheMasks) {
  SetRec(kTarget, 0x19, 0x80);
  // Masks count seats from the top bit, so target 5 is 0x0400. The waiting mask 0x0300 holds seats
  // 6 and 7: seat 6 becomes current, seat 7 keeps waiting, and 0xAE58 gathers all three as 0x0700.
  Set16(0xAE95, 0x8000u >> kTarget);
  Set16(0xAE99, 0x0300);
  EXPECT_EQ(Run(18, 99, 0, 100), 0);
  EXPECT_EQ(Get16(0xAE58), 0x0700);
  EXPECT_EQ(Get16(0xAE95), 0x0200);  // the next target moves up
  EXPECT_EQ(Get16(0xAE99), 0x0100);
  EXPECT_EQ(Get16(0x2C), 0xFBFF);
  EXPECT_EQ(Get16(QvBattleCmbOffset(kTarget) + 0x03), 500);

  // The first run moved the masks on, so the target is made current again, this time with nobody
  // waiting.
  Set16(0xAE95, 0x8000u >> kTarget);
  Set16(0xAE99, 0);
  Set(0xAE94, 0);
  Run(18, 99, 0, 100);
  EXPECT_EQ(Get(0xAE94), 0x40);  // nobody left: the "miss" message

  // Without the shield bit the same routine fells the target instead, and the masks stay as they
  // were.
  SetRec(kTarget, 0x19, 0);
  Set16(0xAE95, 0x8000u >> kTarget);
  EXPECT_EQ(Run(18, 99, 0, 100, 0), 100);  // the roll holds: felled
  EXPECT_EQ(Get16(QvBattleCmbOffset(kTarget) + 0x03), 0);
  EXPECT_EQ(Get16(0xAE95), 0x8000u >> kTarget);
}

// The last digit r of the seconds picks the scale. For r 0 it is a/8 - a/1024 - a/128 - a/64, so
// 1024 gives 103; for r 7, 0x8010 gives 0x20, the low 16 bits of its double.
TEST_F(ExtraFx, PlayTimeSecondsChooseTheScale) {
  struct Case {
    uint8_t seconds;
    int32_t amount, out;
  } cases[] = {
      {10, 1024, 1024 / 8 - 1 - 8 - 16},  // r 0
      {11, 100, 50},    {12, 100, 50},    {13, 100, 100},   {14, 100, 100},
      {15, 100, 100 + 0x0222 / 2},        {17, 0x8010, 0x20},  {19, 100, 300},
  };
  for (const Case& k : cases) {
    // Zero frames keep the one-frame advance from carrying into the seconds that choose the scale.
    Set(0x0400, 0);
    Set(0x0401, k.seconds);
    Set16(0x0000, 0x0222);
    EXPECT_EQ(Run(5, 0, 0, k.amount), k.out) << int(k.seconds);
    EXPECT_EQ(Get(0x0400), 1);  // the clock advanced one frame
  }
  Set(0x0401, 20);
  EXPECT_EQ(Run(5, 0, 0, 2048), 256 - 2 - 16 - 32);
  EXPECT_EQ(Get(0x08), 2);  // r 0 leaves a / 1024 and the amount in the scratch
  EXPECT_EQ(Get(0x09), 0);
  EXPECT_EQ(Get16(0x30), 256 - 2 - 16 - 32);
}

TEST_F(ExtraFx, StatusDrawsAreOneDrawEach) {
  for (uint8_t routine : {6, 7, 8}) {
    Set(0x26, 0);
    Run(routine, 99, 0x04, 100, 100);
    EXPECT_EQ(Get(0x26), 1) << int(routine);
  }
  Set(0x26, 0);
  // Combatants run from 0 to 10, so 11 is one past the last.
  Run(6, 0, 0, 100, 0, 0, 11);  // no target: no draw
  EXPECT_EQ(Get(0x26), 0);
}

TEST_F(ExtraFx, NothingWithoutAnEntry) {
  EXPECT_EQ(QvBattleExtraFx(ctx.get(), kId, 0, kTarget, 100), 100);  // no image
  // This entry doubles the amount, so an unchanged 100 below means the entry was not used.
  QvTestExtraEffectPut(rom, kId, 2, 2, 1);
  {
    QvTestBattleRomInstall image(rom);
    EXPECT_EQ(QvBattleExtraFx(ctx.get(), 0, 0, kTarget, 100), 100);  // id 0: none
    EXPECT_EQ(QvBattleExtraFx(ctx.get(), kId, 0, kTarget, 100), 200);
  }
  // An entry is three bytes; the image ends after the routine and d, so only e is out of reach.
  QvTestBattleRomInstall cut(rom, kQvTestExtraEffects + 3 * kId + 2);
  EXPECT_EQ(QvBattleExtraFx(ctx.get(), kId, 0, kTarget, 100), 100);  // the entry runs off the image
}

}  // namespace
