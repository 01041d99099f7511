#include <gtest/gtest.h>

#include "battle/battle_trace.h"
#include "battle/battle_wram.h"
#include "battle/tech_effects.h"
#include "support/battle_frame_rig.h"
#include "support/battle_rom_fixture.h"
#include "support/tech_records_rom.h"

namespace {

void Set16(QvBattleFrameRig& rig, uint32_t off, uint16_t v) {
  rig.Set(off, uint8_t(v));
  rig.Set(off + 1, uint8_t(v >> 8));
}
uint16_t Get16(const QvBattleFrameRig& rig, uint32_t off) { return uint16_t(rig.Get(off) | rig.Get(off + 1) << 8); }

// Enemy 4 (slot 1) uses its class-1 attack 2: effect record 6, a heal of
// power x 5 on HP. The work RAM holds what the attack header loads from
// those records.
struct EnemyWorld {
  QvTestRom rom = QvTestRomMake();
  explicit EnemyWorld(uint8_t kind = 0, uint8_t flags = 0x00) {
    QvTestEnemyAttack(rom, 2, {flags, 0, 0x33, 0, 6, 0xFF, 0, 0});
    QvTestEnemyEffect(rom, 6, {kind, 5, 0x80});
  }
  static void Header(QvBattleFrameRig& rig, uint8_t kind) {
    rig.Set(0xAEE3, 1);
    rig.Set(0xAEE4, 1);
    rig.Set(QvBattleCmbOffset(4) + 0x1B, 2);
    rig.Set(QvBattleCmbOffset(4) + 0x39, 10);
    rig.Set(0xB18C, 2);
    rig.Set(0xB2C8, 6);
    rig.Set(0xAEE6, kind);
    rig.Set(0xAEE7, 5);
    rig.Set(0xAEE8, 0x80);
  }
};

TEST(EnemyFx, AHealActionHealsEachTargetAndSetsTheAmount) {
  EnemyWorld e;
  QvTestBattleRomInstall install(e.rom);
  QvBattleFrameRig rig;
  EnemyWorld::Header(rig, 0);
  QvBattleContext* ctx = rig.ctx.get();
  const int32_t targets[2] = {4, 5};
  ctx->targets[5] = 9;
  ctx->targetDamage[0] = 7;  // the last action's total: this one starts from 0
  QvBattleEnemyFx(ctx, 4, 2, targets);
  EXPECT_EQ(ctx->targetCount, 2);
  EXPECT_EQ(ctx->targets[5], 0) << "the rest of the list is cleared";
  EXPECT_EQ(ctx->targetDamage[0], -50);
  EXPECT_EQ(ctx->targetDamage[1], -50);
  EXPECT_EQ(ctx->actionAmount, -50);
  EXPECT_EQ(ctx->attackMissed, 0);
  EXPECT_EQ(rig.Get(0xAE55), 0x33);
  EXPECT_EQ(rig.Get(0xB18B), 4);
  EXPECT_EQ(rig.Get(0xB2C7), 1);
  EXPECT_EQ(rig.Get(0xAD8E), 4);
  EXPECT_EQ(rig.Get(0xB2ED), 2);
}

TEST(EnemyFx, AnActionWithoutAnEffectRecordOnlyTakesTheList) {
  EnemyWorld e;
  QvTestEnemyAttack(e.rom, 2, {0, 0, 0x33, 0, 0xFF, 0xFF, 0, 0});  // effect record 0xFF: none
  QvTestBattleRomInstall install(e.rom);
  QvBattleFrameRig rig;
  EnemyWorld::Header(rig, 0);
  QvBattleContext* ctx = rig.ctx.get();
  const int32_t targets[1] = {1};
  QvBattleEnemyFx(ctx, 4, 0, targets);
  EXPECT_EQ(ctx->targetCount, 1) << "a count of 0 reads as 1";
  EXPECT_EQ(ctx->targetDamage[0], 0);
  EXPECT_EQ(rig.Get(0xAE55), 0);
}

TEST(EnemyFx, AnUnhandledKindSaysSoAndDoesNothing) {
  EnemyWorld e(4);
  QvTestBattleRomInstall install(e.rom);
  QvBattleFrameRig rig;
  EnemyWorld::Header(rig, 4);
  setenv("QV_BATTLE_TRACE", "1", 1);
  QvBattleTraceTestReset();
  rig.ctx->frame = 30;
  const int32_t targets[1] = {1};
  testing::internal::CaptureStderr();
  QvBattleEnemyFx(rig.ctx.get(), 4, 1, targets);
  const std::string out = testing::internal::GetCapturedStderr();
  unsetenv("QV_BATTLE_TRACE");
  QvBattleTraceTestReset();
  EXPECT_NE(out.find("enemyfx f30 atk=4 act=02 kind 4 NOT PORTED (C1/D9D7)\n"), std::string::npos) << out;
  EXPECT_EQ(rig.ctx->targetDamage[0], 0);
}

// The action record's hit count folds the enemies' damage-table entries,
// unless the action missed while byte 0 has bit 7.
TEST(EnemyFx, TheRecordsHitCountMergesUnlessAMissStopsIt) {
  for (uint8_t flags : {0x02, 0x82}) {
    EnemyWorld e(4, flags);  // a kind that does nothing leaves the miss standing
    QvTestBattleRomInstall install(e.rom);
    QvBattleFrameRig rig;
    EnemyWorld::Header(rig, 4);
    Set16(rig, 0xAD9C + 4 * 5, 10);
    Set16(rig, 0xAD9C + 4 * (5 + 11), 20);
    Set16(rig, 0xAD9C + 4 * (5 + 22), 30);
    rig.Set(0xB200, 0x80);
    const int32_t targets[1] = {1};
    QvBattleEnemyFx(rig.ctx.get(), 4, 1, targets);
    EXPECT_EQ(Get16(rig, 0xAD9C + 4 * 5), flags & 0x80 ? 10 : 60) << int(flags);
  }
}

// Through the damage formula: a plain enemy attack on two targets books
// each one's amount and lands on both.
TEST(EnemyFx, AnAttackActionRunsTheFormulaOnEachTarget) {
  EnemyWorld e(3);
  QvTestEnemyEffect(e.rom, 6, {3, 0, 0, 0x3A, 0x3A, 3, 0x3E, 0x20, 0, 9, 0, 0});
  QvTestBattleRomInstall install(e.rom);
  QvBattleFrameRig rig;
  EnemyWorld::Header(rig, 3);
  for (int32_t s = 0; s < 2; s++) Set16(rig, QvBattleCmbOffset(s) + 3, 500);
  const int32_t targets[2] = {0, 1};
  QvBattleEnemyFx(rig.ctx.get(), 4, 2, targets);
  EXPECT_GT(rig.ctx->targetDamage[0], 0);
  EXPECT_GT(rig.ctx->targetDamage[1], 0);
  EXPECT_EQ(rig.ctx->targetHit[0] + rig.ctx->targetHit[1], 2);
  EXPECT_EQ(rig.ctx->attackMissed, 0);
}

}  // namespace
