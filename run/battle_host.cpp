#include "run/battle_host.h"

#include <cstdio>
#include <cstring>

#include "audio/sound_mailbox.h"
#include "battle_draw/battle_saved.h"
#include "battle_draw/battle_stage.h"
#include "battle_draw/module_link.h"
#include "field/field_state.h"
#include "field/pad_word.h"
#include "field/wram.h"
#include "oracle/timing_rules.h"
#include "run/frame_loop.h"
#include "run/not_ported.h"
#include "run/run_record.h"

enum HostStandIn { kSiEnd, kSiCount };

static QvBattleHostHooks g_hooks{};
static uint8_t g_said[kSiCount];
static int g_stageHooks;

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
  memset(g_said, 0, sizeof g_said);
}

void QvBattleHostTestReset() {
  QvBattleHostHooksSet(nullptr);
  QvBattleHostOpsSet(nullptr);
  QvBattleStageTestReset();
  QvBattleHostSavedTestReset();
  g_stageHooks = 0;
}

// The script's $D8 posts the battle through $0117 bit 0.
int32_t QvBattleHostRequested(const QvFieldState* s) {
  return s && s->wram && (QvWramRead8(s->wram, 0x7E0117) & 0x01) ? 1 : 0;
}

// The end of the battle is not built: the field's request is answered for
// the script's $D8 and nothing else of the field is put back.
static void Teardown(QvWram* w) {
  QvRunNotPorted(&g_said[kSiEnd],
                 "the battle's end (the exit handshake, the return music and the teardown; the field's request is "
                 "only answered)");
  QvWramWrite8(w, 0x7E0117, QvWramRead8(w, 0x7E0117) & ~0x01u);
  QvWramWrite8(w, 0x7E0118, QvWramRead8(w, 0x7E0118) | 0x01u);
}

void QvBattleHostStageHooksInstall() {
  if (g_stageHooks) return;
  g_stageHooks = 1;
  QvBattleStageHooks h{};
  h.teardown = [](void*, QvFieldState* s, QvBattleContext*, int32_t*) {
    if (s && s->wram) Teardown(s->wram);
  };
  h.ret = [](void*, QvFieldState* s, QvBattleContext* ctx, int32_t type) { return QvBattleHostReturn(s, ctx, type); };
  QvBattleStageHooksSet(&h);
}

// The battle's input word: new presses against the previous frame's buttons,
// and the held ones. An A held when the battle starts confirms nothing until
// it has been let go once.
uint32_t QvBattleHostInputBits(QvRunBattle* b, uint16_t pad) {
  const int a = pad & kQvPadA ? 1 : 0, up = pad & kQvPadUp ? 1 : 0, down = pad & kQvPadDown ? 1 : 0;
  const int left = pad & kQvPadLeft ? 1 : 0, right = pad & kQvPadRight ? 1 : 0, bb = pad & kQvPadB ? 1 : 0;
  if (!a) b->aReleased = 1;
  uint32_t in = 0;
  if (a && !b->aLatch && b->aReleased) in |= kQvBattleInA;
  if (up && !b->upLatch) in |= kQvBattleInUp;
  if (down && !b->downLatch) in |= kQvBattleInDown;
  if (up) in |= kQvBattleInUpHeld;
  if (down) in |= kQvBattleInDownHeld;
  if (bb && !b->bLatch) in |= kQvBattleInB;
  if (left && !b->leftLatch) in |= kQvBattleInLeft;
  if (right && !b->rightLatch) in |= kQvBattleInRight;
  if (a) in |= kQvBattleInAHeld;
  if ((pad & kQvPadL) && (pad & kQvPadR)) in |= kQvBattleInLR;
  b->aLatch = a;
  b->upLatch = up;
  b->downLatch = down;
  b->leftLatch = left;
  b->rightLatch = right;
  b->bLatch = bb;
  return in;
}

// One battle frame; at the battle's end the field takes over again.
static void Step(QvRun* run, QvFrameLoop* loop) {
  QvFieldState* s = run->field;
  if (!s || !s->wram) return;
  QvRunBattle& b = run->battle;
  QvRunBattleReady(&b);
  const uint32_t input = QvBattleHostInputBits(&b, loop->pad);
  if (!QvBattleModuleGet()->step(&b.context, loop->edges.f8 ? 1 : 0, input)) return;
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

void QvBattleHostStep(QvRun* run, QvFrameLoop* loop) {
  if (!run || !loop) return;
  if (g_hooks.step) g_hooks.step(g_hooks.user, run, loop);
  else Step(run, loop);
}

// The battle left the field as it was: nothing to reload.
int32_t QvBattleHostReturn(QvFieldState* s, QvBattleContext* ctx, int32_t type) {
  if (g_hooks.ret) return g_hooks.ret(g_hooks.user, s, ctx, type);
  return 0;
}

void QvBattleHostReloadFlush(QvFieldState* s) {
  if (g_hooks.reloadFlush) g_hooks.reloadFlush(g_hooks.user, s);
}
