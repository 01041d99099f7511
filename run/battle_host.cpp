#include "run/battle_host.h"

#include <cstdio>
#include <cstring>

#include "audio/sound_mailbox.h"
#include "base/env_switch.h"
#include "field/field_state.h"
#include "field/pad_word.h"
#include "field/wram.h"
#include "oracle/timing_rules.h"
#include "run/frame_loop.h"
#include "run/not_ported.h"
#include "run/run_record.h"

static QvBattleHostHooks g_hooks{};
static uint8_t g_said;
static uint8_t g_staged[kQvBattleStagedBytes];
static int g_stagedTaken;

static QvEnvSwitch g_swDebugEnd{"QV_BATTLE_DEBUGEND"};

void QvRunBattleReady(QvRunBattle* b) {
  if (!b || b->ready) return;
  b->ready = 1;
  b->musicFrame = -1;
}

QvBattleHostOps QvBattleHostOpsFromSound(const QvSoundBattleHooks& sound) {
  QvBattleHostOps ops{};
  ops.cookie = sound.context;
  ops.postBlock = sound.post;
  ops.voiceCount = sound.voices;
  ops.postAtLine = sound.postAt;
  ops.frameRun = sound.runFrame;
  ops.portRead = sound.readPort;
  return ops;
}

void QvBattleHostHooksSet(const QvBattleHostHooks* hooks) {
  g_hooks = hooks ? *hooks : QvBattleHostHooks{};
  g_said = 0;
}

void QvBattleHostTestReset() {
  QvBattleHostHooksSet(nullptr);
  QvBattleHostOpsSet(nullptr);
  memset(g_staged, 0, sizeof g_staged);
  g_stagedTaken = 0;
  QvEnvForget(&g_swDebugEnd);
}

// ---- The stand-in battle ----

// The script's $D8 posts the battle through $0117 bit 0.
static int32_t StandInRequested(const QvFieldState* s) {
  return s && s->wram && (QvWramRead8(s->wram, 0x7E0117) & 0x01) ? 1 : 0;
}

// One battle frame: the first posts an empty sound command through the host
// callbacks, the last decides the battle.
static void StandInFrame(QvWram* w, QvBattleContext* ctx) {
  ctx->frame++;
  const QvBattleHostOps* ops = QvBattleHostOpsGet();
  if (ctx->frame == 1 && ops) {
    QvWramWrite8(w, 0x7E1E00, 0);
    ops->postBlock(ops->cookie, QvWramBytes(w));
  }
  if (ctx->frame >= kQvBattleStandInFrames) ctx->result = kQvBattleVictory;
}

// The battle's teardown acknowledges the request for the script's $D8.
static void Teardown(QvWram* w) { QvWramWrite8(w, 0x7E0118, QvWramRead8(w, 0x7E0118) | 0x01u); }

static void StandInStage(QvFieldState* s, int32_t stepPerFrame, QvBattleContext* ctx, int32_t* ranWhole,
                         int32_t* staged) {
  if (!ctx || !StandInRequested(s)) return;
  char what[96];
  snprintf(what, sizeof what, "the battle engine (a stand-in battle of %d frames ends in victory)",
           int(kQvBattleStandInFrames));
  QvRunNotPorted(&g_said, what);
  QvWram* w = s->wram;
  for (int32_t i = 0; i < kQvBattleStagedBytes; i++) g_staged[i] = QvWramRead8(w, kQvBattleStagedFirst + uint32_t(i));
  g_stagedTaken = 1;
  QvWramWrite8(w, 0x7E0117, QvWramRead8(w, 0x7E0117) & ~0x01u);
  ctx->frame = 0;
  ctx->result = kQvBattleRunning;
  ctx->pcAttacks = 0;
  ctx->bank7F = QvWramBytes(w) + 0x10000;
  if (stepPerFrame) {
    if (staged) *staged = 1;
    return;
  }
  long cap = QvEnvLong(&g_swDebugEnd, kQvBattleWholeCap);
  if (cap <= 0) cap = kQvBattleWholeCap;
  while (ctx->frame < cap && ctx->result == kQvBattleRunning) StandInFrame(w, ctx);
  Teardown(w);
  QvBattleHostReturn(s, ctx, -1);
  if (ranWhole) *ranWhole = 1;
}

