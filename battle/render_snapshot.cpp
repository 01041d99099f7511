// The render snapshot. The logic changes the work RAM and the context all
// through a frame; the renderer draws what the console would have shown: the
// state at the end of the previous frame, committed at this frame's vertical
// blank, with the values the picture must show from earlier in that frame
// (the early latch, the frame latch, the pins) laid over it.
#include "battle/render_snapshot.h"

#include <cstring>

#include "battle/battle_module.h"
#include "battle/battle_wram.h"
#include "field/wram.h"

namespace {

// One (context, work RAM) pair. The image is whole: a copy's wram points at
// it, and wram promises all 128 KB.
struct Pair {
  QvBattleContext ctx;
  QvWram wram;
};

struct EarlyLatch {
  const QvBattleContext* ctx;
  int32_t frame;
  uint8_t b99B5[11], b9FF7[11], a013, a0fe;
};

struct FrameLatch {
  const QvBattleContext* ctx;
  int32_t frame;
  uint8_t b9907[38];  // $9907-$992C
  int32_t ascArmed;
  int32_t ascPoseShown[11];
  QvBattleDmgSlot dmgSlots[11];
  int32_t ladderPose[3];        // the seats' published ladder poses
  uint32_t posMask, poseMask;
  uint8_t x[11], y[11];         // pinned positions
  int32_t hop[11];              // pinned pose word (ascCmbHop, low byte at $A4AF + i)
  uint8_t hopX[11];             // pinned $A4A4 + i
};

struct RenderSnap {
  const QvBattleContext* owner;
  int32_t taken, published, stamp;
  EarlyLatch early;
  FrameLatch latch;
  Pair producer, renderer;
};

// Static, all zero (no owner, no latch): two pairs of 22 KB + 128 KB in
// the zeroed data, nothing allocated.
RenderSnap g_snap;

bool LatchedNow(const QvBattleContext* ctx) {
  return ctx && g_snap.latch.ctx == ctx && g_snap.latch.frame == ctx->frame;
}

}  // namespace

static void OwnerSet(const QvBattleContext* ctx) {
  g_snap.owner = ctx;
  g_snap.taken = 0;
  g_snap.published = 0;
  g_snap.stamp = -1;
}

// A new battle, even in the same context, forgets the latches of the last:
// its frames count from 1 again.
void QvBattleSnapOwnerSet(QvBattleContext* ctx) {
  OwnerSet(ctx);
  g_snap.early.ctx = nullptr;
  g_snap.early.frame = -1;
  g_snap.latch.ctx = nullptr;
  g_snap.latch.frame = -1;
  g_snap.latch.posMask = g_snap.latch.poseMask = 0;
}

void QvBattleSnapLatchEarly(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram) return;
  const QvWram* w = ctx->wram;
  EarlyLatch& e = g_snap.early;
  e.ctx = ctx;
  e.frame = ctx->frame;
  for (uint32_t i = 0; i < 11; i++) {
    e.b99B5[i] = QvBattleRd8(w, 0x99B5 + i);
    e.b9FF7[i] = QvBattleRd8(w, 0x9FF7 + i);
  }
  e.a013 = QvBattleRd8(w, 0xA013);
  e.a0fe = QvBattleRd8(w, 0xA0FE);
}

void QvBattleSnapLatch(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram || LatchedNow(ctx)) return;
  const QvWram* w = ctx->wram;
  FrameLatch& l = g_snap.latch;
  l.ctx = ctx;
  for (uint32_t i = 0; i < sizeof l.b9907; i++) l.b9907[i] = QvBattleRd8(w, 0x9907 + i);
  l.ascArmed = ctx->ascArmed;
  memcpy(l.ascPoseShown, ctx->ascPoseShown, sizeof l.ascPoseShown);
  memcpy(l.dmgSlots, ctx->dmgSlots, sizeof l.dmgSlots);
  memcpy(l.ladderPose, ctx->ladderPose, sizeof l.ladderPose);
  l.posMask = l.poseMask = 0;
  l.frame = ctx->frame;
}

