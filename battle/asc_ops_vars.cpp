// The animation-script ops of the script variables $5D80-$5DBF: plain
// variables, the two counters $5D9C/$5D9D, the stored point $5D9E/$5D9F,
// the six bound points $5DA0-$5DAB and their bindings $A4E8-$A4ED.
#include <cstdio>

#include "battle/asc_ops_state_handlers.h"
#include "battle/asc_targets.h"
#include "battle/battle_geometry.h"
#include "battle/battle_wram.h"

namespace {

constexpr uint32_t kCounterA = 0x5D9C, kCounterB = 0x5D9D;
constexpr uint32_t kStoredX = 0x5D9E, kStoredY = 0x5D9F;

void Stored(QvBattleContext* ctx, int32_t x, int32_t y) {
  QvBattleWr8(ctx->wram, kStoredX, uint8_t(x));
  QvBattleWr8(ctx->wram, kStoredY, uint8_t(y));
}

// The byte that ops 34-39 step: var[v] for any v (34, 37), or a counter.
uint32_t StepAt(const QvAscOp* op, uint8_t first) {
  const int32_t which = op->op - first;
  return which == 0 ? kQvAscVars + uint32_t(op->a1) : which == 1 ? kCounterA : kCounterB;
}

}  // namespace

int32_t QvAscOpVarSet(QvBattleContext* ctx, QvAscOp* op) {
  QvAscVarSet(ctx, op->a1, op->a2);
  return kQvAscAdvance;
}

int32_t QvAscOpCounterSet(QvBattleContext* ctx, QvAscOp* op) {
  QvBattleWr8(ctx->wram, kCounterB, uint8_t(op->a1));
  return kQvAscAdvance;
}

int32_t QvAscOpPointStore(QvBattleContext* ctx, QvAscOp* op) {
  int32_t x = 0, y = 0;
  if (QvAscTargetResolve(ctx, op->t, op->a1, &x, &y)) Stored(ctx, x, y);
  return kQvAscAdvance;
}

int32_t QvAscOpIncrement(QvBattleContext* ctx, QvAscOp* op) {
  const uint32_t at = StepAt(op, 0x34);
  QvBattleWr8(ctx->wram, at, uint8_t(QvBattleRd8(ctx->wram, at) + 1));
  return kQvAscAdvance;
}

int32_t QvAscOpDecrement(QvBattleContext* ctx, QvAscOp* op) {
  const uint32_t at = StepAt(op, 0x37);
  QvBattleWr8(ctx->wram, at, uint8_t(QvBattleRd8(ctx->wram, at) - 1));
  return kQvAscAdvance;
}

int32_t QvAscOpVarAdd(QvBattleContext* ctx, QvAscOp* op) {
  const int32_t v = QvAscVarGet(ctx, op->a1);
  if (v >= 0) QvAscVarSet(ctx, op->a1, v + op->a2);
  return kQvAscAdvance;
}

// Ops 3D-40 fill bound pairs 0-3, ops 45 and 46 pairs 4 and 5.
int32_t QvAscOpBoundPoint(QvBattleContext* ctx, QvAscOp* op) {
  const int32_t pair = op->op <= 0x40 ? op->op - 0x3D : op->op - 0x45 + 4;
  int32_t x = 0, y = 0;
  if (QvAscTargetResolve(ctx, op->t, op->a1, &x, &y)) {
    QvBattleWr8(ctx->wram, 0x5DA0 + 2u * uint32_t(pair), uint8_t(x));
    QvBattleWr8(ctx->wram, 0x5DA1 + 2u * uint32_t(pair), uint8_t(y));
  }
  return kQvAscAdvance;
}

int32_t QvAscOpVarCopy(QvBattleContext* ctx, QvAscOp* op) {
  const int32_t v = QvAscVarGet(ctx, op->a1);
  if (v >= 0 && op->a2 < kQvAscVarCount) QvAscVarSet(ctx, op->a2, v);
  return kQvAscAdvance;
}

int32_t QvAscOpVarCounter(QvBattleContext* ctx, QvAscOp* op) {
  QvAscVarSet(ctx, op->a1, QvBattleRd8(ctx->wram, kCounterA));
  return kQvAscAdvance;
}

// The stored point := the resolved point plus (dx, dy), or (dx, dy) alone
// when the code names nothing.
int32_t QvAscOpPointOffset(QvBattleContext* ctx, QvAscOp* op) {
  int32_t x = 0, y = 0;
  QvAscTargetResolve(ctx, op->t, op->a1, &x, &y);
  const int32_t dx = QvBattleSignByte(op->a2), dy = QvBattleSignByte(op->a3);
  const int32_t sx = (x + dx) & 0xFF, sy = (y + dy) & 0xFF;
  Stored(ctx, sx, sy);
  if (op->trace)
    fprintf(stderr, "asc f%d rel=%d t%d STORE-OFFSET tt=%02X (%d,%d)+(%d,%d) -> (%d,%d)\n", ctx->frame, op->rel, op->t,
            op->a1, x, y, dx, dy, sx, sy);
  return kQvAscAdvance;
}

int32_t QvAscOpPointHere(QvBattleContext* ctx, QvAscOp* op) {
  int32_t x = 0, y = 0;
  QvAscTrackPos(ctx, op->t, &x, &y);
  Stored(ctx, x, y);
  return kQvAscAdvance;
}

// The run start resolves a bound code every frame from the next one on.
int32_t QvAscOpBind(QvBattleContext* ctx, QvAscOp* op) {
  const uint32_t at = op->op == 0x47 ? 0xA4EC : op->op == 0x48 ? 0xA4ED : 0xA4E8 + uint32_t(op->op - 0x81);
  QvBattleWr8(ctx->wram, at, uint8_t(op->a1 + 1));
  return kQvAscAdvance;
}

int32_t QvAscOpVarClamp(QvBattleContext* ctx, QvAscOp* op) {
  const int32_t v = QvAscVarGet(ctx, op->a1);
  if (v < 0) return kQvAscAdvance;
  const int32_t sum = v + QvBattleSignByte(op->a2);
  QvAscVarSet(ctx, op->a1, sum < 0 ? 0 : sum > 255 ? 255 : sum);
  return kQvAscAdvance;
}

int32_t QvAscOpCounterSwap(QvBattleContext* ctx, QvAscOp* op) {
  (void)op;
  const uint8_t a = QvBattleRd8(ctx->wram, kCounterA), b = QvBattleRd8(ctx->wram, kCounterB);
  QvBattleWr8(ctx->wram, kCounterA, b);
  QvBattleWr8(ctx->wram, kCounterB, a);
  return kQvAscAdvance;
}
