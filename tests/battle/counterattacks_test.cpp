/*
 * Drives the counterattack code one call at a time: tests arm a reaction in the context, plant
 * bytes in work RAM, call a step, check, fire or message function, and read both back. The context
 * carries a reaction from call to call: counterState 2 is an armed reaction, 1 a counter that has
 * been decided and waits to open. The last argument of the counter step tells the early call of a
 * frame (1) from the late one (0), and several tests depend on which comes first. The later tests
 * cover the message boxes, which keep their progress in the same context and RAM.
 */
#include "battle/counterattacks.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "battle/battle_wram.h"
#include "battle/context_none.h"
#include "field/wram.h"
#include "support/battle_rom_fixture.h"
#include "support/synthetic_rom.h"
#include "support/temp_files.h"

namespace {

// A battle over a zeroed image: the seats in ($AEFF + s = s), enemy slots
// 0-7 present with ids 0x20 + k.
struct Counters : ::testing::Test {
  std::unique_ptr<QvWram> w{new QvWram{}};
  std::unique_ptr<QvBattleContext> ctx{new QvBattleContext{}};
  QvTestNotes quiet;  // the stand-ins' notes
  void SetUp() override {
    ctx->wram = w.get();
    QvBattleNoneValues(ctx.get());
    // Slot 0 and seat 0 are real values, so "none" has to be -1 in these fields.
    ctx->counterTarget = ctx->counterStepFrame = ctx->counterMsgSlot = ctx->counterMsgTarget = -1;
    ctx->msgBoxStep = ctx->cmdMsgActor = -1;
    ctx->frame = 50;
    for (uint32_t c = 0; c <= 10; c++) Set(0xAEFF + c, c < 3 ? uint8_t(c) : uint8_t(c));
    // $AF02 is $AEFF + 3, so this overwrites entries 3-10 from the loop above. Enemy slot k is
    // combatant k + 3: slot 2 is combatant 5 and its entry holds 0x22.
    for (uint32_t k = 0; k < 8; k++) Set(0xAF02 + k, uint8_t(0x20 + k));
  }
  uint8_t Get(uint32_t off) const { return QvBattleRd8(w.get(), off); }
  void Set(uint32_t off, uint8_t v) { QvBattleWr8(w.get(), off, v); }
  // Leaves counterDelay alone; a test that needs a delay sets it itself.
  void Arm(int32_t k, int32_t order) {
    ctx->counterState[k] = 2;
    ctx->counterOrder[k] = order;
    ctx->counterAttacker[k] = 0;
  }
};

// One call handles one present enemy. Slot 5 has order 0 and uses up the first call although it
// ends in no counter, so slot 1 is still armed until the second.
TEST_F(Counters, TwoEnemiesArmedByOneHitReactInTheirTargetListOrder) {
  Arm(1, 1);
  Arm(5, 0);  // first in the hit's list, though the higher slot
  QvBattleCounterStep(ctx.get(), 1);
  EXPECT_EQ(ctx->counterState[5], 0);
  EXPECT_EQ(ctx->counterState[1], 2);
  EXPECT_STREQ(ctx->eventName, "counter-nofire ");  // the mark cut to its 15 characters
  QvBattleCounterStep(ctx.get(), 1);
  EXPECT_EQ(ctx->counterState[1], 0);
}

// A slot whose enemy is gone does not use up the call, unlike the present enemy in the test above,
// so both slots are done after one step.
TEST_F(Counters, OnATieTheLowerSlotReactsFirst) {
  Arm(6, 0);
  Arm(2, 0);
  ctx->counterDelay[6] = 0;
  Set(0xAF02 + 2, 0xFF);  // gone, no script: no counter, the slot lapses
  QvBattleCounterStep(ctx.get(), 1);
  EXPECT_EQ(ctx->counterState[2], 0);
  EXPECT_EQ(ctx->counterState[6], 0);  // then the next in order, in the same pass
}

TEST_F(Counters, APositiveDelayCountsDownInTheLateCallOnly) {
  Arm(3, 0);
  ctx->counterDelay[3] = 2;
  QvBattleCounterStep(ctx.get(), 1);
  EXPECT_EQ(ctx->counterDelay[3], 2);
  // The late call takes one off, 2 to 1, and what is left of the delay keeps the reaction armed.
  QvBattleCounterStep(ctx.get(), 0);
  EXPECT_EQ(ctx->counterDelay[3], 1);
  EXPECT_EQ(ctx->counterState[3], 2);
}

TEST_F(Counters, ACounterDecidedInAFrameDoesNotAlsoCountDownInThatFrame) {
  ctx->counterState[4] = 1;
  ctx->counterSlot = 4;
  ctx->counterTarget = 1;
  // Marks the decision as made in the current frame; the late call of that same frame must then
  // leave the counter waiting.
  ctx->counterStepFrame = ctx->frame;
  QvBattleCounterStep(ctx.get(), 0);
  EXPECT_EQ(ctx->counterState[4], 1);
  EXPECT_EQ(ctx->actionLive, 0);
  ctx->frame++;
  QvBattleCounterStep(ctx.get(), 1);  // the early call leaves it
  EXPECT_EQ(ctx->counterState[4], 1);
  QvBattleCounterStep(ctx.get(), 0);
  EXPECT_EQ(ctx->counterState[4], 0);
  // The counterattack opened through the enemy turn.
  EXPECT_EQ(ctx->counterSlot, -1);
  EXPECT_EQ(ctx->counterAction, 1);
  EXPECT_EQ(ctx->actionLive, 1);
  // Slot 4 acts as combatant 4 + 3 = 7.
  EXPECT_EQ(ctx->actor, 7);
  EXPECT_EQ(ctx->target, 1);
  EXPECT_EQ(Get(0xA013), 1);
}

TEST_F(Counters, AReactionOfAnEnemyThatLeftFiresOnlyWithACounterSection) {
  struct Case {
    const char* name;
    uint8_t afterFf;
    int32_t restored;
  } cases[] = {{"counter section", 0x20, 1}, {"none", 0x05, 0}};
  for (const Case& cs : cases) {
    SCOPED_TRACE(cs.name);
    QvTestRom rom = QvTestRomMake();
    const uint8_t id = 0x31;
    // The script pointers are two bytes per id, so id 0x31 has its own at 0x0C8B08 + 0x62 =
    // 0x0C8B6A. The value 0x9000 leads to the script at 0x0C9000.
    QvTestRomPut16(rom, 0x0C8B08 + 2 * id, 0x9000);
    // The byte right after the first 0xFF decides the case: 0x20 opens a counter section, 0x05
    // does not.
    QvTestRomPutBlock(rom, 0x0C9000, {0x01, 0x02, 0x03, 0xFF, cs.afterFf});
    // Scoped to the loop body, so the checks after the loop run without an image.
    QvTestBattleRomInstall guard(rom);
    Set(0xAF02 + 2, 0xFF);
    // $AF0D + slot still holds the id after $AF02 + slot went to 0xFF; a restored slot gets this
    // id back.
    Set(0xAF0D + 2, id);
    Set(QvBattleCmbOffset(5) + 3, 100);  // it left standing, with its HP
    QvBattleCounterCheck(ctx.get(), 2);
    EXPECT_EQ(Get(0xAF02 + 2), cs.restored ? id : 0xFF);
  }
  // Without the image the slot stays gone.
  Set(0xAF02 + 3, 0xFF);
  Set(0xAF0D + 3, 0x31);
  EXPECT_EQ(QvBattleCounterCheck(ctx.get(), 3), 0);
  EXPECT_EQ(Get(0xAF02 + 3), 0xFF);
}

TEST_F(Counters, AnEnemyWhoseRecordStopsItsCountersDoesNotCounter) {
  for (uint8_t bits : {0x01, 0x08, 0x80}) {
    // Writes the whole byte, so each bit is tried alone.
    Set(QvBattleCmbOffset(5) + 0x1E, bits);
    // A marker value that would show if a message had been chosen.
    ctx->aiMsgId = 0x44;
    EXPECT_EQ(QvBattleCounterCheck(ctx.get(), 2), 0) << int(bits);
    EXPECT_EQ(ctx->aiMsgId, 0x44);  // the AI was not asked
  }
}

TEST_F(Counters, FireReplacesAGonePartyTargetWithAStandingSeat) {
  // With seats 0 and 2 gone, seat 1 is the one possible replacement, however it is picked.
  Set(0xAEFF + 0, 0xFF);
  Set(0xAEFF + 2, 0xFF);
  EXPECT_EQ(QvBattleCounterFire(ctx.get(), 1, 1, 0), 1);
  EXPECT_EQ(ctx->counterTarget, 1);
  EXPECT_EQ(ctx->counterTech, 0);
  EXPECT_EQ(Get(0xAEE3), 1);
}

TEST_F(Counters, FireOnAGoneEnemyOrWithNoSeatLeftEndsWithoutCounter) {
  // Combatant 6 is enemy slot 3. A gone enemy target ends the counter, where a gone party target
  // is replaced.
  Set(0xAEFF + 6, 0xFF);
  EXPECT_EQ(QvBattleCounterFire(ctx.get(), 1, 1, 6), 0);
  EXPECT_STREQ(ctx->eventName, "counter-tgtgone");
  for (uint32_t s = 0; s < 3; s++) Set(0xAEFF + s, 0xFF);
  EXPECT_EQ(QvBattleCounterFire(ctx.get(), 1, 2, 0xFF), 0);
  EXPECT_EQ(ctx->counterTarget, -1);
}

TEST_F(Counters, AnAreaCounterKeepsTheTargetAsItsOnlyOne) {
  // Leftovers of an earlier action. The counter must start with a list of one and with both hit
  // flags cleared, or it would inherit them.
  ctx->aiTargetCount = 3;
  ctx->criticalHit = ctx->attackMissed = 1;
  // Here 0xFF stays as the single list entry although the seats are standing.
  EXPECT_EQ(QvBattleCounterFire(ctx.get(), 0, 64, 0xFF), 1);
  EXPECT_EQ(ctx->aiTargetCount, 1);
  EXPECT_EQ(ctx->aiTargets[0], 0xFF);
  EXPECT_EQ(ctx->counterTech, 1);
  EXPECT_EQ(ctx->targetCount, 1);
  EXPECT_EQ(ctx->actionAmount, 0);
  EXPECT_EQ(ctx->criticalHit, 0);
  EXPECT_EQ(ctx->attackMissed, 0);
}

TEST_F(Counters, TheNameBoxOfTheMessageShownLastIsNotPostedAgain) {
  Set(0xCE17, 0x12);
  EXPECT_EQ(QvBattleNameBoxPost(ctx.get(), 0x12), 0);
  EXPECT_EQ(Get(0xCD1D), 1);  // counted all the same
  EXPECT_EQ(ctx->msgBoxStep, -1);
  // The last byte of the 0x400-byte buffer at $B400, made nonzero so that clearing the buffer to
  // its end shows.
  Set(0xB400 + 0x3FF, 9);
  EXPECT_EQ(QvBattleNameBoxPost(ctx.get(), 0x13), 11);
  EXPECT_EQ(Get(0xCD1D), 2);
  EXPECT_EQ(Get(0xCE18), 0x13);
  EXPECT_EQ(Get(0x020C), 0x13);
  EXPECT_EQ(Get(0x020F), 0xCC);
  // With the 0xCC at $020F this is the 24-bit address $CCCBC9, low byte first; $0210-$0212
  // likewise hold $7EB400, the buffer cleared here.
  EXPECT_EQ(QvBattleRd16(w.get(), 0x020D), 0xCBC9);
  EXPECT_EQ(QvBattleRd16(w.get(), 0x0210), 0xB400);
  EXPECT_EQ(Get(0x0212), 0x7E);
  EXPECT_EQ(Get(0xB400 + 0x3FF), 0);
  EXPECT_EQ(ctx->msgBoxStep, 0);
}

TEST_F(Counters, TheBoxOpensAtItsSecondStepAndSetsItsDwellAtTheEleventh) {
  QvBattleNameBoxPost(ctx.get(), 0x13);
  Set(0x2991, 3 << 3);
  int32_t opened = -1, dwell = -1;
  // The limit keeps a box that does not finish from hanging the test.
  for (int32_t call = 0; call < 12 && QvBattleMsgBoxStepActive(ctx.get()); call++) {
    QvBattleMsgBoxStep(ctx.get());
    if (opened < 0 && Get(0xCCEC) == 16) opened = call;
    if (dwell < 0 && Get(0xCCEB)) dwell = call;
  }
  // Calls count from 0, so 1 is the second step and 10 the eleventh.
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(dwell, 10);
  EXPECT_EQ(Get(0xCCEB), 160);  // no image: the default dwell
  EXPECT_EQ(Get(0xCA24), 1);
  // By now the id is recorded as shown last, which is what makes a repeated post return 0 in the
  // test above.
  EXPECT_EQ(Get(0xCE17), 0x13);
  EXPECT_EQ(QvBattleMsgBoxStepActive(ctx.get()), 0);
}

TEST_F(Counters, ACounterMessageThatEndsWithoutAKindLetsTheReactionLapse) {
  Arm(2, 0);
  ctx->counterMsgTimer = 2;
  ctx->counterMsgSlot = 2;
  // Kind 0 means no counter follows the message. The timer holds at 2 in frame 50, then runs to 1
  // in frame 51 and 0 in frame 52, where the armed slot is dropped.
  ctx->counterMsgKind = 0;
  ctx->counterStepFrame = ctx->frame;
  QvBattleCounterStep(ctx.get(), 0);
  EXPECT_EQ(ctx->counterMsgTimer, 2);  // the frame of the decision
  ctx->frame++;
  QvBattleCounterStep(ctx.get(), 0);
  EXPECT_EQ(ctx->counterMsgTimer, 1);
  ctx->frame++;
  QvBattleCounterStep(ctx.get(), 0);
  EXPECT_EQ(ctx->counterMsgTimer, 0);
  EXPECT_EQ(ctx->counterState[2], 0);
  EXPECT_EQ(ctx->enemyMsgEndFrame, ctx->frame);
}

// Each refused row differs from the first in one field, so a failure names the condition at fault.
// Kind 0xFF is due while 0x80 is not, so the top bit alone does not decide.
TEST_F(Counters, ACommandMessageIsDueForAPlainClosingPartyTech) {
  struct Case {
    const char* name;
    int32_t party, techId, status, counter, bare;
    uint8_t kind;
    int32_t due;
  } cases[] = {
      {"tech, item message", 1, 7, 0, 0, 0, 0x05, 1},
      {"tech, message 0xFF", 1, 7, 0, 0, 0, 0xFF, 1},
      {"kind 0", 1, 7, 0, 0, 0, 0x00, 0},
      {"kind 0x80", 1, 7, 0, 0, 0, 0x80, 0},
      {"enemy", 0, 7, 0, 0, 0, 0x05, 0},
      {"no tech", 1, 0, 0, 0, 0, 0x05, 0},
      {"status action", 1, 7, 1, 0, 0, 0x05, 0},
      {"counterattack", 1, 7, 0, 1, 0, 0x05, 0},
      {"bare", 1, 7, 0, 0, 1, 0x05, 0},
  };
  for (const Case& cs : cases) {
    ctx->actionTechId = cs.techId;
    ctx->statusAction = cs.status;
    ctx->counterAction = cs.counter;
    ctx->actionBare = cs.bare;
    Set(0xB3BF, cs.kind);
    EXPECT_EQ(QvBattleCmdMsgDue(ctx.get(), cs.party), cs.due) << cs.name;
  }
}

TEST_F(Counters, TheCommandMessageEndsWithTheItemFlagAndTheTurnClosed) {
  Set(0xB3BF, 0x05);
  Set(0xB18B, 2);
  ctx->cmdMsgTargetCount = 1;
  ctx->cmdMsgTargets[0] = 4;
  QvBattleCmdMsgPost(ctx.get(), 2);
  EXPECT_EQ(ctx->cmdMsgStep, 0);
  EXPECT_EQ(ctx->cmdMsgItem, 1);
  EXPECT_EQ(ctx->cmdMsgActor, 2);
  // Starts at 1 because the loop condition itself makes the first call, and each call advances the
  // message.
  int32_t frames = 1;
  while (!QvBattleCmdMsgDone(ctx.get(), 1) && frames < 400) {
    EXPECT_EQ(ctx->cmdMsgStep, 0);
    frames++;
  }
  EXPECT_LT(frames, 400);
  EXPECT_EQ(ctx->cmdMsgStep, -1);
  // The flag is indexed by the actor given to the post, here 2; the actor fields return to -1 once
  // the turn is closed.
  EXPECT_EQ(Get(0xA0B5 + 2), 1);
  EXPECT_EQ(ctx->cmdMsgActor, -1);
  EXPECT_EQ(ctx->actor, -1);
}

}  // namespace