void QvBattleSnapPinPos(QvBattleContext* ctx, int32_t i) {
  if (!ctx || !ctx->wram || i < 0 || i > 10) return;
  FrameLatch& l = g_snap.latch;
  if (l.posMask & (1u << i)) return;
  l.x[i] = QvBattleRd8(ctx->wram, 0x1D0C + uint32_t(i));
  l.y[i] = QvBattleRd8(ctx->wram, 0x1D23 + uint32_t(i));
  l.posMask |= 1u << i;
}

void QvBattleSnapPinPose(QvBattleContext* ctx, int32_t i) {
  if (!ctx || !ctx->wram || i < 0 || i > 10) return;
  FrameLatch& l = g_snap.latch;
  if (l.poseMask & (1u << i)) return;
  l.hop[i] = ctx->ascCmbHop[i];
  l.hopX[i] = QvBattleRd8(ctx->wram, 0xA4A4 + uint32_t(i));
  l.poseMask |= 1u << i;
}

int32_t QvBattleCmbLatched(const QvBattleContext* ctx, int32_t i) {
  return i >= 0 && i <= 10 && LatchedNow(ctx) && (g_snap.latch.posMask & (1u << i)) ? 1 : 0;
}

int32_t QvBattleSnapPinnedPos(const QvBattleContext* ctx, int32_t i, uint8_t* x, uint8_t* y) {
  if (!QvBattleCmbLatched(ctx, i)) return 0;
  if (x) *x = g_snap.latch.x[i];
  if (y) *y = g_snap.latch.y[i];
  return 1;
}

int32_t QvBattleSnapPinnedSet(const QvBattleContext* ctx, int32_t i, uint8_t x, uint8_t y) {
  if (!QvBattleCmbLatched(ctx, i)) return 0;
  g_snap.latch.x[i] = x;
  g_snap.latch.y[i] = y;
  return 1;
}

void QvBattleSnapTake(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram) return;
  // Another context takes over; the latches it made this frame stay.
  if (g_snap.owner != ctx) OwnerSet(ctx);
  Pair& p = g_snap.producer;
  memcpy(static_cast<void*>(&p.ctx), ctx, sizeof p.ctx);
  memcpy(p.wram.bytes, ctx->wram->bytes, 0x10000);
  // Bank $7F through the context's own view of it.
  const uint8_t* b7f = ctx->wram7f ? ctx->wram7f : ctx->wram->bytes + 0x10000;
  memcpy(p.wram.bytes + 0x10000, b7f, 0x10000);
  g_snap.stamp = ctx->frame;
  g_snap.taken = 1;
  const EarlyLatch& e = g_snap.early;
  if (e.ctx == ctx && e.frame == ctx->frame) {
    memcpy(p.wram.bytes + 0x99B5, e.b99B5, sizeof e.b99B5);
    memcpy(p.wram.bytes + 0x9FF7, e.b9FF7, sizeof e.b9FF7);
    p.wram.bytes[0xA013] = e.a013;
    p.wram.bytes[0xA0FE] = e.a0fe;
  }
}

void QvBattleSnapOverlay(QvBattleContext* ctx) {
  if (!ctx || g_snap.owner != ctx || !g_snap.taken || !LatchedNow(ctx)) return;
  const FrameLatch& l = g_snap.latch;
  Pair& p = g_snap.producer;
  uint8_t* img = p.wram.bytes;
  memcpy(img + 0x9907, l.b9907, sizeof l.b9907);
  p.ctx.ascArmed = l.ascArmed;
  memcpy(p.ctx.ascPoseShown, l.ascPoseShown, sizeof p.ctx.ascPoseShown);
  memcpy(p.ctx.dmgSlots, l.dmgSlots, sizeof p.ctx.dmgSlots);
  memcpy(p.ctx.ladderPose, l.ladderPose, sizeof p.ctx.ladderPose);
  for (uint32_t i = 0; i < 11; i++) {
    if (l.posMask & (1u << i)) {
      img[0x1D0C + i] = l.x[i];
      img[0x1D23 + i] = l.y[i];
    }
    if (l.poseMask & (1u << i)) {
      p.ctx.ascCmbHop[i] = l.hop[i];
      img[0xA4AF + i] = uint8_t(l.hop[i]);
      img[0xA4A4 + i] = l.hopX[i];
    }
  }
}

