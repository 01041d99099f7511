// The battle's end paths: the down check and sweep, the loop step, the
// defeat run, the demo end, the run-off, the hand-off from the results and
// the exit machine up to the module exit.
#include "battle/end_paths.h"

#include <cstdio>

#include "battle/action_runner.h"
#include "battle/attack_formula.h"
#include "battle/battle_input.h"
#include "battle/battle_results.h"
#include "battle/battle_rom_tables.h"
#include "battle/battle_sound.h"
#include "battle/battle_status.h"
#include "battle/battle_trace.h"
#include "battle/battle_vblank.h"
#include "battle/battle_wram.h"
#include "battle/combatant_movement.h"
#include "battle/command_scheduler.h"
#include "battle/effect_programs.h"
#include "battle/effect_staging.h"
#include "battle/hud_messages.h"
#include "battle/hud_windows.h"
#include "battle/idle_poses.h"
#include "battle/placement_write_back.h"
#include "battle/pose_ladders.h"
#include "battle/render_snapshot.h"
#include "battle/screen_bits.h"
#include "battle/battle_frame.h"
#include "battle/battle_module.h"
#include "battle/bg_swap_queue.h"
#include "battle/ai_areas.h"
#include "battle/battle_arith.h"
#include "field/wram.h"

// The last-form sequence outlives the context's clears between its frames.
struct LastForm {
  int32_t state;  // 0 not run, 1 running, 2 done
  // variant picks the effect, 1 for id 132 and 2 for id 135. step is the case QvBattleExitLastForm
  // runs next, and count is the frames spent in it, raised before use so that a step's first frame
  // sees 1.
  int32_t variant, step, count;
};
// State 2 sticks here, so the sequence cannot run again until the module exit or
// QvBattleLastFormReset zeroes it.
static LastForm sLastForm;

static uint8_t Rd(const QvBattleContext* ctx, uint32_t off) { return QvBattleRd8(ctx->wram, off); }
static void Wr(QvBattleContext* ctx, uint32_t off, uint32_t v) { QvBattleWr8(ctx->wram, off, v); }
static void Inc(QvBattleContext* ctx, uint32_t off) { Wr(ctx, off, Rd(ctx, off) + 1u); }

// A waiting frozen-input request is served with one input pass.
static void FrozenRelease(QvBattleContext* ctx, const char* pass) {
  if (!Rd(ctx, 0x993A)) return;
  Wr(ctx, 0x993A, 0);
  Wr(ctx, 0x00E5, 0);
  QvBattleInputFrame(ctx, 0, pass);
}

static void SnapUnlessHeld(QvBattleContext* ctx) {
  if (ctx->snapHeld) return;
  QvBattleSnapTake(ctx);
  QvBattleSnapOverlay(ctx);
}

