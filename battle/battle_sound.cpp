/*
 * Sends the battle's sound commands to the host by writing command, id and pan into WRAM at
 * $1E00-$1E02 and then calling the host's post operation. A line counter, restarted each frame and
 * raised as work proceeds, tells the host how far into the frame a post falls, and any vblanks it
 * reports crossed are added to the context's stall frames. While deferral is on, the queue
 * functions hold up to eight commands until the flush posts them in order. The cursor blips at the
 * end choose a routine label from the menu state and post at once.
 */
#include "battle/battle_sound.h"

#include <algorithm>
#include <cstdio>

#include "base/env_switch.h"
#include "battle/battle_trace.h"
#include "battle/battle_wram.h"
#include "battle/host_ops.h"
#include "field/wram.h"

namespace {
// One held command, cut to bytes. noPan records that the flush must leave the pan byte in WRAM
// alone, which a pan of 0 could not express.
struct Deferred {
  uint8_t command, id, pan, noPan;
};
int32_t g_line;
int32_t g_pastIntro;
int32_t g_defer;
Deferred g_queue[8];
int32_t g_queued;
QvEnvSwitch g_sndTrace{"QV_SNDTRACE"};
QvEnvSwitch g_voicesTrace{"QV_BATTLE_SFXVOICES"};
}  // namespace

// Has to run before the frame's first post, or the line would carry on from the previous frame.
void QvBattleSndFrameStart(int32_t pastIntro) {
  g_line = 0;
  g_pastIntro = pastIntro ? 1 : 0;
}

// The line moves on by at least one even for a lower argument: from 40, raising to 30 gives 41 and
// raising to 60 gives 60.
void QvBattleSndLineRaise(int32_t line) { g_line = std::max(g_line + 1, line); }
int32_t QvBattleSndLine() { return g_line; }

void QvBattleSndPost(QvBattleContext* ctx, QvWram* w) {
  const QvBattleHostOps* ops = QvBattleHostOpsGet();
  if (!ops || !w) return;
  // A host without the line-aware operation gets the plain post, and no stall is counted.
  if (!ops->postAtLine) {
    ops->postBlock(ops->cookie, QvWramBytes(w));
    return;
  }
  const int32_t n = ops->postAtLine(ops->cookie, QvWramBytes(w), g_line, g_pastIntro);
  if (n < 1) return;
  // Added rather than assigned, so several posts in one frame accumulate their stalls.
  if (ctx) ctx->stallFrames += n;
  if (QvEnvOn(&g_sndTrace))
    fprintf(stderr, "[snd] battle f%d cmd=%02X p1=%02X: the JSL crossed %d vblank(s) -- the main thread stalls\n",
            ctx ? ctx->frame : 0, QvWramRead8(w, 0x7E1E00), QvWramRead8(w, 0x7E1E01), n);
}

// A result of 1 means the command was handed to the host, not that a sound was started. Without a
// host, context or WRAM nothing is written.
static int32_t Post(QvBattleContext* ctx, int32_t command, int32_t id, int32_t pan, int withPan) {
  const QvBattleHostOps* ops = QvBattleHostOpsGet();
  if (!ops || !ctx || !ctx->wram) return 0;
  QvWram* w = ctx->wram;
  // The block must be filled before QvBattleSndPost, which passes WRAM to the host as it stands.
  QvWramWrite8(w, 0x7E1E01, uint32_t(id));
  QvWramWrite8(w, 0x7E1E00, uint32_t(command));
  // Without a pan, $1E02 keeps whatever the last command left there.
  if (withPan) QvWramWrite8(w, 0x7E1E02, uint32_t(pan));
  // Read before the post so that the trace can show the change; -1 stands for no count.
  const int before = withPan && ops->voiceCount ? ops->voiceCount(ops->cookie) : -1;
  QvBattleSndPost(ctx, w);
  if (withPan && QvEnvOn(&g_voicesTrace))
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
  // With eight already waiting, a further command is not dropped but posted at once, ahead of
  // those in the queue.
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
  // Deferral ends here, so a caller that wants it again must set it again. The count is taken and
  // cleared before the posts, which bypass the queue and so cannot refill it.
  g_defer = 0;
  const int32_t n = g_queued;
  g_queued = 0;
  for (int32_t i = 0; i < n; i++) {
    const Deferred& d = g_queue[i];
    if (d.noPan) QvBattleSfxPostNoPan(ctx, d.command, d.id);
    else QvBattleSfxPost(ctx, d.command, d.id, d.pan);
  }
}

