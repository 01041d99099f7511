/*
 * Keeps the values that combatants and effect objects had before their first change in a frame. A
 * caller latches before it writes; the first call in a frame stores the value and sets a mask bit,
 * and later calls find the bit set and do nothing. The readers hand out a value only when its bit
 * is set and the latch frame is the current one.
 */
#include "battle/asc_latches.h"

#include "battle/battle_wram.h"

// Masks left from an earlier frame are stale: a frame starts with none.
static void FrameStart(QvBattleContext* ctx) {
  // Runs before the mask tests, or a bit from an old frame would block this frame's latch.
  if (ctx->ascLatchFrame == ctx->frame) return;
  ctx->ascLatchFrame = ctx->frame;
  ctx->ascLatchCmbMask = 0;
  ctx->ascLatchObjMask = 0;
  ctx->ascLatchHopMask = 0;
}

// The readers take a const context and cannot drop stale masks, so they compare the frame instead.
static int Current(const QvBattleContext* ctx) { return ctx && ctx->ascLatchFrame == ctx->frame; }

void QvAscLatchCmbPos(QvBattleContext* ctx, int32_t c) {
  if (!ctx || !ctx->wram || c < 0 || c > 10) return;
  FrameStart(ctx);
  if (ctx->ascLatchCmbMask & (1u << c)) return;
  ctx->ascLatchCmbMask = uint16_t(ctx->ascLatchCmbMask | 1u << c);
  ctx->ascLatchCmbX[c] = QvBattleRd8(ctx->wram, 0x1D0C + uint32_t(c));
  ctx->ascLatchCmbY[c] = QvBattleRd8(ctx->wram, 0x1D23 + uint32_t(c));
}

void QvAscLatchObjIndex(QvBattleContext* ctx, int32_t k) {
  if (!ctx || !ctx->wram || k < 0 || k > 7) return;
  FrameStart(ctx);
  if (ctx->ascLatchObjMask & (1u << k)) return;
  ctx->ascLatchObjMask = uint8_t(ctx->ascLatchObjMask | 1u << k);
  // Objects are latched as full words, unlike the combatants' bytes.
  ctx->ascLatchObjX[k] = QvBattleRd16(ctx->wram, 0xA240 + 2u * uint32_t(k));
  ctx->ascLatchObjY[k] = QvBattleRd16(ctx->wram, 0xA250 + 2u * uint32_t(k));
}

void QvAscLatchObjPos(QvBattleContext* ctx, int32_t t) {
  // Other tracks have no effect object and are ignored.
  if (t >= 8 && t <= 15) QvAscLatchObjIndex(ctx, t - 8);
}

void QvAscLatchHop(QvBattleContext* ctx, int32_t c) {
  if (!ctx || !ctx->wram || c < 0 || c > 10) return;
  FrameStart(ctx);
  if (ctx->ascLatchHopMask & (1u << c)) return;
  ctx->ascLatchHopMask = uint16_t(ctx->ascLatchHopMask | 1u << c);
  ctx->ascLatchHop[c] = ctx->ascCmbHop[c];
  ctx->ascLatchHopX[c] = QvBattleRd8(ctx->wram, 0xA4A4 + uint32_t(c));
}

int32_t QvAscLatchedCmb(const QvBattleContext* ctx, int32_t c, int32_t* x, int32_t* y) {
  if (!Current(ctx) || c < 0 || c > 10 || !(ctx->ascLatchCmbMask & (1u << c))) return 0;
  if (x) *x = ctx->ascLatchCmbX[c];
  if (y) *y = ctx->ascLatchCmbY[c];
  return 1;
}

int32_t QvAscLatchedObj(const QvBattleContext* ctx, int32_t k, int32_t* x, int32_t* y) {
  if (!Current(ctx) || k < 0 || k > 7 || !(ctx->ascLatchObjMask & (1u << k))) return 0;
  if (x) *x = ctx->ascLatchObjX[k];
  if (y) *y = ctx->ascLatchObjY[k];
  return 1;
}

int32_t QvAscLatchedHop(const QvBattleContext* ctx, int32_t c, int32_t* hop, int32_t* dx) {
  if (!Current(ctx) || c < 0 || c > 10 || !(ctx->ascLatchHopMask & (1u << c))) return 0;
  if (hop) *hop = ctx->ascLatchHop[c];
  if (dx) *dx = ctx->ascLatchHopX[c];
  return 1;
}

int32_t QvAscObjLatchAny(const QvBattleContext* ctx) { return Current(ctx) && ctx->ascLatchObjMask != 0; }

void QvAscLatchClear(QvBattleContext* ctx) {
  if (!ctx) return;
  // The frame number stays, so a later move in the same frame latches afresh, with the value it
  // finds then.
  ctx->ascLatchCmbMask = 0;
  ctx->ascLatchObjMask = 0;
  ctx->ascLatchHopMask = 0;
}

void QvAscLatchObjClear(QvBattleContext* ctx) {
  if (ctx) ctx->ascLatchObjMask = 0;
}
