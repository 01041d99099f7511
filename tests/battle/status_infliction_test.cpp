/*
 * Checks how a status lands, how a drain is computed and booked, and how charm takes an enemy's
 * items. A flat random table fixes every roll, so hits, misses and amounts can be worked out by
 * hand. The roll compares accuracy with a draw and hands over to the status set, which picks the
 * status byte by category, checks immunity and starts a timer. A drain books its amount for
 * attacker and target alike, both as an entry at 0xAD9C and as a pending amount at 0xB328. Charm
 * remembers what it took from each enemy, so the order of the calls matters.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "battle/battle_trace.h"
#include "battle/battle_wram.h"
#include "battle/death_effects.h"
#include "support/battle_frame_rig.h"
#include "support/battle_rom_fixture.h"
#include "support/death_fixtures.h"
#include "support/temp_files.h"

namespace {

uint32_t Rec(int32_t c) { return QvBattleCmbOffset(c); }

// A ROM whose random table gives the same roll every time.
QvTestRom RollsOf(uint8_t roll) {
  QvTestRom rom = QvTestRomMake();
  std::array<uint8_t, 256> t{};
  // With one value in all 256 places the result does not depend on where in the table a draw
  // starts or on how many draws came before.
  t.fill(roll);
  QvTestBattleRomRandTable(rom, t);
  return rom;
}

struct Rig {
  QvBattleFrameRig rig{3, 2};
  QvBattleContext* ctx = rig.ctx.get();
  QvWram* w = rig.w;
  // The reset takes no context, so what it clears lives outside the Rig and would otherwise carry
  // over from an earlier test.
  Rig() { QvBattleCharmTestReset(); }
  uint8_t Get(uint32_t off) const { return QvBattleRd8(w, off); }
  uint16_t Get16(uint32_t off) const { return QvBattleRd16(w, off); }
  void Set(uint32_t off, uint32_t v) { QvBattleWr8(w, off, v); }
  void Set16(uint32_t off, uint32_t v) { QvBattleWr16(w, off, v); }
};

// ---- status set ----

TEST(StatusSet, ACategoryOneStatusStartsItsTimerAndClearsTheExcludedBit) {
  Rig r;
  const int32_t c = 4;
  // Each timed status has three places per combatant: the start value here at 0xB0D4, the running
  // timer at 0xAF27 and the active mark at 0xAFB6.
  r.Set(0xB0D4 + c, 30);
  r.Set(Rec(c) + 0x1E, 0x20);
  EXPECT_EQ(QvBattleStatusSet(r.ctx, c, 1, 0x80), 0);
  // Bit 5 was there without the equipment bit: +0x20 loses bit 7 and bit 5 stays.
  r.Set(Rec(c) + 0x20, 0x80);
  EXPECT_EQ(QvBattleStatusSet(r.ctx, c, 1, 0x80), 0);
  EXPECT_EQ(r.Get(Rec(c) + 0x1E), 0xA0);
  EXPECT_EQ(r.Get(Rec(c) + 0x20), 0x00);
  EXPECT_EQ(r.Get(0xAF27 + c), 30);
  EXPECT_EQ(r.Get(0xAFB6 + c), 1);
  // With the equipment bit, +0x1E loses bit 5 instead.
  r.Set(Rec(c) + 0x20, 0x80);
  r.Set(Rec(c) + 0x25, 0x80);
  // A category 0 status is set here, which shows that the exclusion between +0x1E bit 5 and +0x20
  // bit 7 is settled whatever category was asked for.
  EXPECT_EQ(QvBattleStatusSet(r.ctx, c, 0, 0x01), 0);
  EXPECT_EQ(r.Get(Rec(c) + 0x1D), 0x01);
  EXPECT_EQ(r.Get(Rec(c) + 0x1E), 0x80);
  EXPECT_EQ(r.Get(Rec(c) + 0x20), 0x80);
}

TEST(StatusSet, OnlyTheFirstTimedBitOfTheMaskStartsAndTheSecondAddsTheRecordByte) {
  Rig r;
  const int32_t c = 1;
  // The timer for 0x40 is 200 + 100 = 300, kept in a byte as 300 - 256 = 44.
  r.Set(0xB0DF + c, 200);
  r.Set(Rec(c) + 0x37, 100);  // the byte sum wraps
  r.Set(0xB0EA + c, 9);
  // 0x60 asks for two timed statuses, 0x40 and 0x20, but only the one that comes first in the
  // table gets its timer.
  EXPECT_EQ(QvBattleStatusSet(r.ctx, c, 1, 0x60), 0);
  EXPECT_EQ(r.Get(0xAF32 + c), 44);
  EXPECT_EQ(r.Get(0xAFC1 + c), 1);
  EXPECT_EQ(r.Get(0xAFCC + c), 0);  // 0x20 comes later in the table
  EXPECT_EQ(r.Get(0xAF3D + c), 0);
}

TEST(StatusSet, ACategoryOneStatusAgainstItsImmunityIsResisted) {
  Rig r;
  const int32_t c = 5;
  r.Set(Rec(c) + 0x23, 0x04);
  r.Set(0xB0D4 + c, 30);
  // One immune bit rejects the whole mask: 0x84 shares only 0x04 with the immunity byte, yet 0x80
  // is not set either and no timer starts. The result 0x80 is also left at 0x0040.
  EXPECT_EQ(QvBattleStatusSet(r.ctx, c, 1, 0x84), 0x80);
  EXPECT_EQ(r.Get(0x0040), 0x80);
  EXPECT_EQ(r.Get(Rec(c) + 0x1E), 0);
  EXPECT_EQ(r.Get(0xAFB6 + c), 0);
  // An immunity of category 0 or 2 does nothing and says nothing.
  r.Set(0x0040, 0);
  // Category 0 has its immunity byte at +0x22, where category 1 uses +0x23.
  r.Set(Rec(c) + 0x22, 0x10);
  EXPECT_EQ(QvBattleStatusSet(r.ctx, c, 0, 0x10), 0);
  EXPECT_EQ(r.Get(Rec(c) + 0x1D), 0);
  EXPECT_EQ(r.Get(0x0040), 0);
}

TEST(StatusSet, TheOtherCategories) {
  Rig r;
  const int32_t c = 2;
  r.Set(Rec(c) + 0x1E, 0x20);
  r.Set(0xB0F5 + c, 7);
  r.Set(0xB137 + c, 8);
  // Setting bit 7 of +0x20 removes bit 5 of +0x1E, so here the new status wins over the one
  // already there.
  EXPECT_EQ(QvBattleStatusSet(r.ctx, c, 3, 0x81), 0);
  EXPECT_EQ(r.Get(Rec(c) + 0x1E), 0);
  EXPECT_EQ(r.Get(Rec(c) + 0x20), 0x81);
  EXPECT_EQ(r.Get(0xAF48 + c), 7);
  EXPECT_EQ(QvBattleStatusSet(r.ctx, c, 4, 0x20), 0);
  EXPECT_EQ(r.Get(Rec(c) + 0x21), 0x20);
  EXPECT_EQ(r.Get(0xAF8A + c), 8);
  EXPECT_EQ(r.Get(0xB019 + c), 1);
  // Category 5 writes +0x22, the byte that is read as the immunity of category 0.
  EXPECT_EQ(QvBattleStatusSet(r.ctx, c, 5, 0x42), 0);
  EXPECT_EQ(r.Get(Rec(c) + 0x22), 0x42);
  EXPECT_EQ(QvBattleStatusSet(r.ctx, c, 6, 0xFF), 0);
  EXPECT_EQ(QvBattleStatusSet(r.ctx, c, 0xFF, 0x01), 0xFF);
  // Combatants run from 0 to 10, so 11 is ignored.
  EXPECT_EQ(QvBattleStatusSet(r.ctx, 11, 1, 0x80), 0);
  // Category 0xFF comes straight back as the result, even without a context.
  EXPECT_EQ(QvBattleStatusSet(nullptr, c, 0xFF, 0x80), 0xFF);
}

TEST(StatusRoll, LandsWhenTheAccuracyIsNotBelowTheRoll) {
  QvTestBattleRomInstall rom(RollsOf(50));
  // With a roll of 50, an accuracy of 49 misses and 50 lands: equal counts as a hit.
  for (int32_t acc : {49, 50}) {
    Rig r;
    QvBattleStatusRoll(r.ctx, 3, acc, 0x02);
    EXPECT_EQ(r.Get(Rec(3) + 0x1E), acc >= 50 ? 0x02 : 0x00) << acc;
  }
}

TEST(StatusRoll, TracesTheRoll) {
  QvTestEnv trace("QV_BATTLE_TRACE", "1");
  QvTestBattleRomInstall rom(RollsOf(20));
  Rig r;
  r.Set(Rec(6) + 0x23, 0x04);
  testing::internal::CaptureStderr();
  QvBattleStatusRoll(r.ctx, 6, 30, 0x04);
  const std::string err = testing::internal::GetCapturedStderr();
  // Landed and blocked are separate: 30 beats the roll of 20, but immunity 0x04 covers the mask,
  // so +0x1E stays 0.
  EXPECT_NE(err.find("battle-status tgt6 cat1 mask04 roll=20 acc=30 imm=04 landed=1 blocked=1 +0x1E=00\n"),
            std::string::npos)
      << err;
}

// ---- drain ----

struct DrainRig : Rig {
  // Attacker seat 1 drains enemy combatant 4.
  DrainRig(int32_t kind, uint16_t stat, uint8_t pct, uint16_t has) {
    // Kind 3 drains HP and kind 7 MP. The amount comes from the maximum, stat x pct / 20, while
    // the current value, has, is the most that can be taken.
    Set(0xB18B, 1);
    Set(0xB1FD, 4);
    // The target is also given as a byte offset, at 128 bytes per combatant record.
    Set16(0xB1F6, 128 * 4);
    Set(0x0018, pct);
    Set16(Rec(4) + (kind == 3 ? 0x05 : 0x09), stat);
    Set16(Rec(4) + (kind == 3 ? 0x03 : 0x07), has);
  }
  uint16_t Entry(int32_t c) const { return Get16(0xAD9C + 4 * uint32_t(c)); }
  uint8_t EntryKind(int32_t c) const { return Get(0xAD9E + 4 * uint32_t(c)); }
  // This is record 0 of the pending amounts, so a gain is stored negated and carries flag 0x80.
  uint16_t Popup(int32_t c) const { return Get16(0xB328 + 4 * uint32_t(c)); }
  uint8_t PopupFlags(int32_t c) const { return Get(0xB32B + 4 * uint32_t(c)); }
};

TEST(Drain, ADrainOfZeroBecomesOne) {
  QvTestBattleRomInstall rom(RollsOf(0));
  DrainRig r(3, 0, 10, 50);
  QvBattleDrain(r.ctx, 3);
  EXPECT_EQ(r.Get16(0x0000), 1);
  EXPECT_EQ(r.Get16(0xAD89), 1);
  EXPECT_EQ(r.Get(0x001A), 3);
  EXPECT_EQ(r.Get(0xB202), 0x80);
  EXPECT_EQ(r.Entry(1), 1);
  EXPECT_EQ(r.EntryKind(1), 1);  // the attacker heals
  // The attacker's gain of 1 is stored as -1, while the target's loss of 1 stays positive with no
  // flags.
  EXPECT_EQ(r.Popup(1), 0xFFFF);
  EXPECT_EQ(r.PopupFlags(1), 0x80);
  EXPECT_EQ(r.Entry(4), 1);
  EXPECT_EQ(r.EntryKind(4), 3);
  EXPECT_EQ(r.Popup(4), 1);
  EXPECT_EQ(r.PopupFlags(4), 0x00);
}

TEST(Drain, TakesAPercentageWithARandomTenthAndNeverMoreThanTheTargetHas) {
  QvTestBattleRomInstall rom(RollsOf(5));
  {
    // 1000 x 20 / 20 = 1000, plus rand(100 + 3 - 1) = 5.
    DrainRig r(3, 1000, 20, 5000);
    QvBattleDrain(r.ctx, 3);
    EXPECT_EQ(r.Get16(0x0000), 1005);
    // 0x0030 keeps the amount before the random part is added.
    EXPECT_EQ(r.Get16(0x0030), 1000);
  }
  {
    // The cap comes last: the same 1005 is cut to the 37 HP the target has left.
    DrainRig r(3, 1000, 20, 37);
    QvBattleDrain(r.ctx, 3);
    EXPECT_EQ(r.Get16(0x0000), 37);
    EXPECT_EQ(r.Entry(4), 37);
  }
}

TEST(Drain, MpDrainBooksMpKindsAndWakesTheTarget) {
  QvTestBattleRomInstall rom(RollsOf(0));
  DrainRig r(7, 60, 20, 40);  // 60 x 20 / 20 = 60, capped at 40 MP
  // 0x06 is bits 1 and 2 of +0x1E; the drain clears both.
  r.Set(Rec(4) + 0x1E, 0x06);
  QvBattleDrain(r.ctx, 7);
  EXPECT_EQ(r.Get16(0x0000), 40);
  EXPECT_EQ(r.Get(0xB202), 0xC0);
  EXPECT_EQ(r.EntryKind(1), 2);
  EXPECT_EQ(r.PopupFlags(1), 0xC0);
  EXPECT_EQ(r.Popup(1), uint16_t(-40));
  EXPECT_EQ(r.EntryKind(4), 4);
  EXPECT_EQ(r.PopupFlags(4), 0x40);
  EXPECT_EQ(r.Get(Rec(4) + 0x1E), 0);
  EXPECT_EQ(r.Get(0xB03A + 4), 1);
}

TEST(Drain, TracesTheStatAndTheAmount) {
  QvTestEnv trace("QV_BATTLE_TRACE", "1");
  QvTestBattleRomInstall rom(RollsOf(0));
  DrainRig r(3, 200, 10, 500);
  QvBattleTraceTestReset();
  r.ctx->frame = 33;
  testing::internal::CaptureStderr();
  QvBattleDrain(r.ctx, 3);
  const std::string err = testing::internal::GetCapturedStderr();
  // The address printed is the target's maximum HP, 0x5E2D + 0x200 + 5 = 0x6032, and 200 x 10 / 20
  // gives 100.
  EXPECT_NE(err.find("drain f33 kind 3 stat $6032=200 x10 -> 100 (tbo 0200 $1B 00)\n"), std::string::npos) << err;
  EXPECT_NE(err.find("drainfx f33 atk=1 tgt=4 HP 100 ($1B=00)\n"), std::string::npos) << err;
}

// ---- charm ----

constexpr uint8_t kEnemyId = 0x21, kCharmItem = 0x41, kDropItem = 0x42;

QvTestRom CharmRom(uint8_t roll) {
  QvTestRom rom = RollsOf(roll);
  // The third value is the dropped item and the fourth the charm item.
  QvTestRomReward(rom, kEnemyId, {10, 20, kDropItem, kCharmItem, 3});
  // Extra effect 7: routine 12 with a second chance of 100.
  QvTestRomPut8(rom, 0x0C2A05 + 3 * 7, 12);
  QvTestRomPut8(rom, 0x0C2A05 + 3 * 7 + 1, 100);
  return rom;
}

struct CharmRig : Rig {
  CharmRig() {
    Set(Rec(3) + 0x00, kEnemyId);
    // Selects extra effect 7, whose second chance of 100 lets the tech reach the charm item.
    Set(0xB2CC, 7);
  }
  // The bag has 242 slots, with ids from 0x2400 and counts from 0x2500. Only the first slot with
  // the id is read, and a missing item counts as 0.
  int Count(uint8_t item) const {
    for (uint32_t i = 0; i < 242; i++)
      if (Get(0x2400 + i) == item) return Get(0x2500 + i);
    return 0;
  }
};

TEST(Charm, TheCharmItemThenTheDropThenNothing) {
  QvTestBattleRomInstall rom(CharmRom(0));
  CharmRig r;
  EXPECT_EQ(QvBattleCharmTech(r.ctx, 0, 3, 50), 0);
  EXPECT_EQ(r.Get(0x0006), kCharmItem);
  EXPECT_EQ(r.Get(0xB3BF), 1);
  EXPECT_EQ(QvBattleCharmTech(r.ctx, 0, 3, 50), 0);
  EXPECT_EQ(r.Get(0x0006), kDropItem);
  // 0 means an item was taken, 0xFF that nothing is left and 0xFE that the roll failed.
  EXPECT_EQ(QvBattleCharmTech(r.ctx, 0, 3, 50), 0xFF);
  EXPECT_EQ(r.Get(0xB3BF), 0);
  EXPECT_EQ(r.Count(kCharmItem), 1);
  EXPECT_EQ(r.Count(kDropItem), 1);
  EXPECT_EQ(r.ctx->charmTaken[3], 3);
}

TEST(Charm, WithoutTheSecondChanceTheDropComesFirst) {
  QvTestBattleRomInstall rom(CharmRom(0));
  CharmRig r;
  r.Set(0xB2CC, 0);
  EXPECT_EQ(QvBattleCharmTech(r.ctx, 0, 3, 50), 0);
  EXPECT_EQ(r.Get(0x0006), kDropItem);
  // The charm item is still untaken, but without the second chance the tech cannot reach it and
  // reports nothing left.
  EXPECT_EQ(QvBattleCharmTech(r.ctx, 0, 3, 50), 0xFF);
  EXPECT_EQ(r.Count(kCharmItem), 0);
}

TEST(Charm, TheTestCharmPrefersTheCharmItemAndTheThirdGets0xFF) {
  QvTestBattleRomInstall rom(CharmRom(0));
  CharmRig r;
  r.Set(0xB2CC, 0);
  // The test charm returns 1 for success where the tech returns 0, and it finds the charm item
  // without the extra effect.
  EXPECT_EQ(QvBattleCharmTry(r.ctx, 0, 3, 50), 1);
  EXPECT_EQ(r.Get(0x0006), kCharmItem);
  EXPECT_EQ(QvBattleCharmTry(r.ctx, 0, 3, 50), 1);
  EXPECT_EQ(r.Get(0x0006), kDropItem);
  EXPECT_EQ(QvBattleCharmTry(r.ctx, 0, 3, 50), 0xFF);
  EXPECT_EQ(QvBattleCharmTry(r.ctx, 0, 1, 50), 0xFF);  // a party target
}

TEST(Charm, AFailedRollAndTheTripledChance) {
  QvTestBattleRomInstall rom(CharmRom(50));
  CharmRig r;
  EXPECT_EQ(QvBattleCharmTech(r.ctx, 0, 3, 49), 0xFE);
  EXPECT_EQ(r.Get(0xB3BF), 0xFE);
  // The accessory 0xA5 triples the chance: 100 x 3 wraps to 44 in the tech,
  // not in the test charm.
  r.Set(Rec(0) + 0x2A, 0xA5);
  EXPECT_EQ(QvBattleCharmTech(r.ctx, 0, 3, 100), 0xFE);
  EXPECT_EQ(QvBattleCharmTry(r.ctx, 0, 3, 100), 1);
  // 17 alone would miss the roll of 50; tripled to 51 it just lands.
  EXPECT_EQ(QvBattleCharmTech(r.ctx, 0, 3, 17), 0);  // 51
}

TEST(Charm, AnAccessoryGoesToTheSeatsRecord) {
  QvTestRom rom = CharmRom(0);
  // The charm item is 0, so although effect 7 is selected the call falls through to the drop, item
  // 190.
  QvTestRomReward(rom, kEnemyId, {0, 0, 190, 0, 0});
  QvTestRomPut8(rom, 0x0C0888 + 3 * 190, 0x85);
  QvTestRomPut8(rom, 0x0C1AF9 + 190, 0x77);
  QvTestBattleRomInstall guard(rom);
  CharmRig r;
  r.Set(0xB18B, 2);
  EXPECT_EQ(QvBattleCharmTech(r.ctx, 2, 3, 50), 0);
  const uint32_t at = 0xA0B8 + 8 * 2;
  EXPECT_EQ(r.Get(at + 0), 190);
  EXPECT_EQ(r.Get(at + 1), 0x77);
  // 0x85 loses its bit 7 on the way into the seat's record.
  EXPECT_EQ(r.Get(at + 2), 0x05);
  EXPECT_EQ(r.Get(at + 3), 1);
  EXPECT_EQ(r.Get(0xB3BF), 0x03);
  EXPECT_EQ(r.Count(190), 0);
}

TEST(Charm, AFullBagLosesTheItemAndSaysSoOnce) {
  QvTestEnv trace("QV_BATTLE_TRACE", "1");
  QvTestBattleRomInstall rom(CharmRom(0));
  CharmRig r;
  QvBattleTraceTestReset();
  for (uint32_t i = 0; i < 242; i++) {
    // The ids run from 1 to 60, so no slot is empty and none matches the charm item 0x41.
    r.Set(0x2400 + i, 1 + i % 60);
    r.Set(0x2500 + i, 5);
  }
  r.Set(0x2400 + 241, kDropItem);
  // The drop item does have a slot, but 99 is its limit and the count must not move.
  r.Set(0x2500 + 241, 99);
  testing::internal::CaptureStderr();
  EXPECT_EQ(QvBattleCharmTech(r.ctx, 0, 3, 50), 0);
  // Both charms report success although neither item is kept.
  EXPECT_EQ(QvBattleCharmTech(r.ctx, 0, 3, 50), 0);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(r.Count(kCharmItem), 0);
  EXPECT_EQ(r.Get(0x2500 + 241), 99);
  // Two items are lost, but the message may appear only once.
  size_t n = 0;
  for (size_t at = err.find("has no room"); at != std::string::npos; at = err.find("has no room", at + 1)) n++;
  EXPECT_EQ(n, 1u) << err;
  EXPECT_NE(err.find("item41 lost"), std::string::npos) << err;
}

TEST(Charm, WithoutRewardsThereIsNothingToTake) {
  // The second argument cuts the image off at that address, leaving no reward data to read.
  QvTestBattleRomInstall rom(RollsOf(0), 0x0C64FF);
  CharmRig r;
  EXPECT_EQ(QvBattleCharmTech(r.ctx, 0, 3, 50), 0xFF);
  EXPECT_EQ(QvBattleCharmTech(r.ctx, 0, 11, 50), 0xFF);
}

}  // namespace