// Who fell, and the auto-revive of a fallen seat.
int32_t QvBattleDownCheck(QvWram* w, int32_t c, int32_t full) {
  // Returns 0 for an empty slot, 1 for one still up, 2 for a fallen seat, 3 for any other fallen
  // slot, 4 for a seat revived on the spot and 5 for a revive left pending because full is 0.
  if (!w || c < 0 || c > 10) return 0;
  const uint32_t uc = uint32_t(c), rec = QvBattleCmbOffset(c);
  if (QvBattleRd8(w, 0xAF0A + uc) == 0xFF) return 0;
  QvBattleWr8(w, rec + 0x1D, QvBattleRd8(w, rec + 0x1D) & 0x7F);
  // The slot is marked as up first; the writes after the test below take these marks back if it is
  // down.
  QvBattleWr8(w, 0xAEFF + uc, QvBattleRd8(w, 0xAF0A + uc));
  QvBattleWr8(w, 0x0024, 0);
  QvBattleWr8(w, 0xB03A + uc, QvBattleRd8(w, 0xB03A + uc) | 1);
  const int seat = c < 3;
  // Past the seats, bit 7 of $AF12+c takes the slot down without a look at the word at +0x03, and
  // such a slot does not get 0x80 in its byte +0x1D.
  if (seat || !(QvBattleRd8(w, 0xAF12 + uc) & 0x80)) {
    if (QvBattleRd16(w, rec + 0x03) != 0) return 1;
    QvBattleWr8(w, rec + 0x1D, 0x80);
  }
  QvBattleWr8(w, 0xB03A + uc, 0);
  QvBattleWr8(w, 0xAEFF + uc, 0xFF);
  QvBattleWr8(w, rec + 0x02, QvBattleRd8(w, rec + 0x02) & 0xFE);
  for (uint32_t i = 0; i < 4; i++) QvBattleWr8(w, rec + 0x1E + i, 0);
  if (!seat) {
    // c is 3-10 here, so the slots' own bytes are $AEB3-$AEBA, and $AEB2 just below them is one
    // flag common to all.
    if (QvBattleRd8(w, 0xAE82 + uc) == 0 && !(QvBattleRd8(w, 0xAF12 + uc) & 0x80)) {
      QvBattleWr8(w, 0xAEB0 + uc, 1);
      QvBattleWr8(w, 0xAEB2, 1);
    }
    return 3;
  }
  QvBattleRomView v{};
  // Without the ROM table the command records are taken as 7 bytes apart: $93EE, $93F5 and $93FC
  // for seats 0-2.
  uint32_t cmd = 0x93EE + 7u * uc;
  if (QvBattleRomViewGet(&v) && QvBattleRomHolds(v, 0x3DA849 + 2 * c, 2)) cmd = QvBattleRomAt16(v, 0x3DA849 + 2 * c);
  QvBattleWr16(w, 0x0006, cmd);
  const uint8_t b1 = QvBattleRd8(w, (cmd + 1) & 0xFFFF);
  if (b1 & 0x10) {
    QvBattleWr8(w, 0xB18B, uc);
    QvBattleWr8(w, (cmd + 1) & 0xFFFF, b1 & ~0x10u);
  }
  if (QvBattleRd8(w, rec + 0x22) & 0x80) {
    // The bit stays set on this return, so a later call with full nonzero can still revive the
    // seat. The down marks above are already written by then.
    if (full == 0) return 5;
    QvBattleWr8(w, rec + 0x22, QvBattleRd8(w, rec + 0x22) & 0x7F);
    // The amount comes from QvBattleMul16 with the record's byte +0x39 and 5 as its operands; it
    // is read back from $002C, kept at $AD89 and entered for c.
    QvBattleWr16(w, 0x0028, QvBattleRd8(w, rec + 0x39));
    QvBattleWr16(w, 0x002A, 5);
    QvBattleMul16(w, 0);
    const uint16_t amount = QvBattleRd16(w, 0x002C);
    QvBattleWr16(w, 0xAD89, amount);
    QvBattleDmgEntrySet(w, c, amount, 1);
    QvBattleWr8(w, 0xB1FD, uc);
    QvBattleWr8(w, 0xB2C7, 0);
    QvBattleWr8(w, 0xB202, 0x80);
    QvBattleStatusAmountStore(w, c);
    QvBattleWr8(w, 0xAECC, uc);
    // These are bytes that RunOffStep also fills for its own action, there with 0x79 in $AE93
    // instead of 0x7A.
    QvBattleWr8(w, 0xAE91, 0x00);
    QvBattleWr8(w, 0xAE92, 0x02);
    QvBattleWr8(w, 0xAE93, 0x7A);
    QvBattleWr8(w, 0xAE94, 0x00);
    QvBattleTargetMaskFirst(w);
    return 4;
  }
  const uint8_t base = QvBattleRd8(w, 0xB158 + uc);
  QvBattleWr8(w, 0xAFAB + uc, base);
  QvBattleWr8(w, 0x99DD + uc, base);
  QvBattleWr8(w, 0x9F22 + uc, base);
  return 2;
}

