// The animation-script ops of the script state: calls and returns, waits,
// variables and the stored point, bindings, palettes, flashes, sounds,
// headings, draw orders and the per-combatant bytes the ops write. This file
// holds the table, the flow of a track (calls, returns, sleeps, waits,
// stops) and the bytes the ops only write; the other themes are in
// asc_ops_vars.cpp, asc_ops_shows.cpp and asc_ops_headings.cpp.
#include <cstdio>

#include "battle/asc_ops_state_handlers.h"
#include "battle/asc_targets.h"
#include "battle/battle_rom_tables.h"
#include "battle/battle_wram.h"

namespace {

// The call table of op 1E at the start of bank CE.
constexpr int32_t kCallBank = 0x0E0000;

int Cmb(int32_t c) { return c >= 0 && c <= 10; }
int ObjTrack(int32_t t) { return t >= 8 && t <= 15; }

// A call through the bank-CE table; the return is the byte after the op.
int32_t Call(QvBattleContext* ctx, QvAscOp* op) {
  QvBattleRomView v{};
  const int32_t at = kCallBank + 2 * op->a1;
  if (!QvBattleRomViewGet(&v) || !QvBattleRomHolds(v, at, 2)) return kQvAscAdvance;
  const uint16_t to = QvBattleRomAt16(v, at);
  ctx->ascTrackReturn[op->t] = op->ip + op->length;
  ctx->ascTrackIp[op->t] = kCallBank + to;
  if (op->trace)
    fprintf(stderr, "asc f%d rel=%d t%d SUPER %02X -> CE/%04X\n", ctx->frame, op->rel, op->t, op->a1, to);
  return kQvAscJump;
}

// Back to the saved return offset, which is used up; 0 when none is saved.
int ReturnTaken(QvBattleContext* ctx, int32_t t) {
  if (!ctx->ascTrackReturn[t]) return 0;
  ctx->ascTrackIp[t] = ctx->ascTrackReturn[t];
  ctx->ascTrackReturn[t] = 0;
  return 1;
}

int32_t Return(QvBattleContext* ctx, QvAscOp* op) {
  return ReturnTaken(ctx, op->t) ? kQvAscJump : kQvAscAdvance;
}

int32_t Sleep(QvBattleContext* ctx, QvAscOp* op) {
  ctx->ascTrackWait[op->t] = op->a1;
  return kQvAscAdvance;
}

// Returns when the stored point's Y is 0.
int32_t PopIfZero(QvBattleContext* ctx, QvAscOp* op) {
  if (QvBattleRd8(ctx->wram, 0x5D9F)) return kQvAscAdvance;
  if (op->trace) fprintf(stderr, "asc f%d rel=%d t%d POP-IF-ZERO ($5D9F = 0)\n", ctx->frame, op->rel, op->t);
  if (!ReturnTaken(ctx, op->t)) return kQvAscAdvance;
  op->chain = 1;
  return kQvAscJump;
}

int32_t WaitVar(QvBattleContext* ctx, QvAscOp* op) {
  const int32_t v = QvAscVarGet(ctx, op->a1);
  if (v < 0) return kQvAscAdvance;  // no such variable: a no-op
  if (v == op->a2) return kQvAscAdvance;
  op->chain = 0;
  return kQvAscHold;
}

int32_t WaitCounter(QvBattleContext* ctx, QvAscOp* op) {
  const uint32_t at = op->op == 0x23 ? 0x5D9C : 0x5D9D;
  if (QvBattleRd8(ctx->wram, at) != op->a1) {
    op->chain = 0;
    return kQvAscHold;
  }
  op->chain = 1;
  return kQvAscAdvance;
}

// The track ends when target-list entry n is empty.
int32_t NeedTarget(QvBattleContext* ctx, QvAscOp* op) {
  if (!(QvBattleRd8(ctx->wram, 0xA018 + uint32_t(op->a1)) & 0x80)) return kQvAscAdvance;
  ctx->ascTrackRunning[op->t] = 0;
  if (op->trace)
    fprintf(stderr, "asc f%d rel=%d t%d track-end (25 %02X: no target)\n", ctx->frame, op->rel, op->t, op->a1);
  return kQvAscHold;
}

// An object follows the combatant of track n, or object n - 9.
int32_t Attach(QvBattleContext* ctx, QvAscOp* op) {
  op->chain = 1;
  if (!ObjTrack(op->t)) return kQvAscAdvance;
  const int32_t n = op->a1;
  uint8_t to;
  if (n <= 8) {
    const int32_t c = ctx->ascTrackRole[n];
    to = Cmb(c) ? uint8_t(c) : 0xFF;
  } else {
    to = uint8_t(0x40 + ((n - 9) & 0x3F));
  }
  QvBattleWr8(ctx->wram, 0xA437 + uint32_t(op->t - 8), to);
  return kQvAscAdvance;
}

int32_t Detach(QvBattleContext* ctx, QvAscOp* op) {
  op->chain = 1;
  if (op->a1 <= 7) QvBattleWr8(ctx->wram, 0xA437 + uint32_t(op->a1), 0xFF);
  return kQvAscAdvance;
}

// $A5CD+c: bit 7 kept, the low bits 1 (27) or 0 (28).
int32_t MarkA5CD(QvBattleContext* ctx, QvAscOp* op) {
  int32_t list[11];
  const int32_t n = QvAscTrackCmbList(ctx, op->t, list);
  for (int32_t i = 0; i < n; i++) {
    const uint32_t at = 0xA5CD + uint32_t(list[i]);
    QvBattleWr8(ctx->wram, at, (QvBattleRd8(ctx->wram, at) & 0x80) | (op->op == 0x27 ? 1 : 0));
  }
  return kQvAscAdvance;
}

// $9FF7+c: the whole byte on tracks 0-3, bit 7 kept on track 4.
int32_t Mark9FF7(QvBattleContext* ctx, QvAscOp* op) {
  const uint8_t bit = op->op == 0x29 ? 1 : 0;
  int32_t list[11];
  const int32_t n = QvAscTrackCmbList(ctx, op->t, list);
  for (int32_t i = 0; i < n; i++) {
    const uint32_t at = 0x9FF7 + uint32_t(list[i]);
    QvBattleWr8(ctx->wram, at, op->t == 4 ? (QvBattleRd8(ctx->wram, at) & 0x80) | bit : bit);
  }
  return kQvAscAdvance;
}

// Bit 7 of $9FF7+c: 0 (5D) or 1 (5E), tracks 0-3.
int32_t Mark9FF7High(QvBattleContext* ctx, QvAscOp* op) {
  if (op->t > 3) return kQvAscAdvance;
  const int32_t c = ctx->ascTrackRole[op->t];
  if (!Cmb(c)) return kQvAscAdvance;
  const uint32_t at = 0x9FF7 + uint32_t(c);
  const uint8_t old = QvBattleRd8(ctx->wram, at);
  QvBattleWr8(ctx->wram, at, op->op == 0x5E ? old | 0x80 : old & 0x7F);
  return kQvAscAdvance;
}

// $96F5+c counts up and $A0A8+c clears: the list on track 4, the combatant
// in $A014+t on tracks 0-3.
int32_t Count96F5(QvBattleContext* ctx, QvAscOp* op) {
  int32_t list[11], n = 0;
  if (op->t == 4) {
    n = QvAscTrackCmbList(ctx, 4, list);
  } else if (op->t <= 3) {
    const uint8_t c = QvBattleRd8(ctx->wram, 0xA014 + uint32_t(op->t));
    if (Cmb(c)) list[n++] = c;
  }
  for (int32_t i = 0; i < n; i++) {
    const uint32_t c = uint32_t(list[i]);
    QvBattleWr8(ctx->wram, 0x96F5 + c, uint8_t(QvBattleRd8(ctx->wram, 0x96F5 + c) + 1));
    QvBattleWr8(ctx->wram, 0xA0A8 + c, 0);
  }
  return kQvAscAdvance;
}

int32_t MarkCFFF(QvBattleContext* ctx, QvAscOp* op) {
  QvBattleWr8(ctx->wram, 0xCFFF, op->op == 0x2D ? 1 : 0);
  return kQvAscAdvance;
}

// The eight object counters $A1D8-$A1DF: each up (6E) or cleared (6F).
int32_t ObjCounters(QvBattleContext* ctx, QvAscOp* op) {
  for (uint32_t at = 0xA1D8; at <= 0xA1DF; at++)
    QvBattleWr8(ctx->wram, at, op->op == 0x6E ? uint8_t(QvBattleRd8(ctx->wram, at) + 1) : 0);
  return kQvAscAdvance;
}

// The object track's own counter $A1D0+t: up (70) or cleared (71).
int32_t ObjCounter(QvBattleContext* ctx, QvAscOp* op) {
  if (!ObjTrack(op->t)) return kQvAscAdvance;
  const uint32_t at = 0xA1D0 + uint32_t(op->t);
  QvBattleWr8(ctx->wram, at, op->op == 0x70 ? uint8_t(QvBattleRd8(ctx->wram, at) + 1) : 0);
  return kQvAscAdvance;
}

// The combatants of a per-combatant byte op: the track's role on tracks 0-3,
// the combatants of tracks `from`-15 on track 4, none on object tracks.
int32_t ByteCmbs(const QvBattleContext* ctx, int32_t t, int32_t from, int32_t out[16]) {
  if (t == 4) return QvAscRoleRun(ctx, from, out);
  if (t > 3 || !Cmb(ctx->ascTrackRole[t])) return 0;
  out[0] = ctx->ascTrackRole[t];
  return 1;
}

// The renderer's per-combatant counter: up (D0) or cleared (D1); track 4
// walks tracks 1-15.
int32_t CmbFx(QvBattleContext* ctx, QvAscOp* op) {
  int32_t list[16];
  const int32_t n = ByteCmbs(ctx, op->t, 1, list);
  for (int32_t i = 0; i < n; i++) {
    int32_t& fx = ctx->ascCmbFx[list[i]];
    fx = op->op == 0xD0 ? (fx + 1) & 0xFF : 0;
  }
  return kQvAscAdvance;
}

// $99B5+c := v (D9) or back to $9F3B+c (DA); objects $AB57+t := v or $AB4F+t.
int32_t Priority(QvBattleContext* ctx, QvAscOp* op) {
  QvWram* w = ctx->wram;
  const int set = op->op == 0xD9;
  if (ObjTrack(op->t)) {
    const uint32_t t = uint32_t(op->t);
    QvBattleWr8(w, 0xAB57 + t, set ? uint8_t(op->a1) : QvBattleRd8(w, 0xAB4F + t));
    return kQvAscAdvance;
  }
  int32_t list[16];
  const int32_t n = ByteCmbs(ctx, op->t, 4, list);
  for (int32_t i = 0; i < n; i++) {
    const uint32_t c = uint32_t(list[i]);
    QvBattleWr8(w, 0x99B5 + c, set ? uint8_t(op->a1) : QvBattleRd8(w, 0x9F3B + c));
  }
  return kQvAscAdvance;
}

}  // namespace

