/*
 * Drives the battle command scheduler through a fake battle: commands enter the context's queue, a
 * scheduler call pops one, and the tests check whether it was dropped or became a pending party
 * action, which the start call then opens. State lives in two places that are checked side by
 * side, the context's fields and the game's own bytes in the rig's memory. A seat number indexes
 * most per-seat bytes, while an enemy index n means combatant 3 + n. The rest covers the
 * neighbours that share this state: the action header, the ready list, the held menu cursor and
 * the trace output.
 */
#include "battle/command_scheduler.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "battle/battle_menus.h"
#include "battle/battle_trace.h"
#include "battle/battle_wram.h"
#include "battle/context_none.h"
#include "support/action_header_rom.h"
#include "support/battle_frame_rig.h"
#include "support/battle_rom_fixture.h"
#include "support/temp_files.h"

namespace {

constexpr uint32_t Rec(int32_t c) { return QvBattleCmbOffset(c); }
// An event name as the context keeps it (15 characters).
std::string Cut(const char* name) { return std::string(name).substr(0, 15); }

// Three seats and three enemies (3-5) in the battle, all targetable, each
// seat's gauge reload 40 + seat.
struct Sched : testing::Test {
  // Combatants 0-2 are the seats and 3-5 the enemies, so a command aimed at enemy index 2 has to
  // come out as target 5.
  QvBattleFrameRig rig{3, 3};
  QvTestNotes quiet;  // the stand-ins' notes
  QvBattleContext* ctx = rig.ctx.get();