int32_t QvBattleDownSweep(QvBattleContext* ctx, int32_t from, int32_t kind) {
  if (!ctx || !ctx->wram) return 0;
  QvWram* w = ctx->wram;
  // The sweep stops at the first revive and returns 1 with $B2D3 still at that slot; later slots
  // stay unchecked until another sweep, which can begin further on through from. A full sweep
  // leaves 11 there.
  for (int32_t c = from < 0 ? 0 : from; c <= 10; c++) {
    Wr(ctx, 0xB2D3, uint32_t(c));
    const int32_t r = QvBattleDownCheck(w, c, 1);
    if (r == 4) {
      QvBattleLifelineStage(ctx, c, kind);
      return 1;
    }
    if (c >= 3) {
      // The partner's mark is read as it stands now: a partner further on in the sweep has not
      // been checked yet. Only slot c's own entries are written.
      const uint8_t partner = Rd(ctx, 0x5E12 + uint32_t(c));
      if (Rd(ctx, 0xAEFF + uint32_t(c)) == 0xFF && Rd(ctx, (0xAEFF + uint32_t(partner)) & 0xFFFF) == 0xFF) {
        Wr(ctx, 0xB242 + uint32_t(c - 3), 0xFF);
        Wr(ctx, 0xB2B6 + uint32_t(c - 3), 0);
      }
    }
  }
  Wr(ctx, 0xB2D3, 11);
  // This must follow the loop, because QvBattleDownCheck zeroes $0024 for every occupied slot it
  // looks at.
  if (Rd(ctx, 0xAEFF) == 0xFF && Rd(ctx, 0xAF00) == 0xFF && Rd(ctx, 0xAF01) == 0xFF) Wr(ctx, 0x0024, 1);
  return 0;
}

void QvBattleLoopStep(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram) return;
  // While a dissolve holds a slot, nothing of the step is done; it is only noted as owed.
  if (ctx->dissolveSlot >= 0) {
    ctx->loopStepDeferred = 1;
    return;
  }
  Inc(ctx, 0x0027);
  Wr(ctx, 0xB2C7, 0);
  if (!Rd(ctx, 0xA10E)) Wr(ctx, 0xA0FD, 0);
  QvBattleCantFleePost(ctx);
}

void QvBattleCantFleePost(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram) return;
  if (Rd(ctx, 0xA10E) || QvBattleRd16(ctx->wram, 0x99CF) == 0 || !(Rd(ctx, 0x2989) & 0x80)) return;
  // The request is used up before $99D1 is tested, so a second one is dropped silently instead of
  // waiting for its turn.
  QvBattleWr16(ctx->wram, 0x99CF, 0);
  if (Rd(ctx, 0x99D1)) return;
  Wr(ctx, 0x99D1, 1);
  QvBattleHudMsgShow(ctx, 255);
  QvBattleHudMsgShow(ctx, 117);
  QvBattleTrace(ctx, "cantflee-post");
}

void QvBattleRunOffOpen(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram) return;
  ctx->actionLive = 1;
  ctx->actor = QvBattleAreaHeaderLoad(ctx);
  const uint8_t t = Rd(ctx, 0xA017);
  // Bit 7 means no single target: 0x04 gives target 4, 0x80 gives -1. targetCount is 1 either way.
  ctx->target = (t & 0x80) ? -1 : t;
  ctx->actionTechId = Rd(ctx, 0xAE93);
  ctx->actionItemId = 0;
  ctx->actionIsTech = 1;
  ctx->criticalHit = 0;
  ctx->criticalAnim = 0;
  ctx->actionAmount = 0;
  ctx->targetCount = 1;
  ctx->targets[0] = ctx->target;
  ctx->targetDamage[0] = 0;
  ctx->walkSet = 0;
  // The strike and damage stages are entered as already done, with an amount of 0.
  ctx->critFlash2Done = 1;
  ctx->attackMissed = 0;
  ctx->strikeDone = 1;
  ctx->damageShown = 1;
  ctx->weaponSfxState = 2;
  ctx->walkArriveFrame = ctx->walkHomeFrame = -1;
  ctx->actionStart = ctx->frame;
  // QvBattleExitRun ends the run-off when actionLive drops, not by counting this span.
  ctx->actionSpan = 0x7FFF;
  ctx->actionBare = 1;
  ctx->scriptEndRel = 0;
  ctx->damageShowOff = 0;
  QvBattleTrace(ctx, "run-off-open");
}