// The battle's input from the pad: a press counts only while its latch is
// clear.
static void Latches(QvRunBattle* b, uint16_t pad) {
  const int a = pad & kQvPadA ? 1 : 0;
  if (!a) b->aReleased = 1;
  b->aLatch = a;
  b->upLatch = pad & kQvPadUp ? 1 : 0;
  b->downLatch = pad & kQvPadDown ? 1 : 0;
  b->leftLatch = pad & kQvPadLeft ? 1 : 0;
  b->rightLatch = pad & kQvPadRight ? 1 : 0;
  b->bLatch = pad & kQvPadB ? 1 : 0;
}

static void StandInStep(QvRun* run, QvFrameLoop* loop) {
  QvFieldState* s = run->field;
  if (!s || !s->wram) return;
  QvRunBattle& b = run->battle;
  QvRunBattleReady(&b);
  Latches(&b, loop->pad);
  StandInFrame(s->wram, &b.context);
  if (b.context.result == kQvBattleRunning) return;
  loop->battle = 0;
  Teardown(s->wram);
  // Under the NMI-hold rule the return plays its first pass now and the
  // field frame's hold runs the others.
  const int nmiHold = QvTimingNmiHold();
  int32_t frames = QvBattleHostReturn(s, &b.context, nmiHold ? 0 : -1);
  if (frames < 0) frames = 0;
  QvRunFieldFrameState& ff = run->fieldFrame;
  ff.holdCount = frames + 4;
  if (nmiHold) {
    ff.returnPass = 0;
    ff.subWait = frames;
    loop->returnHeld = QvTimingIfast() ? 0 : 1;
  }
  b.returned = 1;
  b.returnFrame = int32_t(run->frame);
}

// ---- The glue's entries ----

int32_t QvBattleHostRequested(const QvFieldState* s) {
  if (g_hooks.requested) return g_hooks.requested(g_hooks.user, s);
  return StandInRequested(s);
}

void QvBattleHostStage(QvFieldState* s, int32_t stepPerFrame, QvBattleContext* ctx, int32_t* ranWhole,
                       int32_t* gameOver, int32_t* staged) {
  if (ranWhole) *ranWhole = 0;
  if (staged) *staged = 0;
  if (g_hooks.stage) g_hooks.stage(g_hooks.user, s, stepPerFrame, ctx, ranWhole, gameOver, staged);
  else StandInStage(s, stepPerFrame, ctx, ranWhole, staged);  // never defeated: gameOver stays
}

void QvBattleHostStep(QvRun* run, QvFrameLoop* loop) {
  if (!run || !loop) return;
  if (g_hooks.step) g_hooks.step(g_hooks.user, run, loop);
  else StandInStep(run, loop);
}

// The stand-in battle left the field as it was: nothing to reload.
int32_t QvBattleHostReturn(QvFieldState* s, QvBattleContext* ctx, int32_t type) {
  if (g_hooks.ret) return g_hooks.ret(g_hooks.user, s, ctx, type);
  return 0;
}

void QvBattleHostReloadFlush(QvFieldState* s) {
  if (g_hooks.reloadFlush) g_hooks.reloadFlush(g_hooks.user, s);
}

uint8_t QvBattleHostStagedByte(int32_t i) {
  if (i < 0 || i >= kQvBattleStagedBytes) return 0;
  const uint8_t* copy = g_hooks.stagedBytes ? g_hooks.stagedBytes(g_hooks.user) : (g_stagedTaken ? g_staged : nullptr);
  return copy ? copy[i] : 0;
}