  void SetUp() override {
    QvBattleNoneValues(ctx);
    // Frame 100 comes back in the expected values: actionStart is 100 and the trace lines carry
    // f100.
    ctx->frame = 100;
    // Eight enemy slots, indexed from combatant 3; 0xFF marks a slot that cannot be targeted, so
    // only the first three can be picked.
    for (uint32_t k = 0; k < 8; k++) rig.Set(0xAEC9 + k, k < 3 ? uint8_t(0x10 + k) : 0xFF);
    for (uint32_t k = 0; k < 3; k++) rig.Set(0x96F8 + k, 1);
    // The reloads differ per seat, so a gauge reading of 41 proves that seat 1 was reloaded and
    // not a neighbour.
    for (uint32_t s = 0; s < 3; s++) rig.Set(0xB158 + s, uint8_t(40 + s));
    // 0xFF is "no seat" in the three ready-list entries, in the open entry at 0xA6DD and in the
    // open seat at 0x95D5. Tests that need a seat on the list have to put it there themselves.
    rig.Set(0xA6D9, 0xFF);
    rig.Set(0xA6DA, 0xFF);
    rig.Set(0xA6DB, 0xFF);
    rig.Set(0xA6DD, 0xFF);
    rig.Set(0x95D5, 0xFF);
  }
  // A command as the commit queues it: seat, enemy index, tech, item, party
  // target, void.
  void Queue(int32_t seat, int32_t enemy, int32_t tech, int32_t item, int32_t party, int32_t isVoid = 0) {
    // The queue holds three commands. A failed ASSERT returns from this helper only, so the
    // calling test would carry on without the command.
    ASSERT_LT(ctx->cmdQueueCount, 3);
    int32_t* e = ctx->cmdQueue[ctx->cmdQueueCount++];
    const int32_t v[6] = {seat, enemy, tech, item, party, isVoid};
    for (int32_t i = 0; i < 6; i++) e[i] = v[i];
    // Bit 6 in the seat's 7-byte command record marks a queued command; the pop is expected to
    // clear it.
    rig.Set(kQvBattleCmdRecord + 7 * uint32_t(seat), 0x40);
  }
  std::string Event() const { return ctx->eventName; }
  // Marks combatant c as fallen through bit 7 of its record's byte 0x1D. A fallen seat loses its
  // queued command, and a fallen party target decides which items fit.
  void Fall(int32_t c) { rig.Set(Rec(c) + 0x1D, 0x80); }
};

TEST_F(Sched, AFourthCommitIsRefusedAndPoppingKeepsTheOrder) {
  for (int32_t s = 0; s < 3; s++) {
    rig.Set(0x9614, uint8_t(s));  // seat s aims at enemy s
    QvBattleCommandCommit(ctx, s);
  }
  // The fourth commit reuses seat 1 with another enemy, 2 instead of 1. Had it been accepted or
  // written over seat 1's entry, the count or the pair (1, 1) below would differ.
  rig.Set(0x9614, 2);
  QvBattleCommandCommit(ctx, 1);
  ASSERT_EQ(ctx->cmdQueueCount, 3);
  for (int32_t q = 0; q < 3; q++) {
    EXPECT_EQ(ctx->cmdQueue[q][0], q);
    EXPECT_EQ(ctx->cmdQueue[q][1], q);
  }
  ctx->cmdQueue[0][5] = 1;  // seat 0's command went void
  // With no delay left, this very call pops. The void command is used up with an event but leaves
  // no action pending.
  ctx->schedDelay = 0;
  QvBattleCmdSchedule(ctx);
  EXPECT_EQ(Event(), Cut("sched-pop-empty"));
  ASSERT_EQ(ctx->cmdQueueCount, 2);
  EXPECT_EQ(ctx->cmdQueue[0][0], 1);
  EXPECT_EQ(ctx->cmdQueue[0][1], 1);
  EXPECT_EQ(ctx->cmdQueue[1][0], 2);
  EXPECT_EQ(ctx->cmdQueue[1][1], 2);
  EXPECT_EQ(rig.Get(0x99D4), 1) << "the game's queue moves up";
  EXPECT_EQ(rig.Get(0x99D5), 2);
  EXPECT_EQ(rig.Get(0x99D6), 0xFF);
  EXPECT_EQ(rig.Get(0x99D8), 3);
  EXPECT_EQ(ctx->pcActPending, 0);
}

TEST_F(Sched, ThePopLeavesAnEmptyGameQueueAtZeroAndTheDemoQueueAlone) {
  // Both commands are void, so neither pop leaves an action pending and two calls in a row can
  // empty the queue.
  Queue(0, 0, 0, 0, -1, 1);
  Queue(1, 0, 0, 0, -1, 1);
  rig.Set(0x99D8, 0);  // the game's queue says empty: it stays so, not 255
  rig.Set(0x99D4, 0xFF);
  QvBattleCmdSchedule(ctx);
  EXPECT_EQ(rig.Get(0x99D8), 0);
  // In a demo battle the context's queue still pops, down to 0, but the bytes from 0x99D4 on and
  // their count must keep the values set here.
  ctx->demoBattle = 1;
  rig.Set(0x99D4, 1);
  rig.Set(0x99D5, 2);
  rig.Set(0x99D8, 2);
  QvBattleCmdSchedule(ctx);
  EXPECT_EQ(ctx->cmdQueueCount, 0);
  EXPECT_EQ(rig.Get(0x99D4), 1) << "the demo's own queue is not shifted here";
  EXPECT_EQ(rig.Get(0x99D8), 2);
}

TEST_F(Sched, WaitsFiveFreeFramesAfterABusyOneBeforeItPops) {
  Queue(0, 0, 0, 0, -1);
  // A live action makes this a busy frame, which sets the delay back to 5 without touching the
  // queue.
  ctx->actionLive = 1;
  QvBattleCmdSchedule(ctx);
  EXPECT_EQ(ctx->schedDelay, 5);
  ctx->actionLive = 0;
  for (int32_t i = 0; i < 5; i++) {
    QvBattleCmdSchedule(ctx);
    EXPECT_EQ(ctx->cmdQueueCount, 1) << "free frame " << i + 1;
    // The delay runs 4, 3, 2, 1, 0 over the five free frames. The call that brings it to 0 still
    // does not pop; only the sixth free call does.
    EXPECT_EQ(ctx->schedDelay, 4 - i);
  }
  QvBattleCmdSchedule(ctx);
  EXPECT_EQ(ctx->cmdQueueCount, 0);
  EXPECT_EQ(ctx->pcActPending, 1);
}

TEST_F(Sched, AnEmptyQueueAndAScheduledDispatchHoldTheScheduler) {
  ctx->schedDelay = 0;
  QvBattleCmdSchedule(ctx);
  EXPECT_EQ(ctx->schedDelay, 5) << "an empty queue is a busy frame";
  Queue(0, 0, 0, 0, -1);
  ctx->schedDelay = 0;
  // Due at frame 120 while the battle is at 100. Unlike the empty queue above, this hold does not
  // rearm the delay: it stays 0 and the command stays queued.
  ctx->schedDueFrame = 120;
  QvBattleCmdSchedule(ctx);
  EXPECT_EQ(ctx->cmdQueueCount, 1);
  EXPECT_EQ(ctx->schedDelay, 0);
}

TEST_F(Sched, APlainAttackIsWorkedOutAndLeftPending) {
  // Seat 1 with neither tech nor item is a plain attack; enemy index 2 becomes combatant 5 in the
  // context's target list and in the byte at 0xAECC.
  Queue(1, 2, 0, 0, -1);
  ctx->schedDelay = 0;
  QvBattleCmdSchedule(ctx);
  EXPECT_EQ(rig.Get(0xB18B), 1);
  EXPECT_EQ(rig.Get(0xB3F4), 1);
  EXPECT_EQ(rig.Get(kQvBattleCmdRecord + 7), 0x00) << "bit 6 cleared at the pop";
  EXPECT_EQ(rig.Get(0xAECB), 1);
  EXPECT_EQ(rig.Get(0xAECC), 5);
  EXPECT_EQ(rig.Get(0xAD8D), 1);
  EXPECT_EQ(rig.Get(0xAE91), 1);
  // The action's type as the tests see it: 1 for a plain attack, 2 for a tech, 3 for an item.
  EXPECT_EQ(rig.Get(0xAE92), 1);
  EXPECT_EQ(ctx->targetCount, 1);
  EXPECT_EQ(ctx->targets[0], 5);
  EXPECT_EQ(ctx->targetHit[0], 1);
  EXPECT_EQ(ctx->actionTechId, 0);
  EXPECT_EQ(ctx->pcActPending, 1);
  EXPECT_EQ(ctx->pcActSeat, 1);
  EXPECT_EQ(ctx->pcActTarget, 5);
  EXPECT_EQ(ctx->pcActTech, 0);
  EXPECT_EQ(ctx->pcActItem, 0);
}

TEST_F(Sched, APlainAttackKeepsAnEmptySlotAndTakesTheFirstEnemyWithoutOne) {
  Queue(0, 6, 0, 0, -1);  // slot 6 holds no enemy: the attack retargets later
  // Enemy index -1 names no target, so the scheduler picks the first targetable enemy. Index 6 in
  // the command before it is kept as 3 + 6 = 9, although that slot is empty.
  Queue(2, -1, 0, 0, -1);
  rig.Set(0xAEC9, 0xFF);  // enemy 3 is not targetable: the first is 4
  ctx->schedDelay = 0;
  QvBattleCmdSchedule(ctx);
  EXPECT_EQ(ctx->pcActTarget, 9);
  // Stands in for the start call, which takes the pending action before the next command is
  // popped.
  ctx->pcActPending = 0;
  QvBattleCmdSchedule(ctx);
  EXPECT_EQ(ctx->pcActTarget, 4);
}

TEST_F(Sched, ASeatThatCannotActIsDroppedWithoutAReload) {
  Queue(0, 0, 0, 0, -1);
  Fall(0);
  ctx->schedDelay = 0;
  QvBattleCmdSchedule(ctx);
  EXPECT_EQ(Event(), Cut("sched-pop-empty"));
  // The gauge byte stays 0 instead of becoming 40. A seat that cannot act gets the same event as a
  // void command, and no reload.
  EXPECT_EQ(rig.Get(0xAFAB), 0);
  EXPECT_EQ(ctx->pcActPending, 0);
  EXPECT_EQ(ctx->cmdQueueCount, 0);
}

TEST_F(Sched, NoTargetReloadsTheGaugeSilently) {
  Queue(1, -1, 0, 0, -1);
  for (uint32_t k = 0; k < 8; k++) rig.Set(0xAEC9 + k, 0xFF);
  rig.Set(0xA6DA, 1);  // seat 1 is on the ready list
  rig.Set(0xA6DE, 1);
  ctx->schedDelay = 0;
  // Counting events shows the silence better than reading the name, which would still hold the
  // last event.
  const int32_t events = ctx->eventCount;
  QvBattleCmdSchedule(ctx);
  EXPECT_EQ(ctx->eventCount, events);
  // 40 + 1, seat 1's own reload value.
  EXPECT_EQ(rig.Get(0xAFAB + 1), 41);
  EXPECT_EQ(rig.Get(0xA6DA), 0xFF) << "the seat left the ready state";
  EXPECT_EQ(ctx->pcActPending, 0);
}

struct DropCase {
  const char* what;
  // The item's kind byte: 3 in the low bits is a revive and needs a fallen target, 0 is healing
  // and needs a standing one. The two accepted cases also set bit 7, which does not change that
  // pairing.
  uint8_t kind;
  int targetFallen;
  int dropped;
};

class SchedItemTarget : public Sched, public testing::WithParamInterface<DropCase> {};

TEST_P(SchedItemTarget, ChecksTheItemsKindAgainstThePartyTarget) {
  const DropCase& c = GetParam();
  QvTestRom rom = QvTestRomMake();
  QvTestBattleRomItem(rom, 0x21, 0x80, c.kind);
  QvTestBattleRomInstall install(rom);
  if (c.targetFallen) Fall(2);
  Queue(0, -1, 0, 0x21, 2);
  ctx->schedDelay = 0;
  QvBattleCmdSchedule(ctx);
  if (c.dropped) {
    EXPECT_EQ(Event(), Cut("sched-drop-target")) << c.what;
    EXPECT_EQ(rig.Get(0xAF23), 1) << c.what;
    // Here the seat itself can act and only its target does not fit, so it gets its reload, unlike
    // a seat that has fallen.
    EXPECT_EQ(rig.Get(0xAFAB), 40) << c.what << ": the gauge reloaded";
    EXPECT_EQ(ctx->pcActPending, 0) << c.what;
  } else {
    EXPECT_EQ(ctx->pcActPending, 1) << c.what;
    EXPECT_EQ(ctx->pcActTarget, 2) << c.what;
    EXPECT_EQ(ctx->pcActItem, 0x21) << c.what;
    EXPECT_EQ(rig.Get(0xAE92), 3) << c.what;
    EXPECT_EQ(rig.Get(0xAE93), 0x21) << c.what;
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, SchedItemTarget,
                         testing::Values(DropCase{"revive on a standing member", 3, 0, 1},
                                         DropCase{"healing on a fallen member", 0, 1, 1},
                                         DropCase{"revive on a fallen member", 0x83, 1, 0},
                                         DropCase{"healing on a standing member", 0x80, 0, 0}));

TEST_F(Sched, AnAbsentPartyTargetFallsBackOnTheSeatItself) {
  // The fixture's own battle has three seats, so the absent seat needs a second rig with two.
  QvBattleFrameRig two{2, 3};
  QvBattleNoneValues(two.ctx.get());
  QvTestRom rom = QvTestRomMake();
  QvTestBattleRomItem(rom, 0x21, 0x80, 0);
  QvTestBattleRomInstall install(rom);
  // Queue() writes to the fixture's context and rig, so the entry for the two-seat battle is
  // filled in by hand in the same column order.
  int32_t* e = two.ctx->cmdQueue[two.ctx->cmdQueueCount++];
  const int32_t v[6] = {1, -1, 0, 0x21, 2, 0};  // seat 2 is not in the battle
  for (int32_t i = 0; i < 6; i++) e[i] = v[i];
  QvBattleCmdSchedule(two.ctx.get());
  EXPECT_EQ(two.ctx->pcActTarget, 1);
}

// A tech aimed at an enemy group whose area holds nobody becomes the
// empty-area action of its participants. Waits for an area record of the
// group in the fixture's ROM (the area list's shapes write $99C0; without a
// record it lists combatant 0 and the tech runs).
TEST_F(Sched, DISABLED_AnEnemyGroupTechWithAnEmptyAreaBecomesTheEmptyAreaAction) {
  QvTestRom rom = QvTestRomMake();
  QvTestBattleRomTech(rom, 0x30, 17, 1);
  const uint8_t chars[3] = {0, 0xFF, 0xFF};
  const uint8_t costs[3] = {1, 0, 0};
  QvTestBattleRomTechParty(rom, 0x30, 1, chars, costs);
  QvTestBattleRomInstall install(rom);
  rig.Set(0xAEFF, 0);
  rig.Set(0xB1BE, 0);  // character 0 sits in seat 0
  rig.Set(0x5E2D + 0x07, 10);  // seat 0's MP covers the tech's cost
  for (uint32_t k = 0; k < 8; k++) rig.Set(0x96F8 + k, 0);  // nobody in the area
  for (uint32_t c = 3; c <= 10; c++) rig.Set(0xAEFF + c, 0xFF);
  Queue(0, 0, 0x30, 0, -1);
  QvBattleCmdSchedule(ctx);
  EXPECT_EQ(Event(), Cut("sched-empty-area"));
  EXPECT_EQ(rig.Get(0xAE93), 0x7B);
  EXPECT_EQ(ctx->emptyArea, 0x30);
  EXPECT_EQ(ctx->pcActPending, 1);
  EXPECT_EQ(ctx->pcActTarget, -1);
}

TEST_F(Sched, ATechTheBookkeepingBlocksIsDroppedAndItsSeatReloaded) {
  // Without the tech bookkeeping every tech counts as blocked.
  Queue(2, 0, 0x05, 0, -1);
  // Seat 2 starts out ready, with its flag, its list entry and a count of 1, so that the drop has
  // something to undo: flag 0, entry 0xFF and gauge 40 + 2 = 42.
  rig.Set(0xB188 + 2, 1);
  rig.Set(0xA6DB, 2);
  rig.Set(0xA6DE, 1);
  QvBattleCmdSchedule(ctx);
  EXPECT_EQ(Event(), Cut("sched-drop-tech"));
  EXPECT_EQ(rig.Get(0xAFAB + 2), 42);
  EXPECT_EQ(rig.Get(0xB188 + 2), 0);
  EXPECT_EQ(rig.Get(0xA6DB), 0xFF);
  EXPECT_EQ(ctx->pcActPending, 0);
}

TEST_F(Sched, ATechWithAPartyTargetIsCheckedByItsArea) {
  QvTestRom rom = QvTestRomMake();
  // Area 3 is handled like the item kind: seat 1 is standing, so a revive on it is dropped and
  // seat 0's gauge goes back to 40.
  QvTestBattleRomTech(rom, 0x12, 3, 0);  // a revive
  QvTestBattleRomInstall install(rom);
  Queue(0, -1, 0x12, 0, 1);
  QvBattleCmdSchedule(ctx);
  EXPECT_EQ(Event(), Cut("sched-drop-target"));
  EXPECT_EQ(rig.Get(0xAFAB), 40);
}

// Through the tech bookkeeping and the tech effects: a usable single-enemy
// tech is cast on its target.
TEST_F(Sched, ASingleEnemyTechIsCastOnItsTarget) {
  QvTestRom rom = QvTestRomMake();
  QvTestBattleRomTech(rom, 0x05, 7, 0);  // one enemy
  // One participant, character 0, at a cost of 2. With the seat bytes set to 0 below, the tech is
  // usable and seat 0 pays: 10 MP becomes 8.
  const uint8_t chars[3] = {0, 0xFF, 0xFF};
  const uint8_t costs[3] = {2, 0, 0};
  QvTestBattleRomTechParty(rom, 0x05, 1, chars, costs);
  QvTestBattleRomInstall install(rom);
  rig.Set(0xAEFF, 0);
  rig.Set(0xB1BE, 0);
  rig.Set(Rec(0) + 7, 10);  // MP
  Queue(0, 1, 0x05, 0, -1);
  QvBattleCmdSchedule(ctx);
  // The fields below describe a pending action, so there is no point in checking them when none
  // was left.
  ASSERT_EQ(ctx->pcActPending, 1);
  EXPECT_EQ(ctx->pcActTech, 0x05);
  EXPECT_EQ(ctx->pcActTarget, 4);
  EXPECT_EQ(rig.Get(0xAE93), 0x05);
  EXPECT_EQ(rig.Get(0xAE92), 2);
  EXPECT_EQ(rig.Get(0xAE91), 0);
  EXPECT_EQ(rig.Get(0xAECB), 1);
  EXPECT_EQ(rig.Get(0xAECC), 4);
  EXPECT_EQ(rig.Get(Rec(0) + 7), 8) << "the MP paid";
}

TEST_F(Sched, StartOpensThePendingAttack) {
  Queue(1, 2, 0, 0, -1);
  QvBattleCmdSchedule(ctx);
  ASSERT_EQ(ctx->pcActPending, 1);
  // A start value other than 0 shows that the wipe adds one to this byte, 7 to 8, and does not
  // simply set it.
  rig.Set(0xA0FD, 7);
  QvBattlePcActionStart(ctx);
  EXPECT_EQ(ctx->pcActPending, 0);
  EXPECT_EQ(ctx->actionLive, 1);
  EXPECT_EQ(ctx->actor, 1);
  EXPECT_EQ(ctx->target, 5);
  EXPECT_EQ(ctx->actionStart, 100);
  EXPECT_EQ(ctx->actionIsTech, 0);
  EXPECT_EQ(ctx->strikeDone, 0);
  EXPECT_EQ(ctx->damageShown, 0);
  EXPECT_EQ(rig.Get(0xA013), 1);
  EXPECT_EQ(rig.Get(0xA0FD), 8) << "the pose ladders are wiped";
  EXPECT_EQ(Event(), Cut("pc-act"));
  // Nothing pending: nothing opens.
  ctx->actionLive = 0;
  // The first start used up the pending action, so a second call must not raise actionLive again.
  QvBattlePcActionStart(ctx);
  EXPECT_EQ(ctx->actionLive, 0);
}

TEST_F(Sched, StartLeavesTheLaddersToAScheduledWipe) {
  ctx->pcActPending = 1;
  ctx->pcActSeat = 0;
  ctx->pcActTarget = 3;
  // The skip works once: the start leaves the byte at 0xA0FD alone and clears the flag, so the
  // next start wipes again.
  ctx->ladderWipeSkip = 1;
  QvBattlePcActionStart(ctx);
  EXPECT_EQ(rig.Get(0xA0FD), 0);
  EXPECT_EQ(ctx->ladderWipeSkip, 0);
}

TEST_F(Sched, StartOpensTheEmptyAreaActionBare) {
  ctx->pcActPending = 1;
  ctx->pcActSeat = 1;
  ctx->pcActTarget = -1;
  ctx->pcActTech = 0x7D;
  ctx->emptyArea = 0x30;
  // Set to the opposite of what the start must leave, so that the checks on strikeDone and
  // actionBare cannot pass by accident.
  ctx->strikeDone = 0;
  ctx->actionBare = 1;
  rig.Set(0xAE91, 1);
  rig.Set(0xAE93, 0x7D);
  // The mask counts combatants from the top bit: 0x80 >> 3 = 0x10 is combatant 3. It supplies the
  // target because the pending one is -1.
  rig.Set(0xAE96, 0x10);  // the empty area's mask, as its set-up leaves it: combatant 3
  QvBattlePcActionStart(ctx);
  EXPECT_EQ(Event(), Cut("pc-act-empty-area"));
  EXPECT_EQ(ctx->actor, 1);
  EXPECT_EQ(ctx->target, 3);
  EXPECT_EQ(ctx->targets[0], 3);
  EXPECT_EQ(ctx->targetCount, 1);
  EXPECT_EQ(ctx->actionTechId, 0x7D);
  EXPECT_EQ(ctx->actionSpan, 0x7FFF);
  // The strike and its damage count as done from the outset, whereas a plain attack opens with
  // both at 0.
  EXPECT_EQ(ctx->strikeDone, 1);
  EXPECT_EQ(ctx->damageShown, 1);
  EXPECT_EQ(ctx->weaponSfxState, 2);
  EXPECT_EQ(ctx->actionBare, 0);
  EXPECT_EQ(ctx->walkArriveFrame, -1);
  EXPECT_EQ(rig.Get(0xA014), 1);
  EXPECT_EQ(rig.Get(0xA013), 1);
}

TEST_F(Sched, AreaHeaderSpreadsTheActionRecordAndItsLinkedPairs) {
  QvTestRom rom = QvTestRomMake();
  // Seven different bytes, so a byte that lands at the wrong address shows up. Four of them also
  // select a linked pair: 0x44 the sound pair, 0x55 the first, 0x66 the second and 0x11 the head
  // pair.
  const uint8_t record[7] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77};
  QvTestActionRecord(rom, 0x7D, record);
  QvTestActionPair(rom, kQvTestPairSound, 0x44, 0xA1, 0xA2);
  QvTestActionPair(rom, kQvTestPairFirst, 0x55, 0xB1, 0xB2);
  QvTestActionPair(rom, kQvTestPairSecond, 0x66, 0xC1, 0xC2);
  QvTestActionPair(rom, kQvTestPairHead, 0x11, 0xD1, 0xD2);
  QvTestActionPartners(rom, 2, 0x01, 0x00);
  QvTestBattleRomInstall install(rom);
  rig.Set(0xAE91, 2);
  rig.Set(0xAE93, 0x7D);
  rig.Set(0xAE94, 0xC0);
  // Bit 7 asks for the default partner: seat 2's table entry gives 0x01, which ends up at 0xA015.
  // The second partner, 0x03, has no such bit and is copied as it stands.
  rig.Set(0xAE97, 0x80);  // the first partner defaults
  rig.Set(0xAE98, 0x03);
  // Positions are copied only once the combatants are placed. Actor 2 and the partners 1 and 3
  // then index both position tables, so 0x60 and 0x48 come from the first, 0x70 and 0x33 from the
  // second.
  ctx->cmbPlaced = 1;
  rig.Set(0x1D0C + 2, 0x60);
  rig.Set(0x1D23 + 2, 0x70);
  rig.Set(0x1D0C + 1, 0x48);
  rig.Set(0x1D23 + 3, 0x33);
  EXPECT_EQ(QvBattleAreaHeaderLoad(ctx), 2);
  // 0xC0 arrives without its top bit.
  EXPECT_EQ(rig.Get(0xA0B3), 0x40);
  EXPECT_EQ(rig.Get(0xA014), 2);
  EXPECT_EQ(rig.Get(0xA015), 0x01);
  EXPECT_EQ(rig.Get(0xA016), 0x03);
  EXPECT_EQ(rig.Get(0x99AF), 0x60);
  EXPECT_EQ(rig.Get(0x99B0), 0x48);
  EXPECT_EQ(rig.Get(0x99B2), 0x70);
  EXPECT_EQ(rig.Get(0x99B4), 0x33);
  // Addresses and the bytes expected there: the seven record bytes first, then the four pairs.
  const struct {
    uint32_t at;
    uint8_t v;
  } want[] = {{0x9877, 0x11}, {0x987A, 0x22}, {0x987B, 0x33}, {0x987E, 0x44}, {0x9881, 0x55},
              {0x9884, 0x66}, {0x987C, 0x77}, {0x987F, 0xA1}, {0x9880, 0xA2}, {0x9882, 0xB1},
              {0x9883, 0xB2}, {0x9885, 0xC1}, {0x9886, 0xC2}, {0x9878, 0xD1}, {0x9879, 0xD2}};
  for (const auto& x : want) EXPECT_EQ(rig.Get(x.at), x.v) << "$" << std::hex << x.at;
}

TEST_F(Sched, AreaHeaderWithoutTheImageKeepsTheHeaderBytes) {
  rig.Set(0xAE91, 0);
  rig.Set(0xAE97, 0x80);
  // A value that is neither 0 nor a record byte tells "left alone" from "cleared". Without a ROM
  // image the partner byte 0x80 also stays undecoded, but the actor is still returned.
  rig.Set(0x9877, 0x5A);
  EXPECT_EQ(QvBattleAreaHeaderLoad(ctx), 0);
  EXPECT_EQ(rig.Get(0xA015), 0x80);
  EXPECT_EQ(rig.Get(0x9877), 0x5A);
  EXPECT_EQ(rig.Get(0x99AF), 0) << "not placed: no positions copied";
}

TEST_F(Sched, FrozenReleaseRunsOnlyAWaitingPass) {
  // The byte at 0x993A is the waiting mark: without it the call changes nothing, with it both
  // bytes go to 0.
  rig.Set(0x00E5, 3);
  QvBattleFrozenRelease(ctx);
  EXPECT_EQ(rig.Get(0x00E5), 3);
  rig.Set(0x993A, 1);
  QvBattleFrozenRelease(ctx);
  EXPECT_EQ(rig.Get(0x993A), 0);
  EXPECT_EQ(rig.Get(0x00E5), 0);
}

struct ReadyList : Sched {
  // Puts seats on the ready list. An entry's place is the seat number itself, so {0, 2} leaves 0,
  // 0xFF, 2 with a count of 2; open must be one of the seats, as it goes into both the open entry
  // and the open seat.
  void OnList(std::initializer_list<int32_t> seats, int32_t open) {
    for (int32_t s : seats) rig.Set(0xA6D9 + uint32_t(s), uint8_t(s));
    rig.Set(0xA6DE, uint8_t(seats.size()));
    rig.Set(0xA6DD, uint8_t(open));
    rig.Set(0x95D5, uint8_t(open));
  }
};

TEST_F(ReadyList, TheOpenSeatLeavingClosesItsMenusAndOpensTheFirstStillOnTheList) {
  OnList({0, 2}, 2);
  // Menu and cursor bytes, set so that closing them can be seen. They are cleared only when the
  // seat that leaves is the open one.
  for (uint32_t a : {0xA86Bu, 0x9609u, 0x960Eu, 0x9614u, 0x95DBu, 0x99E0u, 0xA862u}) rig.Set(a, 1);
  ctx->techMenuOpen = 1;
  QvBattleReadyLeave(ctx, 2);
  EXPECT_EQ(rig.Get(0xA6DB), 0xFF);
  EXPECT_EQ(rig.Get(0xA6DE), 1);
  EXPECT_EQ(rig.Get(0xA6DF), 0xFE);
  EXPECT_EQ(rig.Get(0x95D5), 0);
  EXPECT_EQ(rig.Get(0xA6DD), 0);
  for (uint32_t a : {0xA86Bu, 0x9609u, 0x960Eu, 0x9614u, 0x95DBu, 0x99E0u, 0xA862u})
    EXPECT_EQ(rig.Get(a), 0) << "$" << std::hex << a;
  EXPECT_EQ(ctx->techMenuOpen, 0);
  // The last seat leaves: with nobody to take over, the open seat goes back to 0xFF.
  QvBattleReadyLeave(ctx, 0);
  EXPECT_EQ(rig.Get(0x95D5), 0xFF);
  EXPECT_EQ(rig.Get(0xA6DE), 0);
}

TEST_F(ReadyList, AnotherSeatLeavingKeepsTheOpenSeatsMenus) {
  OnList({0, 1}, 1);
  rig.Set(0x9609, 1);
  QvBattleReadyLeave(ctx, 0);
  EXPECT_EQ(rig.Get(0xA6D9), 0xFF);
  EXPECT_EQ(rig.Get(0x95D5), 1);
  EXPECT_EQ(rig.Get(0x9609), 1);
  EXPECT_EQ(rig.Get(0xA6DE), 1);
}

TEST_F(ReadyList, ASeatOffTheListLeavesTheGamesReadyQueue) {
  // Seat 0 is only waiting in the queue here, not on the list. Taking it out closes the gap: 2, 0,
  // 1 becomes 2, 1, 0xFF and the count drops from 3 to 2.
  rig.Set(0x95D6, 2);
  rig.Set(0x95D7, 0);
  rig.Set(0x95D8, 1);
  rig.Set(0x95D9, 0xFF);
  rig.Set(0x95DA, 3);
  QvBattleReadyLeave(ctx, 0);
  EXPECT_EQ(rig.Get(0x95D6), 2);
  EXPECT_EQ(rig.Get(0x95D7), 1);
  EXPECT_EQ(rig.Get(0x95D8), 0xFF);
  EXPECT_EQ(rig.Get(0x95DA), 2);
  QvBattleReadyLeave(ctx, 0);  // in neither: nothing
  EXPECT_EQ(rig.Get(0x95DA), 2);
}

TEST_F(ReadyList, PruneTakesTheSeatsThatCannotActOff) {
  OnList({0, 1, 2}, 1);
  for (uint32_t s = 0; s < 3; s++) rig.Set(0xB188 + s, 1);
  // The fallen seat is the open one. The open entry goes forward to seat 2, not back to seat 0,
  // and only seat 1's ready flag is cleared.
  Fall(1);
  QvBattleReadyPrune(rig.w);
  EXPECT_EQ(rig.Get(0xA6DA), 0xFF);
  EXPECT_EQ(rig.Get(0xB189), 0);
  EXPECT_EQ(rig.Get(0xB188), 1);
  EXPECT_EQ(rig.Get(0xA6DD), 2) << "the open entry moves on";
  EXPECT_EQ(rig.Get(0xA6DE), 2);
}

TEST_F(ReadyList, PopOpensTheFirstQueuedSeatWhenNoneIsOpen) {
  rig.Set(0x95D6, 1);
  rig.Set(0x95D7, 2);
  rig.Set(0x95D8, 0xFF);
  rig.Set(0x95DA, 2);
  // Two saved values for seat 1 that opening it copies to 0x95DF + 1 and 0x95EB + 1; the third
  // byte, 7, is reset to 0 instead.
  rig.Set(0xA863 + 1, 9);
  rig.Set(0xA866 + 1, 4);
  rig.Set(0x9F38 + 1, 7);
  QvBattleReadyPop(rig.w);
  EXPECT_EQ(rig.Get(0xA6DA), 1);
  EXPECT_EQ(rig.Get(0xA6DD), 1);
  EXPECT_EQ(rig.Get(0x95DF + 1), 9);
  EXPECT_EQ(rig.Get(0x95EB + 1), 4);
  EXPECT_EQ(rig.Get(0x9F38 + 1), 0);
  EXPECT_EQ(rig.Get(0x95D6), 2);
  EXPECT_EQ(rig.Get(0x95DA), 1);
  EXPECT_EQ(rig.Get(0xA6DE), 1);
  // The second pop still moves seat 2 from the queue to the list, but must not take the menu from
  // seat 1.
  QvBattleReadyPop(rig.w);
  EXPECT_EQ(rig.Get(0xA6DD), 1) << "an open entry stays open";
  EXPECT_EQ(rig.Get(0xA6DB), 2);
}

TEST_F(ReadyList, CycleSkipsSeatsOffTheList) {
  OnList({0, 2}, 0);
  // From 0 a step forward passes the empty entry 1 and lands on 2; the next wraps to 0, and a step
  // back wraps to 2 again.
  QvBattleReadyCycle(rig.w, 1);
  EXPECT_EQ(rig.Get(0xA6DD), 2);
  QvBattleReadyCycle(rig.w, 1);
  EXPECT_EQ(rig.Get(0xA6DD), 0);
  QvBattleReadyCycle(rig.w, -1);
  EXPECT_EQ(rig.Get(0xA6DD), 2);
}

TEST_F(Sched, TheHeldCursorRepeatsAfterSixFramesThenEveryTwo) {
  rig.Set(0x95DC + 1, 0);
  // The last four arguments are Up and Down pressed, then Up and Down held. A press moves the
  // cursor at once and arms the repeat with a wait of 6.
  QvBattleCmdCursorTurn(ctx, 1, 0, 1, 0, 0);
  EXPECT_EQ(rig.Get(0x95DD), 1);
  EXPECT_EQ(ctx->cursorRepeatDir, 1);
  EXPECT_EQ(ctx->cursorRepeatWait, 6);
  // The sixth held frame moves from 1 to 2, then every second frame moves again: 2 wraps to 0 on
  // the eighth, and 1 follows on the tenth.
  const uint8_t want[] = {1, 1, 1, 1, 1, 2, 2, 0, 0, 1};  // held Down, frame by frame
  for (uint8_t v : want) {
    QvBattleCmdCursorTurn(ctx, 1, 0, 0, 0, 1);
    EXPECT_EQ(rig.Get(0x95DD), v);
  }
  // This cancels the repeat without moving: the cursor is still on 1, as the Up press after it
  // lands on 0.
  QvBattleCmdCursorTurn(ctx, 1, 0, 0, 1, 0);  // held Up is not the armed direction
  EXPECT_EQ(ctx->cursorRepeatDir, 0);
  EXPECT_EQ(ctx->cursorRepeatWait, 0);
  QvBattleCmdCursorTurn(ctx, 1, 1, 0, 0, 0);
  EXPECT_EQ(rig.Get(0x95DD), 0);
  QvBattleCmdCursorTurn(ctx, 1, 1, 0, 0, 0);
  EXPECT_EQ(rig.Get(0x95DD), 2) << "Up from 0 wraps to 2";
  EXPECT_EQ(ctx->cursorRepeatDir, -1);
}

struct SchedTrace : Sched {
  // Set while the fixture is constructed, so the variable is in place before SetUp resets the
  // trace state.
  QvTestEnv env{"QV_BATTLE_TRACE", "1"};
  void SetUp() override {
    Sched::SetUp();
    QvBattleTraceTestReset();
    // Capturing starts last, so output from the set-up does not get into the text the tests
    // search.
    testing::internal::CaptureStderr();
  }
  // Ends the capture and returns its text, so it can be called once per test, after the traced
  // call.
  std::string Out() {
    const std::string out = testing::internal::GetCapturedStderr();
    QvBattleTraceTestReset();
    return out;
  }
};

TEST_F(SchedTrace, ABlockedTechPrintsItsDropWithTheLockBytes) {
  Queue(2, 0, 0x05, 0, -1);
  // The three lock bytes are printed as one run of hex digits, 0120FF.
  rig.Set(0xA0D1, 0x01);
  rig.Set(0xA0D2, 0x20);
  rig.Set(0xA0D3, 0xFF);
  QvBattleCmdSchedule(ctx);
  const std::string out = Out();
  EXPECT_NE(out.find("techdrop f100 seat=2 tech=05 B3C8=FF lock=0120FF (C1/D74F -> C1/BC5A)\n"), std::string::npos)
      << out;
}

TEST_F(SchedTrace, AnItemActionPrintsItsItemTrace) {
  ctx->pcActPending = 1;
  ctx->pcActSeat = 0;
  ctx->pcActTarget = 1;
  ctx->pcActItem = 0x21;
  ctx->actionItemId = 0x21;
  ctx->actionAmount = -30;
  ctx->itemChosenIndex = 2;
  rig.Set(0x1583 + 10, 4);  // the count of list entry 2
  // Little-endian hit points: 0x2C + 0x01 * 256 = 300, printed as tavinHP=300. The item id 0x21 is
  // printed in decimal as 33.
  rig.Set(0x5E30, 0x2C);
  rig.Set(0x5E31, 0x01);
  QvBattlePcActionStart(ctx);
  const std::string out = Out();
  const std::string want = "itemtrace f100 pc-act-item   95DB=0 95E5=0 9609=0 960D=00 9F35=00 9F36=00 93EF=00 ";
  EXPECT_NE(out.find(want), std::string::npos) << out;
  EXPECT_NE(out.find(" cnt=4 9877=01 AE93=00 A013=1 tavinHP=300 "), std::string::npos) << out;
  EXPECT_NE(out.find(" heal=-30 itemId=33\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("techact:"), std::string::npos);
}

TEST_F(SchedTrace, ATechActionPrintsItsOpening) {
  ctx->pcActPending = 1;
  ctx->pcActSeat = 0;
  ctx->pcActTarget = 3;
  ctx->pcActTech = 0x05;
  ctx->targetCount = 1;
  ctx->targetDamage[0] = 17;
  // The trace prints the three seats' MP as 12/7/256. The third has only its high byte set, which
  // shows that two bytes are read: 0 + 1 * 256.
  rig.Set(0x5E34, 12);
  rig.Set(0x5EB4, 7);
  rig.Set(0x5F34, 0);
  rig.Set(0x5F35, 1);
  QvBattlePcActionStart(ctx);
  const std::string out = Out();
  // The search text stops at "span=", so the span's value itself is not checked.
  EXPECT_NE(out.find("techact: seat=0 tech=05 tgt=3 n=1 dmg=17 mp=12/7/256 9877=00 span="), std::string::npos) << out;
  EXPECT_NE(out.find("techtrace f100 pc-act-tech "), std::string::npos) << out;
  EXPECT_EQ(ctx->actionIsTech, 1);
  EXPECT_EQ(ctx->walkArriveFrame, -1);
}

}  // namespace
