#include "battle/battle_sound.h"

#include <algorithm>
#include <cstdio>

#include "base/env_switch.h"
#include "battle/host_ops.h"
#include "field/wram.h"

namespace {
struct Deferred {
  uint8_t command, id, pan, noPan;
};
int32_t g_line;
int32_t g_pastIntro;
int32_t g_defer;
Deferred g_queue[8];
int32_t g_queued;
}  // namespace

void QvBattleSndFrameStart(int32_t pastIntro) {
  g_line = 0;
  g_pastIntro = pastIntro ? 1 : 0;
}

void QvBattleSndLineRaise(int32_t line) { g_line = std::max(g_line + 1, line); }
int32_t QvBattleSndLine() { return g_line; }

void QvBattleSndPost(QvBattleContext* ctx, QvWram* w) {
  const QvBattleHostOps* ops = QvBattleHostOpsGet();
  if (!ops || !w) return;
  if (!ops->postAtLine) {
    ops->postBlock(ops->cookie, QvWramBytes(w));
    return;
  }
  const int32_t n = ops->postAtLine(ops->cookie, QvWramBytes(w), g_line, g_pastIntro);
  if (n < 1) return;
  if (ctx) ctx->stallFrames += n;
  static QvEnvSwitch sw{"QV_SNDTRACE"};
  if (QvEnvOn(&sw))
    fprintf(stderr, "[snd] battle f%d cmd=%02X p1=%02X: the JSL crossed %d vblank(s) -- the main thread stalls\n",
            ctx ? ctx->frame : 0, QvWramRead8(w, 0x7E1E00), QvWramRead8(w, 0x7E1E01), n);
}

static int32_t Post(QvBattleContext* ctx, int32_t command, int32_t id, int32_t pan, int withPan) {
  const QvBattleHostOps* ops = QvBattleHostOpsGet();
  if (!ops || !ctx || !ctx->wram) return 0;
  QvWram* w = ctx->wram;
  QvWramWrite8(w, 0x7E1E01, uint32_t(id));
  QvWramWrite8(w, 0x7E1E00, uint32_t(command));
  if (withPan) QvWramWrite8(w, 0x7E1E02, uint32_t(pan));
  const int before = withPan && ops->voiceCount ? ops->voiceCount(ops->cookie) : -1;
  QvBattleSndPost(ctx, w);
  static QvEnvSwitch sw{"QV_BATTLE_SFXVOICES"};
  if (withPan && QvEnvOn(&sw))
    fprintf(stderr, "battlesfxout f%d cmd=%02X id=%02X pan=%02X voices %d -> %d\n", ctx->frame, command & 0xFF,
            id & 0xFF, pan & 0xFF, before, ops->voiceCount ? ops->voiceCount(ops->cookie) : -1);
  return 1;
}

int32_t QvBattleSfxPost(QvBattleContext* ctx, int32_t command, int32_t id, int32_t pan) {
  return Post(ctx, command, id, pan, 1);
}

int32_t QvBattleSfxPostNoPan(QvBattleContext* ctx, int32_t command, int32_t id) {
  return Post(ctx, command, id, 0, 0);
}

static int32_t Queue(QvBattleContext* ctx, int32_t command, int32_t id, int32_t pan, int noPan) {
  if (!QvBattleHostOpsGet()) return 0;
  if (g_defer && g_queued < 8) {
    g_queue[g_queued++] = {uint8_t(command), uint8_t(id), uint8_t(noPan ? 0 : pan), uint8_t(noPan)};
    return 1;
  }
  return noPan ? QvBattleSfxPostNoPan(ctx, command, id) : QvBattleSfxPost(ctx, command, id, pan);
}

int32_t QvBattleSfxQueue(QvBattleContext* ctx, int32_t command, int32_t id, int32_t pan) {
  return Queue(ctx, command, id, pan, 0);
}

int32_t QvBattleSfxQueueNoPan(QvBattleContext* ctx, int32_t command, int32_t id) {
  return Queue(ctx, command, id, 0, 1);
}

void QvBattleSfxFlush(QvBattleContext* ctx) {
  g_defer = 0;
  const int32_t n = g_queued;
  g_queued = 0;
  for (int32_t i = 0; i < n; i++) {
    const Deferred& d = g_queue[i];
    if (d.noPan) QvBattleSfxPostNoPan(ctx, d.command, d.id);
    else QvBattleSfxPost(ctx, d.command, d.id, d.pan);
  }
}

void QvBattleSfxDeferSet(int32_t on) { g_defer = on ? 1 : 0; }
int32_t QvBattleSfxQueued() { return g_queued; }

void QvBattleSoundTestReset() {
  g_line = 0;
  g_pastIntro = 0;
  g_defer = 0;
  g_queued = 0;
}