int32_t QvAscRoleRun(const QvBattleContext* ctx, int32_t from, int32_t out[16]) {
  int32_t n = 0;
  for (int32_t r = from < 0 ? 0 : from; r <= 15; r++) {
    const int32_t c = ctx->ascTrackRole[r];
    if (!Cmb(c)) break;
    out[n++] = c;
  }
  return n;
}

const QvAscOpRow kQvAscStateOps[] = {
    {0x1C, 0x1C, Attach},
    {0x1D, 0x1D, Detach},
    {0x1E, 0x1E, Call},
    {0x1F, 0x1F, Return},
    {0x20, 0x20, Sleep},
    {0x21, 0x21, PopIfZero},
    {0x22, 0x22, WaitVar},
    {0x23, 0x24, WaitCounter},
    {0x25, 0x25, NeedTarget},
    {0x27, 0x28, MarkA5CD},
    {0x29, 0x2A, Mark9FF7},
    {0x2C, 0x2C, Count96F5},
    {0x2D, 0x2E, MarkCFFF},
    {0x30, 0x30, QvAscOpVarSet},
    {0x32, 0x32, QvAscOpCounterSet},
    {0x33, 0x33, QvAscOpPointStore},
    {0x34, 0x36, QvAscOpIncrement},
    {0x37, 0x39, QvAscOpDecrement},
    {0x3A, 0x3A, QvAscOpVarAdd},
    {0x3D, 0x40, QvAscOpBoundPoint},
    {0x41, 0x41, QvAscOpVarCopy},
    {0x42, 0x42, QvAscOpVarCounter},
    {0x43, 0x43, QvAscOpPointOffset},
    {0x44, 0x44, QvAscOpPointHere},
    {0x45, 0x46, QvAscOpBoundPoint},
    {0x47, 0x48, QvAscOpBind},
    {0x49, 0x49, QvAscOpVarClamp},
    {0x4A, 0x4A, QvAscOpCounterSwap},
    {0x50, 0x55, QvAscOpShowDamage},
    {0x5D, 0x5E, Mark9FF7High},
    {0x60, 0x60, QvAscOpPalLoad},
    {0x61, 0x64, QvAscOpCycleOn},
    {0x65, 0x68, QvAscOpCycleOff},
    {0x69, 0x6A, QvAscOpFlash},
    {0x6B, 0x6B, QvAscOpFlashMark},
    {0x6C, 0x6C, QvAscOpBlink},
    {0x6D, 0x6D, QvAscOpFlashUnmark},
    {0x6E, 0x6F, ObjCounters},
    {0x70, 0x71, ObjCounter},
    {0x72, 0x72, QvAscOpFace},
    {0x73, 0x74, QvAscOpObjOrder},
    {0x75, 0x75, QvAscOpHeadingCopy},
    {0x76, 0x76, QvAscOpHeadingAim},
    {0x77, 0x77, QvAscOpHeadingTurn},
    {0x78, 0x79, QvAscOpSound},
    {0x7A, 0x7B, QvAscOpSoundAt},
    {0x7C, 0x7D, QvAscOpWeaponSound},
    {0x80, 0x80, QvAscOpPalShake},
    {0x81, 0x84, QvAscOpBind},
    {0x85, 0x85, QvAscOpHeadingSet},
    {0xD0, 0xD1, CmbFx},
    {0xD9, 0xDA, Priority},
    {0, 0, nullptr},
};
