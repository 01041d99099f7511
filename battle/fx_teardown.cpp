// The effect teardown: once the battle is quiet, the effect left on screen
// is ended in 2 to 21 steps (the tint, the field's video settings again, the
// saved palette row back). In the frame machine's vertical-blank phase the
// work-RAM changes are left as requests it performs later in that frame.
#include <cstdio>

#include "battle/action_runner.h"
#include "battle/battle_frame.h"
#include "battle/battle_input.h"
#include "battle/battle_module.h"
#include "battle/battle_msgbox.h"
#include "battle/battle_results.h"
#include "battle/battle_trace.h"
#include "battle/battle_vblank.h"
#include "battle/battle_wram.h"
#include "battle/death_effects.h"
#include "battle/end_paths.h"

// The first step's length: 1 while $CE0F is set when the teardown starts, else 4.
static int32_t g_firstLen = 4;

// Due only while $CCEA marks an effect left over and no action, victory, exit, demo or reaction is
// in progress.
int32_t QvBattleFxTeardownDue(const QvBattleContext* ctx) {
  if (!ctx || !ctx->wram) return 0;
  const QvWram* w = ctx->wram;
  return QvBattleRd8(w, 0xCE11) == 0 && QvBattleRd8(w, 0xCCEA) != 0 && QvBattleRd8(w, 0xA013) == 0 &&
                 ctx->victoryFrames == 0 && ctx->exitState == 0 && !QvBattleDemoEnded(ctx) && !ctx->demoBattle &&
                 !QvBattleReactBusy(ctx)
             ? 1
             : 0;
}

// Starts on the full path; the step after the first stretch may still switch to the short one.
void QvBattleFxTeardownEnter(QvBattleContext* ctx) {
  if (!ctx) return;
  ctx->fxTeardownCount++;
  ctx->fxTeardownStep = 1;
  ctx->fxTeardownFull = 1;
  if (QvBattleTraceOn() && ctx->wram)
    fprintf(stderr, "battle-fx-teardown f%d enter CCA2=%02X 99D2=%02X CD07=%02X\n", ctx->frame,
            QvBattleRd8(ctx->wram, 0xCCA2), QvBattleRd8(ctx->wram, 0x99D2), QvBattleRd8(ctx->wram, 0xCD07));
}

// Clearing $CCEA also stops QvBattleFxTeardownDue from asking for the same teardown again.
void QvBattleFxTeardownEnd(QvWram* w) {
  if (!w) return;
  QvBattleWr16(w, 0xCCA2, 0);
  QvBattleWr8(w, 0xCCEA, 0);
  QvBattlePalRowRestore(w);
}

// Performs one step a call and returns 1 while more remain, 0 on the last step or when none is
// running.
int32_t QvBattleFxTeardownStep(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram || ctx->fxTeardownStep <= 0) return 0;
  QvWram* w = ctx->wram;
  QvBattleTeardownRequests* req = QvBattleTeardownRequestsGet();
  const int32_t a = ctx->fxTeardownStep++;
  // $CE0F is sampled on step 1 only, so a later change cannot move the steps that follow.
  if (a <= 1) {
    g_firstLen = QvBattleRd8(w, 0xCE0F) ? 1 : 4;
  } else if (req->phase) {
    // In the vertical-blank phase this work is only requested; otherwise a set $993A is cleared
    // and the input frame run here.
    req->frozenPass = 1;
  } else if (QvBattleRd8(w, 0x993A)) {
    QvBattleWr8(w, 0x993A, 0);
    QvBattleWr8(w, 0x00E5, 0);
    QvBattleInputFrame(ctx, 0, "frozen");
  }
  const int32_t first = g_firstLen;
  // Step 5 with a first length of 4, step 2 with 1. Bit 7 of either byte selects the short path,
  // which ends on this same step.
  if (a == first + 1) {
    QvBattleWr8(w, 0xCD0C, 0);
    QvBattleWr8(w, 0xCA92, 0);
    const uint8_t cca2 = QvBattleRd8(w, 0xCCA2);
    if ((QvBattleRd8(w, 0x99D2) & 0x80) || (QvBattleRd8(w, 0xCD07) & 0x80)) {
      ctx->fxTeardownFull = 0;
    } else if (cca2 != 0x86 && (cca2 <= 0x7A || cca2 >= 0x80) &&
               ((QvBattleRd8(w, 0x2A21) & 1) || (QvBattleRd16(w, 0x2C66) & 4))) {
      QvBattleTintLoad(w, 0xEF006);
    }
  }
  if (ctx->fxTeardownFull && a == first + 2) {
    if (req->phase) req->videoCopy = 1;
    else QvBattleFieldVideoCopy(w);
  }
  // The full path ends on step 21 or 18, the short one on step 5 or 2.
  const int32_t last = ctx->fxTeardownFull ? first + 17 : first + 1;
  if (a == last) {
    if (req->phase) req->fxEnd = 1;
    else QvBattleFxTeardownEnd(w);
  }
  if (a < last) return 1;
  ctx->fxTeardownStep = 0;
  if (QvBattleTraceOn())
    fprintf(stderr, "battle-fx-teardown f%d done (%s path)\n", ctx->frame, ctx->fxTeardownFull ? "full" : "short");
  return 0;
}

int32_t QvBattleFxTeardownVblank(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram) return 0;
  if (ctx->exitWait || QvBattleResultsWaiting(ctx) || QvBattleLastFormRunning()) return 0;
  // A teardown already running goes on without the due test. A new one takes its first step in
  // this same call.
  if (ctx->fxTeardownStep <= 0) {
    if (!QvBattleFxTeardownDue(ctx)) return 0;
    QvBattleFxTeardownEnter(ctx);
    QvBattleMsgSkipOnce();
  }
  // The call still returns 1 on the final step, because a step was performed.
  if (!QvBattleFxTeardownStep(ctx)) QvBattleMsgTypeDelay();
  return 1;
}

// Starts a teardown on fewer conditions than QvBattleFxTeardownDue: victory, demo and reaction
// state are not consulted. One already running is left alone.
int32_t QvBattleFxTeardownAfterCounter(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram) return 0;
  const QvWram* w = ctx->wram;
  if (ctx->fxTeardownStep > 0 || ctx->exitWait || QvBattleResultsWaiting(ctx)) return 0;
  if (QvBattleRd8(w, 0xCE11) || QvBattleRd8(w, 0xCCEA) == 0 || QvBattleRd8(w, 0xA013)) return 0;
  QvBattleFxTeardownEnter(ctx);
  // Step 1 is taken at once, so the next call to the step function continues with step 2.
  QvBattleFxTeardownStep(ctx);
  return 1;
}
