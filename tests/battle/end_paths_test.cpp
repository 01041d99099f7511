/*
 * Drives the paths that close a battle, from a combatant at zero HP to the module exit, by writing
 * battle memory, making one call per frame and reading memory and context back. The down check
 * judges a single seat; the sweep goes through the seats in turn and tells whether the party is
 * lost. Once the results are done, the handoff check waits for the HP floor and puts the exit
 * machine in state 2, where state 3 is the last form and state 4 the module exit. These stages
 * share exitState, exitStep and endKind in the context, so several tests enter midway by setting
 * them.
 */
#include "battle/end_paths.h"

#include <gtest/gtest.h>

#include "battle/battle_frame.h"
#include "battle/battle_module.h"
#include "battle/battle_results.h"
#include "battle/battle_startup.h"
#include "battle/battle_wram.h"
#include "support/battle_frame_rig.h"
#include "support/battle_ops_recorder.h"
#include "support/temp_files.h"

namespace {

struct Rig {
  QvBattleFrameRig rig{3, 3};
  QvBattleContext* ctx = rig.ctx.get();
  QvWram* w = rig.w;
  QvTestNotes quiet;  // the stand-ins' notes
  Rig() {
    QvBattleContextReset(ctx);
    // Seats 0 to 10 start as 0xFF, which means not in the formation, so a test sees just the
    // combatants it adds with In().
    for (uint32_t c = 0; c <= 10; c++) QvBattleWr8(w, 0xAF0A + c, 0xFF);
  }
  // Both writes matter: a seat left at 0xFF is passed over whatever its HP. Seats 0 to 2 store
  // their own number and later ones add 0x10, so seat 4 stores 0x14.
  void In(int32_t c, uint16_t hp) {
    QvBattleWr8(w, 0xAF0A + uint32_t(c), uint8_t(c < 3 ? c : 0x10 + c));
    QvBattleWr16(w, QvBattleCmbOffset(c) + 0x03, hp);
  }
};

TEST(DownCheck, SortsEachCombatantByItsHpAndFormation) {
  Rig r;
  EXPECT_EQ(QvBattleDownCheck(r.w, 0, 1), 0);  // not in the formation
  r.In(0, 50);
  QvBattleWr8(r.w, QvBattleCmbOffset(0) + 0x1D, 0x80);
  EXPECT_EQ(QvBattleDownCheck(r.w, 0, 1), 1);
  EXPECT_EQ(QvBattleRd8(r.w, QvBattleCmbOffset(0) + 0x1D), 0);  // standing again
  EXPECT_EQ(QvBattleRd8(r.w, 0xB03A), 1);
  r.In(1, 0);
  QvBattleWr8(r.w, 0xB158 + 1, 42);
  EXPECT_EQ(QvBattleDownCheck(r.w, 1, 1), 2);
  EXPECT_EQ(QvBattleRd8(r.w, 0xAEFF + 1), 0xFF);
  EXPECT_EQ(QvBattleRd8(r.w, QvBattleCmbOffset(1) + 0x1D), 0x80);
  EXPECT_EQ(QvBattleRd8(r.w, 0x99DD + 1), 42);  // the gauge back at its base
  r.In(4, 0);
  EXPECT_EQ(QvBattleDownCheck(r.w, 4, 1), 3);
  EXPECT_EQ(QvBattleRd8(r.w, 0xAEB0 + 4), 1);
  EXPECT_EQ(QvBattleRd8(r.w, 0xAEB2), 1);
}

TEST(DownCheck, AnAutoReviveWaitsForAFullCheckThenHealsFiveTimesItsPower) {
  Rig r;
  r.In(2, 0);
  QvBattleWr8(r.w, QvBattleCmbOffset(2) + 0x22, 0x80);
  QvBattleWr8(r.w, QvBattleCmbOffset(2) + 0x39, 30);
  // A last argument of 0 reports the waiting revive as 5 and keeps bit 0x80; the later call with 1
  // spends the bit and returns 4.
  EXPECT_EQ(QvBattleDownCheck(r.w, 2, 0), 5);
  EXPECT_EQ(QvBattleRd8(r.w, QvBattleCmbOffset(2) + 0x22), 0x80);
  EXPECT_EQ(QvBattleDownCheck(r.w, 2, 1), 4);
  EXPECT_EQ(QvBattleRd8(r.w, QvBattleCmbOffset(2) + 0x22), 0);
  // Five times the power of 30 gives 150, left at 0xAD89 with seat 2 named in 0xAECC.
  EXPECT_EQ(QvBattleRd16(r.w, 0xAD89), 150);
  EXPECT_EQ(QvBattleRd8(r.w, 0xAE93), 0x7A);
  EXPECT_EQ(QvBattleRd8(r.w, 0xAECC), 2);
}

TEST(DownSweep, StopsAtTheRevivedSeatAndMarksTheWholePartyDown) {
  Rig r;
  r.In(0, 0);
  r.In(1, 0);
  QvBattleWr8(r.w, QvBattleCmbOffset(1) + 0x22, 0x80);
  r.In(2, 0);
  // Seat 0 is down, but the sweep stops at seat 1 before it has seen seat 2, so the party cannot
  // be marked as lost yet.
  EXPECT_EQ(QvBattleDownSweep(r.ctx, 0, 1), 1);
  EXPECT_EQ(QvBattleRd8(r.w, 0xB2D3), 1);
  EXPECT_EQ(QvBattleRd8(r.w, 0x0024), 0);
  // The revived seat's bit is spent: the sweep now runs to its end.
  EXPECT_EQ(QvBattleDownSweep(r.ctx, 0, 1), 0);
  // 11 is one past the last seat, 10. Seat 1 still has 0 HP here, so with its revive bit gone it
  // counts as down like the others.
  EXPECT_EQ(QvBattleRd8(r.w, 0xB2D3), 11);
  EXPECT_EQ(QvBattleRd8(r.w, 0x0024), 1);
}

TEST(LoopStep, CountsTheLoopUnlessADissolveHoldsIt) {
  Rig r;
  QvBattleWr8(r.w, 0xA0FD, 3);
  QvBattleLoopStep(r.ctx);
  EXPECT_EQ(QvBattleRd8(r.w, 0x0027), 1);
  EXPECT_EQ(QvBattleRd8(r.w, 0xA0FD), 0);
  r.ctx->dissolveSlot = 2;
  // While a dissolve slot is set the step is put off, not dropped: the count stays at 1 and
  // loopStepDeferred remembers it.
  QvBattleLoopStep(r.ctx);
  EXPECT_EQ(QvBattleRd8(r.w, 0x0027), 1);
  EXPECT_EQ(r.ctx->loopStepDeferred, 1);
}

TEST(CantFleePost, PostsOnceWhereFlightIsForbidden) {
  Rig r;
  QvBattleWr16(r.w, 0x99CF, 5);
  QvBattleCantFleePost(r.ctx);  // flight allowed: the hold count stays
  EXPECT_EQ(QvBattleRd16(r.w, 0x99CF), 5);
  QvBattleWr8(r.w, 0x2989, 0x80);
  QvBattleCantFleePost(r.ctx);
  EXPECT_EQ(QvBattleRd16(r.w, 0x99CF), 0);
  EXPECT_EQ(QvBattleRd8(r.w, 0x99D1), 1);
  EXPECT_STREQ(r.ctx->eventName, "cantflee-post");
}

TEST(DefeatRun, LastsAtLeastEightyOneFramesBeforeTheWriteBack) {
  Rig r;
  // A nonzero frame count means the defeat is already under way. The cap of 200 keeps a run that
  // never finishes from hanging the test.
  r.ctx->defeatFrames = 1;
  int32_t frames = 0;
  while (!r.ctx->resultsDone && frames < 200) {
    EXPECT_EQ(QvBattleDefeatRun(r.ctx), 0);
    frames++;
  }
  EXPECT_GE(frames, 81);
  EXPECT_EQ(r.ctx->resultsDone, 1);
  EXPECT_EQ(r.ctx->hpFloorState, 1);
  EXPECT_STREQ(r.ctx->eventName, "defeat-end");
  EXPECT_EQ(QvBattleRd16(r.w, 0x5DDD), 0x0100);
  EXPECT_EQ(QvBattleRd16(r.w, 0x5DF5), 0x0020);
}

// Steps the exit machine until the module exit; the frames it took.
int32_t ExitFrames(Rig& r, int32_t cap) {
  // The count includes the frame that exits, so an exit on the first call gives 1. Reaching the
  // cap gives -1.
  int32_t n = 0;
  while (n < cap) {
    n++;
    // The HUD closes its window the frame after the close is asked for.
    if (QvBattleRd8(r.w, 0xCA1E)) QvBattleWr8(r.w, 0xCA1E, 0);
    if (QvBattleExitRun(r.ctx)) return n;
  }
  return -1;
}

TEST(ExitRun, TheQuietExitPostsNoSoundAndClosesTheHudFifteenStepsEarlier) {
  int32_t frames[2] = {0, 0};
  int32_t posts[2] = {0, 0};
  for (int quiet = 0; quiet < 2; quiet++) {
    QvBattleOpsRecorder ops(0);
    Rig r;
    if (quiet) QvBattleWr8(r.w, 0x2A1F, 0x40);
    r.ctx->endKind = kQvBattleEndVictory;
    r.ctx->exitState = 2;
    r.ctx->exitStep = 5;
    frames[quiet] = ExitFrames(r, 100);
    posts[quiet] = ops.Count(0x81, 0x10);
    EXPECT_EQ(r.ctx->exitState, 0);
    EXPECT_EQ(r.ctx->endKind, kQvBattleEndVictory);
    EXPECT_STREQ(r.ctx->eventName, "module-exit");
  }
  EXPECT_EQ(posts[0], 1);
  EXPECT_EQ(posts[1], 0);
  // Both runs start at the same state and step, so the difference isolates the quiet bit. Two runs
  // that hit the cap would differ by 0 and fail here.
  EXPECT_EQ(frames[0] - frames[1], 15);
}

TEST(ExitRun, ModuleExitHandsTheResultByteAndNamesAnUnwonEnd) {
  Rig r;
  QvBattleWr8(r.w, 0xBB00, 7);
  r.ctx->exitState = 4;
  r.ctx->demoEnded = 1;
  EXPECT_EQ(QvBattleExitRun(r.ctx), 1);
  EXPECT_EQ(QvBattleRd8(r.w, 0x0045), 7);
  EXPECT_EQ(r.ctx->endKind, kQvBattleEndDemo);
  EXPECT_EQ(r.ctx->demoEnded, 0);
  // endKind still holds the demo end from the first exit, yet the second one names flight, because
  // demoEnded was used up.
  r.ctx->exitState = 4;
  EXPECT_EQ(QvBattleExitRun(r.ctx), 1);
  EXPECT_EQ(r.ctx->endKind, kQvBattleEndFlight);
}

TEST(ExitLastForm, ABattleWithoutItsBitsSkipsItInOneFrame) {
  Rig r;
  r.ctx->exitState = 3;
  EXPECT_EQ(QvBattleExitRun(r.ctx), 0);
  EXPECT_EQ(r.ctx->exitState, 4);
  EXPECT_EQ(QvBattleLastFormRunning(), 0);
  EXPECT_EQ(QvBattleExitRun(r.ctx), 1);
}

TEST(ExitLastForm, TheFirstVariantRunsUntilItsEffectIsArmedAndTheHudIsQuiet) {
  QvBattleOpsRecorder ops(0);
  Rig r;
  QvBattleWr8(r.w, 0x2A21, 0x01);
  EXPECT_EQ(QvBattleExitLastForm(r.ctx), 1);
  EXPECT_EQ(QvBattleLastFormRunning(), 1);
  int32_t n = 1;
  while (QvBattleExitLastForm(r.ctx) && n < 1000) {
    n++;
    QvBattleWr8(r.w, 0xCA24, 0);  // the HUD takes each command
  }
  EXPECT_GT(n, 128);
  EXPECT_LT(n, 1000);
  EXPECT_EQ(QvBattleLastFormRunning(), 0);
  EXPECT_EQ(QvBattleExitLastForm(r.ctx), 0);
  // The running query takes no context, so the sequence's progress lives outside the rig and would
  // otherwise carry over into later tests.
  r.ctx->exitState = 4;
  QvBattleExitRun(r.ctx);  // the module exit forgets the sequence
}

TEST(HandoffCheck, WaitsForTheResultsAndTheHpFloorThenEntersTheExit) {
  Rig r;
  EXPECT_EQ(QvBattleHandoffCheck(r.ctx), -1);
  r.ctx->endKind = kQvBattleEndDefeat;
  QvBattleResultsDone(r.ctx);
  QvBattleWr8(r.w, 0x00A4, 3);
  // The check returns 0 both while it waits and when it hands over, so the proof of the handover
  // is exitState, not the return value.
  EXPECT_EQ(QvBattleHandoffCheck(r.ctx), 0);
  EXPECT_EQ(QvBattleHandoffCheck(r.ctx), 0);
  EXPECT_EQ(QvBattleHandoffCheck(r.ctx), 0);  // the floor ran and the exit began
  EXPECT_EQ(r.ctx->exitState, 2);
  EXPECT_EQ(r.ctx->exitStep, 6);
}

}  // namespace