void QvBattleCursorBlip(QvBattleContext* ctx, const char* routine, const char* pass) {
  if (!ctx || !ctx->wram) return;
  const int32_t posted = QvBattleSfxPost(ctx, 0x19, 0x00, 0x80);
  // Without a host the blip is still traced, although nothing was posted.
  if (QvBattleTraceOn() && (posted || !QvBattleHostOpsGet()))
    fprintf(stderr, "battlesfx f%d cursor-blip id=00 pan=80 (C1/%s) pass=%s A013=%d\n", ctx->frame,
            routine ? routine : "", pass ? pass : "", QvBattleRd8(ctx->wram, 0xA013));
}

// The game's menu code plays the blip from a different routine in each
// menu state; the label names that routine.
static const char* ReadySwitchRoutine(QvBattleContext* ctx, int32_t f1, int32_t f2, int32_t a, int32_t b,
                                      int32_t c, int32_t d, const char* pass) {
  // The menu states are tried in a fixed order, $9609 first, then the tech menu, the item menu and
  // the plain case; within each, the first input set decides. Null means no blip.
  const QvWram* w = ctx->wram;
  if (QvBattleRd8(w, 0x9609)) {
    if (f1) return "15EE";
    if (f2) return "1574";
    if (b || d) return "1602";
    if (a || c) return "1611";
    return nullptr;
  }
  if (ctx->techMenuOpen) {
    if (f1) return "1334";
    if (f2) return "1340";
    if (a || c) return "1350";
    if (b || d) return "1360";
    return nullptr;
  }
  if (ctx->itemMenuOpen) {
    if (f1) return "1443";
    if (f2) return "144F";
    if (a) return "145F";
    if (b) return "146F";
    if (c) return "147B";
    if (d) return "1487";
    return nullptr;
  }
  if (f1) return "11D8";
  if (a) return "11B7";
  if (b) return "11C3";
  if (!c && !d) return nullptr;
  // C1/11E1: switching to the next ready member needs a second one.
  const uint8_t ready = QvBattleRd8(w, 0xA6DE);
  // With one member ready the result is null and the switch is silent; with two or more, c is
  // preferred over d when both are set.
  const char* routine = ready >= 2 ? (c ? "11E7" : "121E") : nullptr;
  if (QvBattleTraceOn())
    fprintf(stderr, "battlesfx f%d ready-switch A6DE=%d blip=%d pass=%s (C1/11E1)\n", ctx->frame, ready,
            routine ? 1 : 0, pass ? pass : "");
  return routine;
}

void QvBattleReadySwitchBlip(QvBattleContext* ctx, int32_t f1, int32_t f2, int32_t a, int32_t b, int32_t c,
                             int32_t d, const char* pass) {
  if (!ctx || !ctx->wram) return;
  const char* routine = ReadySwitchRoutine(ctx, f1, f2, a, b, c, d, pass);
  // The blip does not go through the queue, so it sounds even while deferral is on.
  if (routine) QvBattleCursorBlip(ctx, routine, pass);
}

// Turning deferral off does not post what is waiting; those commands stay until QvBattleSfxFlush.
void QvBattleSfxDeferSet(int32_t on) { g_defer = on ? 1 : 0; }
int32_t QvBattleSfxDeferOn() { return g_defer; }
int32_t QvBattleSfxQueued() { return g_queued; }

void QvBattleSoundTestReset() {
  g_line = 0;
  g_pastIntro = 0;
  g_defer = 0;
  // Waiting commands are discarded, not posted.
  g_queued = 0;
  QvEnvForget(&g_sndTrace);
  QvEnvForget(&g_voicesTrace);
}
