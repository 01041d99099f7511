/*
 * Checks how an enemy turn opens, when the battle counts as idle and which seat is the first still
 * standing. The turn tests prepare a counterattack in the context or empty the enemy slots, call
 * QvBattleEnemyTurnOpen with a combatant and a counter mode of 1 or 0, then read the action fields
 * and the work RAM byte 0xA013. Combatants 0-2 are the seats and enemy slot k is combatant k + 3,
 * while counterSlot holds the bare slot. The fixture owns both the context and the image that the
 * context points to.
 */
#include "battle/enemy_turn.h"

#include <gtest/gtest.h>

#include <memory>

#include "battle/battle_wram.h"
#include "battle/context_none.h"
#include "field/wram.h"
#include "support/temp_files.h"

namespace {

// A battle over a zeroed image: the seats in ($AEFF + s = s), enemy slots
// 0-7 present.
struct EnemyTurn : ::testing::Test {
  std::unique_ptr<QvWram> w{new QvWram{}};
  std::unique_ptr<QvBattleContext> ctx{new QvBattleContext{}};
  QvTestNotes quiet;  // the stand-ins' notes
  void SetUp() override {
    ctx->wram = w.get();
    QvBattleNoneValues(ctx.get());
    ctx->frame = 80;
    ctx->statusOpenFrame = ctx->lifelineSeat = -1;
    // The enemy entries written here are replaced by the next loop, which starts at 0xAEFF + 3, so
    // the two loops must keep their order.
    for (uint32_t c = 0; c <= 10; c++) Set(0xAEFF + c, uint8_t(c));
    for (uint32_t k = 0; k < 8; k++) Set(0xAF02 + k, uint8_t(0x20 + k));
  }
  uint8_t Get(uint32_t off) const { return QvBattleRd8(w.get(), off); }
  void Set(uint32_t off, uint8_t v) { QvBattleWr8(w.get(), off, v); }
};

TEST_F(EnemyTurn, ACounterModeCallForAnotherSlotDoesNothing) {
  ctx->counterSlot = 2;
  ctx->counterTarget = 1;
  // Combatant 7 is slot 4, but the counter belongs to slot 2. It must stay prepared for its owner,
  // so counterSlot is not cleared.
  QvBattleEnemyTurnOpen(ctx.get(), 3 + 4, 1);
  EXPECT_EQ(ctx->counterSlot, 2);
  EXPECT_EQ(ctx->counterAction, 0);
  EXPECT_EQ(ctx->actionLive, 0);
  EXPECT_EQ(Get(0xA013), 0);
}

TEST_F(EnemyTurn, ThePreparedCounterattackOpensAtOnceFacingItsTarget) {
  ctx->counterSlot = 2;
  ctx->counterTarget = 0;
  ctx->counterTech = 0;
  ctx->criticalHit = 1;  // set when the counter fired: kept
  Set(0x1D0C + 5, 100);
  Set(0x1D23 + 5, 50);
  Set(0x1D0C + 0, 20);  // the target to the left
  Set(0x1D23 + 0, 50);
  Set(0x98A4 + 5, 1);   // reacting: the counter turns it all the same
  // 0xEE is no facing, as those are 0-3, so any turn of the enemy shows as a change of this byte.
  Set(0x96DB + 5, 0xEE);
  QvBattleEnemyTurnOpen(ctx.get(), 5, 1);
  // Opening uses the counter up: counterSlot returns to -1, so the same counter cannot open twice.
  EXPECT_EQ(ctx->counterSlot, -1);
  EXPECT_EQ(ctx->counterAction, 1);
  EXPECT_EQ(ctx->actionLive, 1);
  EXPECT_EQ(ctx->actor, 5);
  EXPECT_EQ(ctx->target, 0);
  EXPECT_EQ(ctx->criticalHit, 1);
  EXPECT_EQ(ctx->actionStart, ctx->frame);
  EXPECT_EQ(Get(0xA013), 1);
  EXPECT_EQ(Get(0xA0FD), 1);
  EXPECT_NE(Get(0x96DB + 5), 0xEE);
  EXPECT_LE(Get(0x96DB + 5), 3);
}

TEST_F(EnemyTurn, ACounterTechDoesNotTurnTheEnemy) {
  ctx->counterSlot = 0;
  ctx->counterTarget = 1;
  ctx->counterTech = 1;
  // The same marker as above, but here it must survive: with counterTech set, the action opens and
  // the facing is left alone.
  Set(0x96DB + 3, 0xEE);
  QvBattleEnemyTurnOpen(ctx.get(), 3, 1);
  EXPECT_EQ(ctx->actionLive, 1);
  EXPECT_EQ(ctx->actionIsTech, 1);
  EXPECT_EQ(Get(0x96DB + 3), 0xEE);
}

TEST_F(EnemyTurn, ASeatsForcedAttackWithoutAnEnemyTargetEndsTheTurn) {
  // 0xFF empties the entries of all eight enemies, so seat 1 has nobody to strike and no action
  // may open.
  for (uint32_t c = 3; c <= 10; c++) Set(0xAEFF + c, 0xFF);
  QvBattleEnemyTurnOpen(ctx.get(), 1, 0);
  EXPECT_EQ(ctx->actionLive, 0);
  EXPECT_EQ(Get(0xA013), 0);
}

TEST_F(EnemyTurn, TheIdleCheckWaitsForEveryHold) {
  // Each case changes one thing in a state that passes the check, so a 0 can come only from that
  // change. The negative tick is even (-2), so that it fails for its sign and not for being odd
  // like 3.
  struct Case {
    const char* name;
    void (*set)(QvBattleContext*, QvWram*);
    int32_t held;
  } cases[] = {
      {"victory", [](QvBattleContext* c, QvWram*) { c->victoryFrames = 1; }, 0},
      {"odd tick", [](QvBattleContext* c, QvWram*) { c->liveTick = 3; }, 0},
      {"negative tick", [](QvBattleContext* c, QvWram*) { c->liveTick = -2; }, 0},
      {"action in progress", [](QvBattleContext*, QvWram* w) { QvBattleWr8(w, 0xA013, 1); }, 0},
      {"held", [](QvBattleContext*, QvWram*) {}, 1},
      {"party dispatch", [](QvBattleContext* c, QvWram*) { c->pcActPending = 1; }, 0},
      {"demo battle", [](QvBattleContext* c, QvWram*) { c->demoBattle = 1; }, 0},
      {"status action", [](QvBattleContext* c, QvWram*) { c->statusOpenFrame = 90; }, 0},
      {"revive", [](QvBattleContext* c, QvWram*) { c->lifelineSeat = 1; }, 0},
      {"approach", [](QvBattleContext* c, QvWram*) { c->enemyApproach[6] = 1; }, 0},
      {"enemy message", [](QvBattleContext* c, QvWram*) { c->enemyMsgTimer[0] = 4; }, 0},
      {"dispatch wait", [](QvBattleContext* c, QvWram*) { c->dispatchWait = 2; }, 0},
      {"reaction pending", [](QvBattleContext* c, QvWram*) { c->counterState[1] = 2; }, 0},
  };
  EXPECT_EQ(QvBattleIdleCheck(ctx.get(), 0), 1);
  for (const Case& cs : cases) {
    auto saved = std::make_unique<QvBattleContext>(*ctx);
    // The context holds only a pointer to the work RAM, so copying it does not save the image.
    // Without this second copy the 0xA013 case would hold back all the cases after it.
    auto savedW = std::make_unique<QvWram>(*w);
    cs.set(ctx.get(), w.get());
    EXPECT_EQ(QvBattleIdleCheck(ctx.get(), cs.held), 0) << cs.name;
    *ctx = *saved;
    *w = *savedW;
  }
}

TEST_F(EnemyTurn, TheFirstStandingSeatSkipsAbsentAndFallenSeats) {
  struct Case {
    const char* name;
    // Bit 7 set in present means that the seat is absent, so 0 stands for a seat that is in. In
    // both arrays only bit 7 counts: 0x7F still leaves seat 0 as the answer.
    uint8_t present[3], fallen[3];
    int32_t seat;
  } cases[] = {
      {"all in", {0, 0, 0}, {0, 0, 0}, 0},
      {"seat 0 absent", {0x80, 0, 0}, {0, 0, 0}, 1},
      {"seat 0 fallen, seat 1 absent", {0, 0x80, 0}, {0x80, 0, 0}, 2},
      {"none", {0x80, 0, 0}, {0, 0x80, 0x80}, -1},
      {"other bits do not count", {0x7F, 0, 0}, {0x7F, 0, 0}, 0},
  };
  for (const Case& cs : cases) {
    // All three seats are written for each case, so nothing carries over from the one before.
    for (uint32_t s = 0; s < 3; s++) {
      Set(0x2980 + s, cs.present[s]);
      Set(QvBattleCmbOffset(int32_t(s)) + 0x1D, cs.fallen[s]);
    }
    EXPECT_EQ(QvBattleFirstStandingSeat(w.get()), cs.seat) << cs.name;
  }
  // Without an image the answer is the same -1 as when no seat stands.
  EXPECT_EQ(QvBattleFirstStandingSeat(nullptr), -1);
}

}  // namespace