void QvBattleEndReadyClear(QvBattleContext* ctx) {
  // tornDown lets the teardown happen once per battle end, however many end paths call it.
  if (!ctx || !ctx->wram || ctx->tornDown) return;
  ctx->tornDown = 1;
  for (int32_t s = 0; s < 3; s++) QvBattleReadyLeave(ctx, s);
  Wr(ctx, 0x95D5, 0xFF);
  QvBattleTrace(ctx, "end-teardown");
}

int32_t QvBattleDefeatRun(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram) return 0;
  const int32_t n = ctx->defeatFrames++;
  QvBattleMoveTick(ctx);
  SnapUnlessHeld(ctx);
  // Frames 0-16 alternate: even ones raise $00E5 and serve a waiting input request, odd ones run
  // the idle schedule and zero $00E5. Frame 16 is even and closes the phase.
  if (n <= 16) {
    if (n & 1) {
      QvBattleIdleSchedule(ctx);
      QvBattleMoveThink(ctx, QvBattleBusy(ctx) ? 0 : 1);
      Wr(ctx, 0x00E5, 0);
    } else {
      Inc(ctx, 0x00E5);
      if (Rd(ctx, 0x993A)) {
        Wr(ctx, 0x993A, 0);
        QvBattleInputFrame(ctx, 0, "defeat");
        Wr(ctx, 0x00EE, 0);
      }
      QvBattleMoveThink(ctx, QvBattleBusy(ctx) ? 0 : 1);
    }
    if (n == 16) {
      Inc(ctx, 0xA0FE);
      Wr(ctx, 0xA10E, 0);
    }
  }
  if (n == 17) {
    for (uint32_t a = 0x5DF1; a <= 0x5DF5; a += 2) QvBattleWr16(ctx->wram, a, 0x0020);
    QvBattleWr16(ctx->wram, 0x5DDD, 0x0100);
    QvBattlePcLadderSet(ctx, 32, 1);
  }
  // This is first true at n = 81; resultsDone keeps later frames from writing back twice, as the
  // counter runs on.
  if (n > 80 && !ctx->resultsDone) {
    QvBattleTrace(ctx, "defeat-end");
    QvBattleExitWriteBack(ctx, 1);
    QvBattleResultsDone(ctx);
  }
  return 0;
}

void QvBattleDemoEnd(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram) return;
  // The demo's seat is seat 0: its ready flag and command record go.
  QvBattleReadyLeave(ctx, 0);
  QvBattleCommandClear(ctx, 0);
  // k is slot k + 3: $AF0D+k and $AF15+k are the bytes QvBattleDownCheck reads at $AF0A+c and
  // $AF12+c. Empty slots and those with bit 7 set are passed over.
  for (uint32_t k = 0; k < 8; k++)
    if (Rd(ctx, 0xAF0D + k) != 0xFF && !(Rd(ctx, 0xAF15 + k) & 0x80)) Wr(ctx, 0x29C6 + 12 * k + 7, 0x40);
  ctx->demoBattle = 0;
  ctx->endKind = kQvBattleEndDemo;
  ctx->demoEnded = 1;
  QvBattleEndReadyClear(ctx);
  QvBattleTrace(ctx, "demo-end");
  QvBattleExitWriteBack(ctx, 1);
  QvBattleResultsDone(ctx);
}

int32_t QvBattleDemoEnded(const QvBattleContext* ctx) { return ctx && ctx->demoEnded ? 1 : 0; }

int32_t QvBattleLastFormRunning() { return sLastForm.state == 1 ? 1 : 0; }

void QvBattleLastFormReset() { sLastForm = LastForm{}; }

