#include "battle/tech_effects.h"

#include <gtest/gtest.h>

#include <vector>

#include "battle/battle_trace.h"
#include "battle/battle_wram.h"
#include "support/battle_frame_rig.h"
#include "support/battle_rom_fixture.h"
#include "support/tech_records_rom.h"

namespace {

void Set16(QvBattleFrameRig& rig, uint32_t off, uint16_t v) {
  rig.Set(off, uint8_t(v));
  rig.Set(off + 1, uint8_t(v >> 8));
}
uint16_t Get16(const QvBattleFrameRig& rig, uint32_t off) { return uint16_t(rig.Get(off) | rig.Get(off + 1) << 8); }

// Characters 4, 1 and 2 in seats 0, 1 and 2; the heal records 10 (x 5),
// 11 (x 1) and 12 (x 2), each power x multiplier on HP.
struct TechWorld {
  QvTestRom rom = QvTestRomMake();
  TechWorld() {
    QvTestTechSet(rom, 3, {4, 1, 2});
    QvTestEffectRecord(rom, 10, {0, 5, 0x80});
    QvTestEffectRecord(rom, 11, {0, 1, 0x80});
    QvTestEffectRecord(rom, 12, {0, 2, 0x80});
  }
  static void Party(QvBattleFrameRig& rig) {
    for (uint32_t c = 0; c < 8; c++) rig.Set(0xB1BE + c, 0xFF);
    rig.Set(0xB1BE + 4, 0);
    rig.Set(0xB1BE + 1, 1);
    rig.Set(0xB1BE + 2, 2);
    for (int32_t s = 0; s < 3; s++) rig.Set(QvBattleCmbOffset(s) + 0x39, 10);  // power 10
  }
  static void Targets(QvBattleContext* ctx, std::initializer_list<int32_t> t) {
    ctx->targetCount = int32_t(t.size());
    int32_t i = 0;
    for (int32_t c : t) ctx->targets[i++] = c;
  }
};

TEST(TechFx, WithoutARomImageOnlyTheTotalsAreCleared) {
  QvBattleFrameRig rig;
  QvBattleContext* ctx = rig.ctx.get();
  ctx->targetCount = 2;
  ctx->targetDamage[5] = 9;
  ctx->targetHit[7] = 1;
  rig.Set(0xB18C, 0x33);
  QvBattleTechFx(ctx, 60);
  EXPECT_EQ(ctx->targetDamage[5], 0);
  EXPECT_EQ(ctx->targetHit[7], 0);
  EXPECT_EQ(rig.Get(0xB18C), 0x33);
}

// A triple tech of three heal effects: each participant's record heals the
// list once, each in its own effect index.
TEST(TechFx, ATripleTechRunsEachParticipantsEffect) {
  TechWorld t;
  QvTestTechRecord(t.rom, 60, {3, 0x40, 0x10, 0x07, 0, 10, 11, 12, 0, 0, 0});
  QvTestBattleRomInstall install(t.rom);
  QvBattleFrameRig rig;
  TechWorld::Party(rig);
  QvBattleContext* ctx = rig.ctx.get();
  TechWorld::Targets(ctx, {1, 2});
  QvBattleTechFx(ctx, 60);
  EXPECT_EQ(ctx->targetDamage[0], -(50 + 10 + 20));
  EXPECT_EQ(ctx->targetDamage[1], -(50 + 10 + 20));
  EXPECT_EQ(ctx->targetHit[0], 1);
  EXPECT_EQ(rig.Get(0xB2C7), 3);
  EXPECT_EQ(rig.Get(0xB2C9), 3);
  EXPECT_EQ(rig.Get(0xB2CB), 2) << "the last caster is participant 2's seat";
  EXPECT_EQ(rig.Get(0xB2CA), 0x20) << "tech byte 1 bit 6";
  EXPECT_EQ(rig.Get(0xB18C), 60);
  EXPECT_EQ(rig.Get(0xB2EC), 2);
  for (uint32_t i = 0; i < 4; i++) EXPECT_EQ(rig.Get(0xB18E + i), 0) << "the descriptor is cleared after";
}

TEST(TechFx, AnEffectRecordWithBit7IsSkipped) {
  TechWorld t;
  QvTestTechRecord(t.rom, 60, {3, 0, 0, 0, 0, 10, 11, 0x80, 0, 0, 0});
  QvTestBattleRomInstall install(t.rom);
  QvBattleFrameRig rig;
  TechWorld::Party(rig);
  QvBattleContext* ctx = rig.ctx.get();
  TechWorld::Targets(ctx, {0});
  QvBattleTechFx(ctx, 60);
  EXPECT_EQ(ctx->targetDamage[0], -60) << "two effects run";
  EXPECT_EQ(rig.Get(0xB2C7), 3);
}

TEST(TechFx, AParticipantMissingFromTheBattleAbandonsTheRest) {
  TechWorld t;
  QvTestTechRecord(t.rom, 60, {3, 0, 0, 0, 0, 10, 11, 12, 0, 0, 0});
  QvTestBattleRomInstall install(t.rom);
  QvBattleFrameRig rig;
  TechWorld::Party(rig);
  rig.Set(0xB1BE + 1, 0xFF);  // character 1 left the party
  QvBattleContext* ctx = rig.ctx.get();
  TechWorld::Targets(ctx, {0});
  QvBattleTechFx(ctx, 60);
  EXPECT_EQ(ctx->targetDamage[0], -50) << "only the first effect ran";
  EXPECT_EQ(rig.Get(0xB2C7), 1);
}

TEST(TechFx, TheTraceNamesEachHealAndTheAbandonedRest) {
  TechWorld t;
  QvTestTechRecord(t.rom, 60, {3, 0, 0, 0, 0, 10, 11, 12, 0, 0, 0});
  QvTestBattleRomInstall install(t.rom);
  QvBattleFrameRig rig;
  TechWorld::Party(rig);
  rig.Set(0xB1BE + 1, 0xFF);
  TechWorld::Targets(rig.ctx.get(), {2});
  setenv("QV_BATTLE_TRACE", "1", 1);
  QvBattleTraceTestReset();
  testing::internal::CaptureStderr();
  QvBattleTechFx(rig.ctx.get(), 60);
  const std::string out = testing::internal::GetCapturedStderr();
  unsetenv("QV_BATTLE_TRACE");
  QvBattleTraceTestReset();
  EXPECT_NE(out.find("techfx tech=3C effect0 rec=0A seat=0 tgt=2 HEAL 50\n"), std::string::npos) << out;
  EXPECT_NE(out.find("techfx tech=3C effect1: participant 01 has no seat -- the rest aborted (D742)\n"),
            std::string::npos)
      << out;
}

TEST(TechFx, AnUnportedKindDoesNothingAndTheTechGoesOn) {
  TechWorld t;
  QvTestEffectRecord(t.rom, 13, {4, 5, 0x80});
  QvTestTechRecord(t.rom, 60, {3, 0, 0, 0, 0, 13, 11, 0x80, 0, 0, 0});
  QvTestBattleRomInstall install(t.rom);
  QvBattleFrameRig rig;
  TechWorld::Party(rig);
  QvBattleContext* ctx = rig.ctx.get();
  TechWorld::Targets(ctx, {0});
  QvBattleTechFx(ctx, 60);
  EXPECT_EQ(ctx->targetDamage[0], -10);
}

TEST(TechFx, TheTargetCountIsClampedToTheList) {
  TechWorld t;
  QvTestTechRecord(t.rom, 60, {3, 0, 0, 0, 0, 11, 0x80, 0x80, 0, 0, 0});
  QvTestBattleRomInstall install(t.rom);
  QvBattleFrameRig rig;
  TechWorld::Party(rig);
  QvBattleContext* ctx = rig.ctx.get();
  ctx->targetCount = 0;
  ctx->targets[0] = 2;
  QvBattleTechFx(ctx, 60);
  EXPECT_EQ(ctx->targetDamage[0], -10);
  ctx->targetCount = 40;
  for (int32_t i = 0; i < 8; i++) ctx->targets[i] = i % 3;
  QvBattleTechFx(ctx, 60);
  EXPECT_EQ(rig.Get(0xB2ED), 8);
  for (int32_t i = 0; i < 8; i++) EXPECT_EQ(ctx->targetDamage[i], -10) << i;
}

// A class miss (the target's class bits meet the record's mask) sets the
// miss byte; with the tech's stop byte bit 7 the rest is abandoned.
TEST(TechFx, AMissStopsTheTechWhenItsStopByteHasBit7) {
  TechWorld t;
  QvTestEffectRecord(t.rom, 14, {3, 0, 0, 0x3A, 0x3A, 1, 0x3E, 0x00, 0, 8, 0x01, 0x40});
  QvTestTechRecord(t.rom, 60, {3, 0, 0, 0, 0, 14, 11, 0x80, 0, 0, 0});
  QvTestBattleRomInstall install(t.rom);
  for (int stop : {0, 1}) {
    QvBattleFrameRig rig;
    TechWorld::Party(rig);
    rig.Set(QvBattleCmbOffset(5) + 0x19, 0x01);
    if (stop) rig.Set(0xB1F5 + 11 * 60, 0x80);
    QvBattleContext* ctx = rig.ctx.get();
    TechWorld::Targets(ctx, {5});
    QvBattleTechFx(ctx, 60);
    EXPECT_EQ(ctx->targetHit[0], stop ? 0 : 1) << stop;
    EXPECT_EQ(ctx->targetDamage[0], stop ? 0 : -10) << "the heal of effect 1 ran: " << stop;
    EXPECT_EQ(rig.Get(0xB2C7), stop ? 0 : 3) << stop;
  }
}

// Four hits that all meet the target's class: none lands, so none turns
// the later ones into sure hits; each hit has its own damage-table index,
// and the target still gets the (empty) sum as one landed number.
TEST(TechFx, AMultiHitEffectThatNeverLandsLetsEveryHitMiss) {
  TechWorld t;
  QvTestEffectRecord(t.rom, 15, {8, 4, 0, 0x3A, 0x3A, 1, 0x3E, 0x00, 0, 9, 0x01, 0x40});
  QvTestTechRecord(t.rom, 60, {3, 0, 0, 0, 0, 15, 0x80, 0x80, 0x07, 0, 0});
  QvTestBattleRomInstall install(t.rom);
  QvBattleFrameRig rig;
  TechWorld::Party(rig);
  rig.Set(QvBattleCmbOffset(5) + 0x19, 0x01);
  QvBattleContext* ctx = rig.ctx.get();
  TechWorld::Targets(ctx, {5});
  ctx->targetDamage[0] = 99;
  QvBattleTechFx(ctx, 60);
  EXPECT_EQ(rig.Get(0xAE4D), 0x00) << "no hit landed";
  EXPECT_EQ(rig.Get(0xB200), 0x80);
  EXPECT_EQ(rig.Get(0xAD9B), 5) << "four hits, then the effect's own step";
  EXPECT_EQ(rig.Get(0xB2CC), 0x07) << "the extra effect is kept across the hits";
  EXPECT_EQ(ctx->targetDamage[0], 0);
  EXPECT_EQ(ctx->targetHit[0], 1);
}

// A multi-hit effect puts the effect index back to 0; in the second slot
// the game's loop would run the tech's effects again without end. Here the
// effects still advance one slot at a time and the tech ends.
TEST(TechFx, AMultiHitEffectInALaterSlotStillEndsTheTech) {
  TechWorld t;
  QvTestEffectRecord(t.rom, 15, {8, 2, 0, 0x3A, 0x3A, 1, 0x3E, 0x00, 0, 9, 0x01, 0x40});
  QvTestTechRecord(t.rom, 60, {3, 0, 0, 0, 0, 11, 15, 12, 0, 0, 0});
  QvTestBattleRomInstall install(t.rom);
  QvBattleFrameRig rig;
  TechWorld::Party(rig);
  rig.Set(QvBattleCmbOffset(5) + 0x19, 0x01);
  QvBattleContext* ctx = rig.ctx.get();
  TechWorld::Targets(ctx, {5});
  QvBattleTechFx(ctx, 60);
  EXPECT_EQ(rig.Get(0xB2CB), 2) << "the third participant's effect ran last";
}

TEST(TechHit, AClassMissNeedsAnEnemyTargetAndNoBit4) {
  QvBattleFrameRig rig;
  QvBattleContext* ctx = rig.ctx.get();
  rig.Set(0xAEF0, 0x02);
  for (int32_t target : {1, 4}) rig.Set(QvBattleCmbOffset(target) + 0x19, 0x02);
  struct Case {
    int32_t target;
    uint8_t flags;
    uint8_t missed;
  } cases[] = {{4, 0x00, 0x80}, {4, 0x10, 0x00}, {1, 0x00, 0x00}};
  for (const Case& c : cases) {
    rig.Set(0xAE4D, uint8_t(c.flags | 0x20));  // never misses the roll
    rig.Set(0xB200, 0x55);
    QvBattleTechHit(ctx, 60, 14, 0, 0, c.target);
    EXPECT_EQ(rig.Get(0xB200), c.missed) << c.target << " " << int(c.flags);
  }
}

TEST(TechDamage, AnUnportedTypeOrAnEnemyCasterGivesOneAndTheTargetWakes) {
  QvTestRom rom = QvTestRomMake();
  QvTestEffectRecord(rom, 20, {3, 0, 0, 0, 0, 2, 0x3E, 0, 0, 9});  // type 2
  QvTestEffectRecord(rom, 21, {3, 0, 0, 0, 0, 1, 0x3E, 0, 0, 9});  // type 1
  QvTestBattleRomInstall install(rom);
  QvBattleFrameRig rig;
  rig.Set(QvBattleCmbOffset(5) + 0x1E, 0xFF);
  EXPECT_EQ(QvBattleTechDamage(rig.ctx.get(), 0, 5, 20), 1);
  EXPECT_EQ(rig.Get(QvBattleCmbOffset(5) + 0x1E), 0xF9);
  EXPECT_EQ(QvBattleTechDamage(rig.ctx.get(), 4, 5, 21), 1) << "an enemy caster";
  EXPECT_EQ(QvBattleTechDamage(rig.ctx.get(), 0, 5, 0), 1) << "record 0 has no type";
}

// Through the damage formula (the attacker scaling, the defence and the
// store): type 1 of power 9 from pw 20, wep 30 on defence 0:
// base = 9 x (240 + 150) / 18 = 195, bonus rand(6) = 0 on a zero table.
TEST(TechDamage, TypeOneIsPowerTimesTwelvePwAndFiveWep) {
  QvTestRom rom = QvTestRomMake();
  QvTestEffectRecord(rom, 21, {3, 0, 0, 0, 0, 1, 0x3E, 0, 0, 9});
  QvTestBattleRomInstall install(rom);
  QvBattleFrameRig rig;
  rig.Set(QvBattleCmbOffset(0) + 0x36, 20);
  rig.Set(QvBattleCmbOffset(0) + 0x43, 30);
  EXPECT_EQ(QvBattleTechDamage(rig.ctx.get(), 0, 5, 21), 195);
}

// Through the damage formula's hit roll and application: of four hits,
// once one lands the rest cannot miss ($AE4D becomes 0x20), and the sum
// goes to the target as one number.
TEST(TechFx, AMultiHitEffectCannotMissOnceAHitLanded) {
  TechWorld t;
  QvTestEffectRecord(t.rom, 15, {8, 4, 0, 0x3A, 0x3A, 1, 0x3E, 0x00, 0, 9, 0, 0x80});
  QvTestTechRecord(t.rom, 60, {3, 0, 0, 0, 0, 15, 0x80, 0x80, 0, 0, 0});
  QvTestBattleRomInstall install(t.rom);
  QvBattleFrameRig rig;
  TechWorld::Party(rig);
  Set16(rig, QvBattleCmbOffset(5) + 3, 999);
  QvBattleContext* ctx = rig.ctx.get();
  TechWorld::Targets(ctx, {5});
  QvBattleTechFx(ctx, 60);
  EXPECT_EQ(rig.Get(0xAE4D), 0x20);
  EXPECT_EQ(ctx->targetHit[0], 1);
  EXPECT_EQ(ctx->targetDamage[0], Get16(rig, 0xAE7B));
}

// The merge of enemy hits: the entries after the first fold into index 0
// (k folds indexes 1 to k), a miss
// (kind 5) anywhere makes the sum a miss, the sum caps at 9999.
TEST(HitMerge, FoldsTheLaterHitsIntoTheFirstEntry) {
  QvBattleFrameRig rig;
  auto entry = [](uint32_t c, uint32_t i) { return 0xAD9C + 4 * (c + 11 * i); };
  const struct {
    uint32_t c;
    uint16_t v[4], k[4];
    uint16_t sum, kind;
  } cases[] = {
      {3, {100, 200, 300, 0}, {3, 3, 3, 0}, 600, 3},
      {4, {100, 0, 300, 0}, {3, 5, 3, 0}, 400, 5},  // a miss between stays a miss
      {5, {0, 0, 50, 0}, {0, 0, 1, 0}, 50, 1},      // a later kind fills an empty one
      {6, {5000, 4000, 3000, 0}, {3, 3, 3, 0}, 9999, 3},
      {7, {1, 2, 3, 9}, {3, 3, 3, 3}, 15, 3},  // three hits after the first: indexes 1-3
  };
  for (const auto& c : cases)
    for (uint32_t i = 0; i < 4; i++) {
      Set16(rig, entry(c.c, i), c.v[i]);
      Set16(rig, entry(c.c, i) + 2, c.k[i]);
    }
  Set16(rig, entry(0, 0), 77);
  Set16(rig, entry(0, 1), 5);
  QvBattleHitMerge(rig.w, 3);
  for (const auto& c : cases) {
    EXPECT_EQ(Get16(rig, entry(c.c, 0)), c.sum) << c.c;
    EXPECT_EQ(Get16(rig, entry(c.c, 0) + 2), c.kind) << c.c;
  }
  EXPECT_EQ(Get16(rig, entry(0, 0)), 77) << "party seats are not merged";
}

TEST(HitMerge, MoreHitsThanTheTableHoldsStayInsideIt) {
  QvBattleFrameRig rig;
  for (uint32_t off = 0xAE4C; off < 0xAEA0; off++) rig.Set(off, 0x11);
  QvBattleHitMerge(rig.w, 7);
  for (uint32_t off = 0xAE4C; off < 0xAEA0; off++) EXPECT_EQ(rig.Get(off), 0x11) << std::hex << off;
}

TEST(TargetNext, TakesTheLastEntryOfTheList) {
  QvBattleFrameRig rig;
  rig.Set(0xAD8D, 3);
  rig.Set(0xAD8E, 4);
  rig.Set(0xAD90, 7);
  EXPECT_EQ(QvBattleTargetNext(rig.w), 7);
  EXPECT_EQ(rig.Get(0xB1FD), 7);
  EXPECT_EQ(Get16(rig, 0xB1F6), 7 * 128);
  EXPECT_EQ(rig.Get(0xAD8D), 3) << "the caller counts the list down";
  rig.Set(0xAD8D, 0);
  rig.Set(0xAD8E + 0xFF, 9);
  EXPECT_EQ(QvBattleTargetNext(rig.w), 9) << "the index wraps as a byte";
}

TEST(TargetSeed, APartyCastersLoneTechNamesItsScriptSeats) {
  QvTestRom rom = QvTestRomMake();
  QvTestTechScriptSeats(rom, 1, 0x21, 0x22);
  QvTestBattleRomInstall install(rom);
  for (uint8_t actor : {1, 5}) {
    QvBattleFrameRig rig;
    rig.Set(0xAE91, actor);
    rig.Set(0xAE97, 0xFF);
    rig.Set(0xAE98, 2);
    QvBattleTargetSeed(rig.w);
    EXPECT_EQ(rig.Get(0xA014), actor);
    EXPECT_EQ(rig.Get(0xA015), actor == 1 ? 0x21 : 0xFF);
    EXPECT_EQ(rig.Get(0xA016), 2) << "a partner stays";
  }
}

}  // namespace
