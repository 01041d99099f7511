// The enemy's pending action once its approach is over, and the release of
// the enemies' think.
#include <gtest/gtest.h>

#include <memory>

#include "battle/battle_wram.h"
#include "battle/combatant_movement.h"
#include "battle/context_none.h"
#include "battle/enemy_turn.h"
#include "field/wram.h"
#include "support/movement_rig.h"
#include "support/temp_files.h"

namespace {

// Enemy 5 (slot 2) pending an attack on seat 0, which stands to its left.
struct EnemyApproach : ::testing::Test {
  QvTestRoundGeometry geometry;
  std::unique_ptr<QvWram> w{new QvWram{}};
  std::unique_ptr<QvBattleContext> ctx{new QvBattleContext{}};
  QvTestNotes quiet;  // the stand-ins' notes
  // Each test starts with enemy 5 at (150, 90), seat 0 at (60, 90) and one plain attack pending
  // between them.
  void SetUp() override {
    ctx->wram = w.get();
    QvBattleNoneValues(ctx.get());
    ctx->frame = 200;
    ctx->statusOpenFrame = ctx->lifelineSeat = -1;
    // This loop must run before the next one, because they overlap: 0xAEFF + 3 is 0xAF02. The
    // seats keep 0-2 and the eight enemy entries end as 0x20-0x27; in the other order they would
    // hold 3-10.
    for (uint32_t c = 0; c <= 10; c++) Set(0xAEFF + c, uint8_t(c));
    for (uint32_t k = 0; k < 8; k++) Set(0xAF02 + k, uint8_t(0x20 + k));
    Set(0x1D0C + 5, 150);
    Set(0x1D23 + 5, 90);
    Set(0x1D0C + 0, 60);
    Set(0x1D23 + 0, 90);
    ctx->enemyPendingActor = 5;
    ctx->enemyPendingTarget = 0;
    ctx->enemyPendingTech = 0;
    ctx->enemyPendingCount = 1;
    ctx->enemyPendingTargets[0] = 0;
    ctx->enemyPendingHeader = ctx->enemyPendingBegun = 0;
    ctx->counterState[0] = 1;  // the think held: the release leaves the AI be
  }
  uint8_t Get(uint32_t off) const { return QvBattleRd8(w.get(), off); }
  void Set(uint32_t off, uint8_t v) { QvBattleWr8(w.get(), off, v); }
};

TEST_F(EnemyApproach, TheArrivalOpensThePendingAttackFacingItsTarget) {
  QvBattleEnemyArrive(ctx.get(), 5);
  EXPECT_EQ(ctx->actionLive, 1);
  EXPECT_EQ(ctx->actor, 5);
  EXPECT_EQ(ctx->target, 0);
  EXPECT_EQ(ctx->actionStart, 200);
  EXPECT_EQ(Get(0xA013), 1);
  EXPECT_EQ(Get(0xAEE3), 1) << "an attack";
  EXPECT_STREQ(ctx->eventName, "enemy-arrive");
  EXPECT_EQ(ctx->enemyPendingActor, -1);
  EXPECT_EQ(ctx->enemyPendingTarget, -1);
  EXPECT_EQ(ctx->enemyPendingBegun, 0);
  // Both stand at Y 90 and the seat is 90 units to the left, so the direction is 128. The facing
  // has to reach the context and the work RAM byte alike.
  EXPECT_EQ(ctx->cmbFacing[5], QvTestRoundFace(128)) << "toward -X";
  EXPECT_EQ(Get(0x96DB + 5), QvTestRoundFace(128));
}

TEST_F(EnemyApproach, ATargetThatFellDuringTheApproachGivesTheActionUp) {
  // Bit 7 of byte 29 (0x1D) marks seat 0 as fallen. The arrival must then clear the pending actor
  // and target without opening anything.
  Set(QvBattleCmbOffset(0) + 29, 0x80);
  QvBattleEnemyArrive(ctx.get(), 5);
  EXPECT_EQ(ctx->actionLive, 0);
  EXPECT_EQ(Get(0xA013), 0);
  EXPECT_EQ(ctx->enemyPendingActor, -1);
  EXPECT_EQ(ctx->enemyPendingTarget, -1);
}

TEST_F(EnemyApproach, AStartedHeaderOpensWithItsOwnOpAndTheTargetAlone) {
  // With a header already started, the stored op 0x40 is written to 0xAEE3 instead of the 1 of a
  // plain attack. The stale count of 3 shows that the target list is rebuilt.
  ctx->enemyPendingHeader = 1;
  ctx->enemyPendingBegun = 1;
  ctx->enemyPendingOp = 0x40;
  ctx->targetCount = 3;
  QvBattleEnemyArrive(ctx.get(), 5);
  EXPECT_EQ(ctx->actionLive, 1);
  EXPECT_EQ(Get(0xAEE3), 0x40);
  EXPECT_EQ(ctx->targetCount, 1);
  EXPECT_EQ(ctx->targets[0], 0);
  EXPECT_EQ(ctx->targetDamage[0], 0);
  EXPECT_EQ(ctx->enemyPendingHeader, 0);
}

// Both calls compare their combatant with enemyPendingActor, so 6 changes nothing. For 5, the
// begin call sets only the begun mark; opening the action is left to the arrival.
TEST_F(EnemyApproach, OnlyThePendingEnemyArrivesOrBegins) {
  QvBattleEnemyArrive(ctx.get(), 6);
  QvBattleEnemyActionBegin(ctx.get(), 6);
  EXPECT_EQ(ctx->actionLive, 0);
  EXPECT_EQ(ctx->enemyPendingBegun, 0);
  EXPECT_EQ(ctx->enemyPendingActor, 5);
  QvBattleEnemyActionBegin(ctx.get(), 5);
  EXPECT_EQ(ctx->enemyPendingBegun, 1);
  EXPECT_EQ(ctx->actionLive, 0) << "begun, not open";
}

TEST_F(EnemyApproach, TheIdleThinkWaitsForADeathRoutineAndElseResetsTheAiLists) {
  // Lifts the hold that the fixture sets, or the release would never reach the idle think.
  ctx->counterState[0] = 0;
  Set(0x0024, 1);  // no decision pass
  Set(0xAD8E, 4);
  Set(0xAECC, 4);
  // One slot's death routine is enough to keep the think busy and the lists at 4. The release is
  // not lost: the later idle call completes it once the mark is cleared.
  ctx->deathSpecial[3] = 1;
  QvBattleAiThinkRelease(ctx.get(), 1);
  EXPECT_EQ(QvBattleAiThinkBusy(ctx.get()), 1);
  EXPECT_EQ(Get(0xAECC), 4);
  ctx->deathSpecial[3] = 0;
  QvBattleAiThinkIdle(ctx.get());
  EXPECT_EQ(QvBattleAiThinkBusy(ctx.get()), 0);
  EXPECT_EQ(Get(0xAD8E), 0xFF);
  EXPECT_EQ(Get(0xAECC), 0xFF);
  EXPECT_EQ(Get(0xAED6), 0xFF);
}

TEST_F(EnemyApproach, AHeldThinkIsNotReleasedAndSlotsPastSevenAreIgnored) {
  // The 4 is a marker: an idle think would replace it with 0xFF, as in the test above.
  Set(0xAECC, 4);
  EXPECT_EQ(QvBattleAiThinkHeld(ctx.get()), 1);
  ctx->aiSlotWaiting[8 - 1] = 1;
  QvBattleAiThinkRelease(ctx.get(), 7);
  EXPECT_EQ(ctx->aiSlotWaiting[7], 0) << "the waiting slot steps on";
  EXPECT_EQ(Get(0xAECC), 4) << "held: no idle think";
  ctx->counterState[0] = 0;
  // The hold is gone here, so only the slot range can stop this call; 7 is the last valid slot.
  QvBattleAiThinkRelease(ctx.get(), 8);
  EXPECT_EQ(Get(0xAECC), 4);
}

}  // namespace