int32_t QvBattleHandoffCheck(QvBattleContext* ctx) {
  // -1 means there is nothing to hand off and 0 that the HP step is not finished, so the caller
  // has to ask again next frame.
  if (!ctx || !QvBattleResultsWaiting(ctx) || ctx->victoryFrames != 0) return -1;
  if (!QvBattleHpFloorStep(ctx)) return 0;
  ctx->victoryFrames = 0;
  ctx->defeatFrames = 0;
  QvBattleTrace(ctx, ctx->demoEnded ? "demo-handoff" : ctx->endKind == kQvBattleEndDefeat ? "defeat-handoff"
                                                                                          : "flee-handoff");
  // The exit is entered at step 5, so step 4's writes are skipped and the effect teardown test
  // comes first.
  ctx->exitState = 2;
  ctx->exitStep = 5;
  ctx->exitWait = 0;
  return QvBattleExitRun(ctx);
}

static void ExitSound(QvBattleContext* ctx) {
  Wr(ctx, 0xCD23, 0);
  if (!(Rd(ctx, 0x2A1F) & 0x40)) {
    QvBattleSfxPost(ctx, 0x81, 0x10, 0);
    if (QvBattleTraceOn())
      fprintf(stderr, "battlesfx f%d %s id=10 cmd=81 pan=00 (CD/039E)\n", ctx->frame,
              ctx->endKind == kQvBattleEndVictory  ? "victory"
              : ctx->endKind == kQvBattleEndDefeat ? "defeat"
                                                   : "flee-exit");
  }
  QvBattleTrace(ctx, "exit-sound");
}

static void RunOffStep(QvBattleContext* ctx, int32_t c) {
  if (c == 1) {
    Inc(ctx, 0xCA24);
    Wr(ctx, 0xCCEC, 16);
    QvBattleTrace(ctx, "ranaway-open");
  }
  if (c >= 2 && c <= 92) FrozenRelease(ctx, "frozen");
  if (c == 77) {
    Inc(ctx, 0xCA24);
    Wr(ctx, 0xCCEC, 0);
    Wr(ctx, 0xCCED, 0);
    QvBattleTrace(ctx, "ranaway-close");
  }
  // The action bytes must be in place before frame 95, when QvBattleRunOffOpen takes $AE93 (0x79)
  // as the tech id.
  if (c == 93) {
    QvBattleHudTick(ctx);
    QvBattleEndReadyClear(ctx);
    Inc(ctx, 0xA0FD);
    Wr(ctx, 0xAE92, 0x02);
    Wr(ctx, 0xAE93, 0x79);
    Wr(ctx, 0xAE94, 0x00);
    Wr(ctx, 0xAE95, 0x00);
    Wr(ctx, 0xAE91, 0);
    Wr(ctx, 0xAE96, 0x80);
    QvBattlePcLadderWipe(ctx);
    QvBattleTrace(ctx, "run-off-dispatch");
  }
  if (c == 94) QvBattleActionMarkReset(ctx);
  if (c == 95) QvBattleRunOffOpen(ctx);
  if (c == 104) QvBfxStageAll(ctx, Rd(ctx, 0x987C));
}

