// A party turn end to end: the gauges make a seat ready and scripted pad
// letters carry it through the command menu and the target cursor to its
// committed command.
#include <gtest/gtest.h>

#include "battle/action_runner.h"
#include "battle/atb_gauges.h"
#include "battle/battle_frame.h"
#include "battle/battle_input.h"
#include "battle/battle_menus.h"
#include "battle/battle_script.h"
#include "battle/battle_wram.h"
#include "battle/context_none.h"
#include "field/joypad.h"
#include "support/battle_frame_rig.h"
#include "support/temp_files.h"

namespace {

// Seat 0 slow (speed 4, base 81) and seat 1 fast (speed 16, base 9): the
// start leaves seat 0 73 ticks from its turn. Seat 2 takes no turns; enemies
// 3 and 4 are targetable.
struct TurnRig {
  QvBattleFrameRig rig;
  QvTestNotes quiet;  // the stand-ins' notes
  TurnRig() {
    QvBattleNoneValues(rig.ctx.get());  // as the start-up leaves them
    const uint8_t masks[8] = {0x80, 0x08, 0x40, 0x02, 0x04, 0x01, 0x10, 0x20};  // $2993-$299A
    for (uint32_t i = 0; i < 8; i++) rig.Set(0x2993 + i, masks[i]);
    rig.Set(0xAEFF + 0, 0);
    rig.Set(0xAEFF + 1, 1);
    rig.Set(0xAEFF + 2, 0xFF);
    rig.Set(QvBattleCmbOffset(0) + 0x38, 4);
    rig.Set(QvBattleCmbOffset(1) + 0x38, 16);
    for (uint32_t k = 0; k < 8; k++) rig.Set(0xAEC9 + k, k < 2 ? uint8_t(0x10 + k) : 0xFF);
    rig.Set(0x96F8, 1);
    rig.Set(0x96F9, 1);
    // The formation the down check reads: seats 0-1 and enemies 3-4, standing.
    for (int32_t c = 0; c <= 10; c++) {
      const int in = c < 2 || c == 3 || c == 4;
      rig.Set(0xAF0A + uint32_t(c), in ? rig.Get(0xAEFF + uint32_t(c)) : 0xFF);
      if (in) rig.Set(QvBattleCmbOffset(c) + 0x03, 100);
    }
    QvBattleAtbInit(rig.ctx.get());
    QvBattleAtbStart(rig.ctx.get());
    // Without the ROM image the start draws no turn list: the init's speed
    // order stands, and the cursor (0: the last entry) names seat 0.
    rig.ctx->turnEntries = 2;
    rig.Set(0xAEC7, 2);
  }
  // The game's timer tick for the gauge array, which is not ported yet: each
  // counting gauge steps down and a gauge reaching 0 runs out.
  void GaugeTick() {
    for (uint32_t i = 0; i <= 10; i++) {
      if (rig.Get(0xB03A + i) != 1) continue;
      const uint8_t n = rig.Get(0xAFAB + i);
      if (n == 0xFF) continue;
      if (n > 0) rig.Set(0xAFAB + i, uint8_t(n - 1));
      if (n <= 1) rig.Set(0xB03A + i, 0x81);
    }
  }
  // One battle frame: the tick, the scan, then the input as the existing
  // input tests drive it (compose, remap, repeat, an input pass every second
  // frame), since the frame machine's HUD frame count is still a stand-in.
  void Frame(int32_t f) {
    rig.ctx->frame = f;
    GaugeTick();
    QvBattleAtbScan(rig.ctx.get());
    uint16_t pad = QvBattlePadCompose(rig.ctx.get(), 1, 1);
    pad = QvFieldPadRemap(rig.w, pad);
    QvBattlePadRepeat(rig.ctx.get(), pad);
    if ((f & 1) == 0) QvBattleInputFrame(rig.ctx.get(), 0, "live");
  }
};

TEST(BattleTurn, AGaugeMakesSeat0ReadyAndScriptLettersCommitAttackOnEnemy3) {
  // An early A finds no open seat; the A on frame 74 chooses Attack, the one
  // on frame 77 confirms enemy 3.
  QvTestEnv env("QV_BATTLE_SCRIPT", "n:10,a:1,n:62,a:1,n:2,a:1,n:20");
  QvBattleScriptTestReset();
  TurnRig t;
  QvBattleFrameRig& rig = t.rig;
  ASSERT_EQ(rig.Get(0xAFAB + 0), 73);
  ASSERT_EQ(rig.Get(0xB163 + 1), 0);
  rig.Set(0x93F2, 0x5A);  // byte 4 is not written
  rig.Set(0x0084, 0x77);  // an attack leaves $0084 as it stands
  int32_t f = 1;
  for (; f <= 72; f++) t.Frame(f);
  EXPECT_EQ(rig.Get(0x93EE), 0) << "seat 0 still waits on its gauge";
  EXPECT_EQ(rig.Get(0x95DA), 0);
  EXPECT_EQ(rig.Get(0x9609), 0) << "the early A opened nothing";
  EXPECT_EQ(rig.Get(kQvBattleCmdQueueLen), 0);
  t.Frame(f++);
  EXPECT_EQ(rig.Get(0xB03A + 0), 0x81) << "the gauge ran out on frame 73";
  EXPECT_EQ(rig.Get(0x93EE), 0x81);
  EXPECT_EQ(rig.Get(0x95D6), 0);
  EXPECT_EQ(rig.Get(0x95DA), 1);
  EXPECT_EQ(rig.Get(0xB188), 0x81);
  t.Frame(f++);
  EXPECT_EQ(rig.Get(0x9609), 1) << "the A on frame 74 chose Attack";
  EXPECT_EQ(rig.Get(0xA62D), 3);
  // Stop on the commit: later scans hand the queued command to the scheduler.
  for (; f <= 90 && rig.Get(kQvBattleCmdQueueLen) == 0; f++) t.Frame(f);
  EXPECT_EQ(f - 1, 78) << "the pass after the second A commits";

  const uint8_t want[7] = {0x41, 0x80, 0x00, 0x03, 0x5A, 0xFF, 0x77};
  for (uint32_t i = 0; i < 7; i++) EXPECT_EQ(rig.Get(kQvBattleCmdRecord + i), want[i]) << "byte " << i;
  EXPECT_EQ(rig.Get(kQvBattleCmdQueue), 0);
  EXPECT_EQ(rig.Get(kQvBattleCmdQueueLen), 1);
  EXPECT_STREQ(rig.ctx->eventName, "pc-commit");
  EXPECT_EQ(rig.ctx->cmdQueueCount, 1);
  EXPECT_EQ(rig.Get(0xA6D9), 0xFF) << "the seat left the ready list";
  EXPECT_EQ(rig.Get(0x9609), 0);
  QvBattleScriptTestReset();
}

// The committed Attack of the test above goes on: the gauge scan hands it to
// the scheduler, the dispatch wait runs out and the party-action start opens
// it as the live action.
struct CommittedAttack {
  TurnRig t;
  int32_t f = 1;
  // Up to the commit on frame 78.
  void Commit() {
    for (; f <= 90 && t.rig.Get(kQvBattleCmdQueueLen) == 0; f++) t.Frame(f);
  }
  // Frames of the scan and the turn countdowns until the action opens.
  void Open() {
    for (; f <= 120 && !t.rig.ctx->actionLive; f++) {
      t.Frame(f);
      QvBattleTurnCountdowns(t.rig.ctx.get());
    }
  }
};

TEST(BattleTurn, TheCommittedAttackIsScheduledAndOpensAsTheLiveAction) {
  QvTestEnv env("QV_BATTLE_SCRIPT", "n:10,a:1,n:62,a:1,n:2,a:1,n:40");
  QvBattleScriptTestReset();
  CommittedAttack a;
  QvBattleFrameRig& rig = a.t.rig;
  a.Commit();
  ASSERT_EQ(rig.ctx->cmdQueueCount, 1);
  a.Open();
  ASSERT_EQ(rig.ctx->actionLive, 1) << "by frame 120";
  EXPECT_STREQ(rig.ctx->eventName, "pc-act");
  EXPECT_EQ(rig.ctx->actor, 0);
  EXPECT_EQ(rig.ctx->target, 3);
  EXPECT_EQ(rig.ctx->actionStart, a.f - 1);
  EXPECT_EQ(rig.ctx->pcActPending, 0);
  EXPECT_EQ(rig.ctx->cmdQueueCount, 0);
  EXPECT_EQ(rig.Get(kQvBattleCmdQueueLen), 0);
  EXPECT_EQ(rig.Get(0xA013), 1);
  EXPECT_EQ(rig.Get(0xAE91), 0);
  // The scheduler wrote the target into $AECC; the enemies' idle think of the
  // next gauge settle resets the AI's lists there, and the action keeps its own.
  EXPECT_EQ(rig.ctx->targets[0], 3);
  EXPECT_EQ(rig.ctx->targetCount, 1);
  QvBattleScriptTestReset();
}

// The strike, the damage number and the close, after which seat 0's gauge
// reloads; the attack's amount is booked against enemy 3 in the damage table
// and the pending amounts.
TEST(BattleTurn, AttackRunsFromCommitToCloseAndTheSeatsGaugeReloads) {
  QvTestEnv env("QV_BATTLE_SCRIPT", "n:10,a:1,n:62,a:1,n:2,a:1,n:400");
  QvBattleScriptTestReset();
  CommittedAttack a;
  QvBattleFrameRig& rig = a.t.rig;
  rig.Set(QvBattleCmbOffset(3) + 3, 200);  // enemy 3's HP
  rig.Set(0xB158 + 0, 60);                 // seat 0's gauge reload
  a.Commit();
  a.Open();
  ASSERT_EQ(rig.ctx->actionLive, 1);
  EXPECT_EQ(rig.Get(0xAD9E + 4 * 3), 3) << "enemy 3's amount booked as damage";
  EXPECT_GE(rig.Get(0xAD9C + 4 * 3), 1);
  EXPECT_EQ(rig.Get(0xB328 + 4 * 3), rig.Get(0xAD9C + 4 * 3)) << "and pending for the status step";
  const int32_t opened = rig.ctx->actionStart;
  int struck = 0, shown = 0;
  for (; a.f <= opened + 300 && rig.ctx->actionLive; a.f++) {
    rig.ctx->frame = a.f;
    QvBattleActionRun(rig.ctx.get());
    struck |= rig.ctx->strikeDone;
    shown |= rig.ctx->dmgSlots[3].active;
  }
  EXPECT_EQ(rig.ctx->actionLive, 0) << "closed within 300 frames";
  EXPECT_TRUE(struck);
  EXPECT_TRUE(shown) << "enemy 3's damage number";
  EXPECT_EQ(rig.Get(0xAFAB + 0), 60) << "the seat's gauge reloaded";
  EXPECT_EQ(rig.Get(kQvBattleCmdRecord), 0);
  EXPECT_EQ(rig.Get(0xAD9E + 4 * 3), 0) << "the turn end cleared the damage table";
  QvBattleScriptTestReset();
}

// The booked amount comes off enemy 3's HP when the action closes.
TEST(BattleTurn, TheAttacksAmountComesOffTheEnemysHpAtTheClose) {
  QvTestEnv env("QV_BATTLE_SCRIPT", "n:10,a:1,n:62,a:1,n:2,a:1,n:400");
  QvBattleScriptTestReset();
  CommittedAttack a;
  QvBattleFrameRig& rig = a.t.rig;
  rig.Set(QvBattleCmbOffset(3) + 3, 200);  // enemy 3's HP
  a.Commit();
  a.Open();
  ASSERT_EQ(rig.ctx->actionLive, 1);
  const int32_t opened = rig.ctx->actionStart;
  for (; a.f <= opened + 300 && rig.ctx->actionLive; a.f++) {
    rig.ctx->frame = a.f;
    QvBattleActionRun(rig.ctx.get());
  }
  EXPECT_EQ(rig.ctx->actionLive, 0);
  EXPECT_LT(rig.Get(QvBattleCmbOffset(3) + 3), 200);
  QvBattleScriptTestReset();
}

// The whole turn through the frame machine: a started battle, seat 0's
// committed Attack on enemy 3, and the frames that run it. The game's timer
// dispatch is not ported: the gauge scan it would run once a command is
// queued is called between the frames instead.
TEST(BattleTurnFrames, ACommittedAttackIsScheduledOpenedTimedAndClosedByTheFrameMachine) {
  QvTestNotes quiet;  // the stand-ins' notes
  QvBattleFrameRig rig(1, 2);
  rig.Init();
  rig.StepTo(rig.AfterSettle());
  QvBattleContext* ctx = rig.ctx.get();
  rig.Set(QvBattleCmbOffset(3) + 3, 200);  // enemy 3's HP
  rig.Set(0xB158 + 0, 60);                 // seat 0's gauge base
  rig.Set(0xAFAB + 0, 0);                  // its gauge ran out
  rig.Set(0xB03A + 0, 0x81);
  rig.Set(0xA62D, 3);                      // the target cursor on enemy 3
  // Without the ROM image the start draws no turn list: the init's speed
  // order stands, and a list of one entry keeps the cursor on seat 0.
  ctx->turnEntries = 1;
  rig.Set(0xAEC7, 1);
  ASSERT_EQ(rig.Get(0xB163), 0);
  ASSERT_EQ(QvBattleCommandCommit(ctx, 0), 2) << "an attack";
  ASSERT_EQ(ctx->cmdQueueCount, 1);
  int32_t opened = -1, span = -1, struck = -1, shown = -1, closed = -1, amount = -1;
  uint8_t booked = 0;
  for (int32_t i = 0; i < 400 && closed < 0; i++) {
    if (ctx->cmdQueueCount > 0) QvBattleAtbScan(ctx);
    rig.Step();
    if (ctx->actionLive && opened < 0) {
      opened = ctx->actionStart;
      span = ctx->actionSpan;
      booked = rig.Get(0xAD9E + 4 * 3);
      EXPECT_STREQ(ctx->eventName, "pc-act");
      EXPECT_EQ(ctx->actor, 0);
      EXPECT_EQ(ctx->target, 3);
      EXPECT_EQ(rig.Get(0xA013), 1);
      EXPECT_EQ(ctx->cmdQueueCount, 0) << "the scheduler took the command";
      EXPECT_EQ(rig.Get(kQvBattleCmdQueueLen), 0);
    }
    if (opened < 0) continue;
    if (ctx->actionLive) span = ctx->actionSpan;  // the walk's arrival sets it anew
    if (ctx->strikeDone && struck < 0) struck = ctx->frame - opened;
    if (ctx->dmgSlots[3].active && shown < 0) {
      shown = ctx->frame - opened;
      amount = ctx->dmgSlots[3].amount;
    }
    if (!ctx->actionLive) closed = ctx->frame - opened;
  }
  ASSERT_GE(opened, 0) << "the frame machine opened the action";
  EXPECT_EQ(booked, 3) << "the scheduler booked enemy 3's damage";
  // Seat 0 walks up: without the ROM's route tables its route ends where it
  // stands at rel 22, so it strikes 19 frames later and the span runs 102
  // frames from the arrival.
  EXPECT_EQ(struck, 22 + 19) << "character 0 strikes 19 frames after its arrival";
  EXPECT_EQ(span, 22 + 102);
  EXPECT_EQ(shown, span - 63) << "enemy 3's damage number";
  EXPECT_EQ(amount, 1);
  ASSERT_EQ(closed, span) << "closed at its span";
  EXPECT_STREQ(ctx->eventName, "act-end");
  EXPECT_EQ(rig.Get(0xA013), 0);
  EXPECT_EQ(ctx->actor, -1);
  EXPECT_EQ(rig.Get(0xAFAB + 0), 60) << "the turn end reloaded the seat's gauge";
  EXPECT_EQ(rig.Get(0xB03A + 0), 1) << "and it counts again";
  EXPECT_EQ(rig.Get(kQvBattleCmdRecord), 0) << "the seat's command record cleared";
  EXPECT_EQ(rig.Get(0xAD9E + 4 * 3), 0) << "the damage table cleared";
}

}  // namespace