void QvBattleSnapPublish(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram || ctx->snapHeld) return;
  if (g_snap.owner == ctx && g_snap.stamp == ctx->frame) return;
  QvBattleSnapTake(ctx);
  QvBattleSnapOverlay(ctx);
}

void QvBattleSnapCommit(QvBattleContext* ctx) {
  if (!ctx || g_snap.owner != ctx || !g_snap.taken) return;
  memcpy(static_cast<void*>(&g_snap.renderer.ctx), &g_snap.producer.ctx, sizeof g_snap.renderer.ctx);
  memcpy(g_snap.renderer.wram.bytes, g_snap.producer.wram.bytes, sizeof g_snap.renderer.wram.bytes);
  g_snap.published = 1;
}

int32_t QvBattleSnapRendererPair(const QvBattleContext* ctx, const QvBattleContext** copy, const uint8_t** wram) {
  if (!ctx || ctx != g_snap.owner || !g_snap.published) return 0;
  if (copy) *copy = &g_snap.renderer.ctx;
  if (wram) *wram = g_snap.renderer.wram.bytes;
  return 1;
}

int32_t QvBattleSnapRead(const QvBattleContext* ctx, QvBattleContext* copy, const uint8_t** wramOut) {
  if (!ctx || !copy) return 0;
  const QvBattleContext* pairCtx = nullptr;
  const uint8_t* pairWram = nullptr;
  if (!QvBattleSnapRendererPair(ctx, &pairCtx, &pairWram)) return 0;
  memcpy(static_cast<void*>(copy), pairCtx, sizeof *copy);
  // The renderer's copy of the whole image, both banks: the copy's header
  // reads through it like the live one.
  copy->wram = reinterpret_cast<QvWram*>(const_cast<uint8_t*>(pairWram));
  copy->wram7f = const_cast<uint8_t*>(pairWram) + 0x10000;
  if (wramOut) *wramOut = pairWram;

  // What the vertical blank put on screen, without the snapshot's delay.
  memcpy(copy->shownWin, ctx->shownWin, sizeof copy->shownWin);
  copy->colWinBase = ctx->colWinBase;
  memcpy(copy->palette, ctx->palette, sizeof copy->palette);
  memcpy(copy->spriteCopy, ctx->spriteCopy, sizeof copy->spriteCopy);
  copy->word0901 = ctx->word0901;
  copy->shown = ctx->shown;
  memcpy(copy->shownDeathStep, ctx->shownDeathStep, sizeof copy->shownDeathStep);
  memcpy(copy->shownDeathFrames, ctx->shownDeathFrames, sizeof copy->shownDeathFrames);
  // The copy's latch reads as the shown twins too, so a renderer that reads
  // either sees the same picture.
  memcpy(copy->latch.cmbA, ctx->shown.cmbA, sizeof copy->latch.cmbA);
  copy->latch.palSelect = ctx->shown.palSelect;
  memcpy(copy->latch.fxObj, ctx->shown.fxObj, sizeof copy->latch.fxObj);
  memcpy(copy->latch.fxBlock, ctx->shown.fxBlock, sizeof copy->latch.fxBlock);
  copy->latch.lineMode = ctx->shown.lineMode;
  copy->bracketShown = ctx->bracketShown;
  memcpy(copy->bracketOam, ctx->bracketOam, sizeof copy->bracketOam);
  memcpy(copy->hands, ctx->hands, sizeof copy->hands);
  copy->handMask = ctx->handMask;
  copy->handFirst = ctx->handFirst;
  memcpy(copy->msgTiles, ctx->msgTiles, sizeof copy->msgTiles);
  copy->msgTilesFlag = ctx->msgTilesFlag;
  copy->scriptFlashMask = ctx->scriptFlashMask;
  copy->hudSnap = ctx->hudSnap;
  if (ctx->actionHasScript || copy->actionHasScript) {
    copy->flashTarget = ctx->flashTarget;
    copy->flashColour = ctx->flashColour;
    copy->flashTimer = ctx->flashTimer;
  }
  return 1;
}