static void ExitStep(QvBattleContext* ctx) {
  const int32_t b = ctx->exitStep++;
  if (b == 4) {
    Wr(ctx, 0x0900, 0xFF);
    ctx->shownWin[0] = ctx->shownWin[1] = 0;
  }
  if (b == 5) {
    // This has to come before quiet is read below: bit 7 of $2A21 overrides the quiet bit, which
    // brings back both the sound and the long wait.
    if (Rd(ctx, 0x2A21) & 0x80) Wr(ctx, 0x2A1F, Rd(ctx, 0x2A1F) & ~0x40u);
    if (Rd(ctx, 0xCD0C)) {
      ctx->fxTeardownStep = 1;
      ctx->fxTeardownFull = 1;
      // 21 holds the sound off until step 26 while the teardown runs. Its end lowers the wait to
      // 5, for the sound at step 10 and d = 25, or d = 10 when quiet.
      ctx->exitWait = 21;
    }
  }
  if (ctx->exitWait && ctx->fxTeardownStep > 0 && b >= 5) {
    if (!QvBattleFxTeardownStep(ctx)) ctx->exitWait = 5;
  }
  const int32_t quiet = (Rd(ctx, 0x2A1F) & 0x40) ? 1 : 0;
  if (b == ctx->exitWait + 5) ExitSound(ctx);
  const int32_t d = ctx->exitWait + (quiet ? 5 : 20);
  // With no teardown d is 20, so input requests are served on steps 6 to 20.
  if (!quiet && b > d - 15 && b <= d) FrozenRelease(ctx, "frozen");
  if (b == d) Wr(ctx, 0xCE16, 1);
  if (b == d + 1) {
    Inc(ctx, 0xCA24);
    Wr(ctx, 0xCA25, 12);
  }
  if (b == d + 2) {
    // The low byte starts at 0x80; the HUD counts as closed once $CA1E reads 0 on a later step.
    QvBattleWr16(ctx->wram, 0xCA1E, 0x1780);
    ctx->hudCloseArmed = 1;
    QvBattleTrace(ctx, "hud-close-arm");
  } else if (b > d + 2 && ctx->hudCloseArmed && Rd(ctx, 0xCA1E) == 0) {
    ctx->hudCloseArmed = 0;
    Inc(ctx, 0xCA24);
    Wr(ctx, 0xCA25, 14);
    ctx->exitState = 3;
    QvBattleTrace(ctx, "hud-closed");
  }
}

int32_t QvBattleExitRun(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram || !ctx->exitState) return 0;
  // States: 1 run-off, 2 sound and HUD close, 3 last-form sequence, 4 module exit. Only the module
  // exit returns 1.
  const int32_t c = ctx->exitFrame++;
  QvBattleMoveTick(ctx);
  QvBattleAttachedPlace(ctx);
  SnapUnlessHeld(ctx);
  // This runs ahead of QvBattleActionRun so that the action opened on frame 95 gets its first run
  // in that same frame.
  if (ctx->exitState == 1) RunOffStep(ctx, c);
  QvBattleActionRun(ctx);
  if (ctx->exitState == 1) {
    if (c + 1 >= 96 && !ctx->liveLatch) FrozenRelease(ctx, "frozen");
    // The action opens at c = 95, so the test starts at c = 96; any earlier, actionLive could
    // still be 0 and end the run-off before it began.
    if (c + 1 > 96 && !ctx->actionLive) {
      QvBattleTrace(ctx, "run-off-end");
      QvBattleExitWriteBack(ctx, 3);
      ctx->exitState = 0;
      QvBattleResultsDone(ctx);
    }
    return 0;
  }
  if (ctx->exitState == 2) {
    ExitStep(ctx);
    return 0;
  }
  if (ctx->exitState == 3) {
    if (QvBattleExitLastForm(ctx)) return 0;
    Inc(ctx, 0xCA24);
    Wr(ctx, 0xCA25, 8);
    ctx->exitState = 4;
    return 0;
  }
  // The module exit.
  Wr(ctx, 0x0045, Rd(ctx, 0xBB00));
  ctx->exitState = 0;
  // Victory and defeat are kept. Anything else is settled from demoEnded, which therefore can only
  // be cleared afterwards.
  if (ctx->endKind != kQvBattleEndVictory && ctx->endKind != kQvBattleEndDefeat)
    ctx->endKind = ctx->demoEnded ? kQvBattleEndDemo : kQvBattleEndFlight;
  ctx->demoEnded = 0;
  ctx->demoEndedAfter = 0;
  sLastForm = LastForm{};
  QvBattleTrace(ctx, "module-exit");
  return 1;
}

// The wait of steps 1 and 5: the effect teardown and the background swap
// queue settle and the HUD goes quiet. 1 while it waits.
static int32_t LastFormSettle(QvBattleContext* ctx) {
  if (ctx->fxTeardownStep > 0) QvBattleFxTeardownStep(ctx);
  if (Rd(ctx, 0xCD23)) {
    QvBattleSfxPost(ctx, 0x18, Rd(ctx, 0xCD24), Rd(ctx, 0xCD25));
    Wr(ctx, 0xCD23, 0);
  }
  if (ctx->fxTeardownStep <= 0 && QvBattleFxTeardownDue(ctx)) QvBattleFxTeardownEnter(ctx);
  // The queue runs under state 2 for this one call, then the former state returns, so the hold set
  // in step 0 stays in force elsewhere.
  const int32_t hold = QvBfxExitState();
  QvBfxExitStateSet(2);
  QvBfxBgSwapQueue(ctx);
  QvBfxExitStateSet(hold);
  return Rd(ctx, 0xCE0B) > 1 || Rd(ctx, 0xCA24) || Rd(ctx, 0xCE0A) || Rd(ctx, 0xCCEA) || Rd(ctx, 0xA013);
}

static void LastFormStep(LastForm& lf, int32_t step) {
  // Zeroing count with every change matters: step 3 posts its sound only when it sees n = 1.
  lf.step = step;
  lf.count = 0;
}

int32_t QvBattleExitLastForm(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram) return 0;
  LastForm& lf = sLastForm;
  if (lf.state == 2) return 0;
  if (lf.state == 0) {
    const uint8_t bits = Rd(ctx, 0x2A21);
    const uint8_t result = ctx->wram7f ? ctx->wram7f[0x01EC] : 0;
    lf = LastForm{};
    // Done is assumed first, so both early returns below leave the sequence finished and later
    // calls return 0 at once.
    lf.state = 2;
    if (!(bits & 0x11)) return 0;
    // A nonzero result gives variant 2 for either bit. With result 0, bit 0 gives variant 1, while
    // bit 4 alone (0x10) plays nothing.
    if (result) {
      lf.variant = 2;
      Wr(ctx, 0x99D2, 0);
    } else if (bits & 0x01) {
      lf.variant = 1;
    } else {
      return 0;
    }
    lf.state = 1;
    QvBattleSfxPost(ctx, 0x81, 0x10, 0);
    if (QvBattleTraceOn())
      fprintf(stderr, "exit-last-form f%d CD/%s\n", ctx->frame, lf.variant == 1 ? "0DB1" : "0D93");
    return 1;
  }
  const int32_t n = ++lf.count;
  switch (lf.step) {
    case 0:
      if (n < 16) return 1;
      if (lf.variant == 2) {
        LastFormStep(lf, 3);
        QvBattleSfxPost(ctx, 0x80, 0, 0xFF);
      } else {
        Wr(ctx, 0xCE13, 3);
        Wr(ctx, 0xCE0E, 0x80);
        LastFormStep(lf, 1);
        QvBfxExitStateSet(1);  // a swap asked for now waits for the sequence's own call
      }
      return 1;
    case 1:
    case 5:
      if (LastFormSettle(ctx)) return 1;
      if (lf.step == 5) {
        lf.state = 2;
        return 0;
      }
      LastFormStep(lf, 2);
      return 1;
    case 2:
      if (n < 128) return 1;
      LastFormStep(lf, 3);
      QvBattleSfxPost(ctx, 0x80, 0, 0xFF);
      return 1;
    case 3: {
      // Posted ahead of the stall test, so it sounds once on entry and not again while stallFrames
      // counts down.
      if (n == 1) QvBattleSfxPostNoPan(ctx, 0x10, 0x3A);
      if (ctx->stallFrames > 0) {
        ctx->stallFrames--;
        return 1;
      }
      // The effect loads at once: its begin and header, then its program.
      const int32_t id = lf.variant == 1 ? 132 : 135;
      QvBfxLoadBegin(ctx, id);
      QvBfxLoadHeader(ctx, id);
      QvBfxProgArm(ctx, id);
      Inc(ctx, 0xCA24);
      // Both ways on wait for $CA24, just raised, to return to 0: step 4 tests it alone, step 5 as
      // part of LastFormSettle.
      LastFormStep(lf, lf.variant == 1 ? 5 : 4);
      return 1;
    }
    default:  // 4
      if (Rd(ctx, 0xCA24)) return 1;
      lf.state = 2;
      return 0;
  }
}
