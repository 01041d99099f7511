// The animation-script ops of facings and headings, and the draw order of an
// effect object against a combatant.
#include <cstdio>

#include "battle/asc_ops_state_handlers.h"
#include "battle/asc_targets.h"
#include "battle/battle_geometry.h"
#include "battle/battle_wram.h"

namespace {

int Cmb(int32_t c) { return c >= 0 && c <= 10; }

// Combatant c's heading at $A5AA+c, and every track whose role is c.
void CmbHeading(QvBattleContext* ctx, int32_t c, uint8_t h) {
  QvBattleWr8(ctx->wram, 0xA5AA + uint32_t(c), h);
  for (int32_t t = 0; t < 16; t++)
    if (ctx->ascTrackRole[t] == c) ctx->ascTrackHeading[t] = h;
}

int32_t HeadingPublish(QvBattleContext* ctx, int32_t t, int32_t h) {
  ctx->ascTrackHeading[t] = h & 0xFF;
  QvAscTrackHeadingStore(ctx, t);
  return kQvAscAdvance;
}

}  // namespace

int32_t QvAscOpFace(QvBattleContext* ctx, QvAscOp* op) {
  const int32_t t = op->t, mode = op->a1;
  QvWram* w = ctx->wram;
  if (t == 4) {
    int32_t list[11];
    const int32_t n = QvAscTrackCmbList(ctx, 4, list);
    for (int32_t i = 0; i < n; i++) {
      const uint32_t c = uint32_t(list[i]);
      const int32_t f = QvAscFaceModeResolve(ctx, mode, QvBattleRd8(w, 0x1D0C + c), QvBattleRd8(w, 0x1D23 + c));
      if (f >= 0) QvAscFaceSet(ctx, list[i], f);
      if (op->trace)
        fprintf(stderr, "asc f%d rel=%d t%d FACE cmb%d (list) mode=%02X -> %d\n", ctx->frame, op->rel, t, list[i],
                mode, f);
    }
    return kQvAscAdvance;
  }
  int32_t x = 0, y = 0;
  if (t <= 3) {
    const int32_t c = ctx->ascTrackRole[t];
    if (!Cmb(c)) return kQvAscAdvance;
    QvAscTrackPos(ctx, t, &x, &y);
    const int32_t f = QvAscFaceModeResolve(ctx, mode, x, y);
    if (f < 0) {
      if (op->trace) fprintf(stderr, "asc f%d rel=%d t%d FACE mode=%02X inert\n", ctx->frame, op->rel, t, mode);
      return kQvAscAdvance;
    }
    QvAscFaceSet(ctx, c, f);
    if (op->trace) fprintf(stderr, "asc f%d rel=%d t%d FACE cmb%d mode=%02X -> %d\n", ctx->frame, op->rel, t, c, mode, f);
    return kQvAscAdvance;
  }
  if (t < 8) return kQvAscAdvance;
  QvAscTrackPos(ctx, t, &x, &y);
  const int32_t f = QvAscFaceModeResolve(ctx, mode, x, y);
  if (f < 0) {
    if (op->trace) fprintf(stderr, "asc f%d rel=%d t%d FACE mode=%02X inert\n", ctx->frame, op->rel, t, mode);
    return kQvAscAdvance;
  }
  QvBattleWr8(w, 0xA228 + uint32_t(t), uint8_t(f));
  if (op->trace) fprintf(stderr, "asc f%d rel=%d t%d FACE obj%d mode=%02X -> %d\n", ctx->frame, op->rel, t, t - 8, mode, f);
  return kQvAscAdvance;
}

// Object j (the track's own, else $A2B6) against the combatant of track n:
// $AB4F+j names it, and its pair byte $A3DF + 11 j + c says before ($80) or
// after ($40).
int32_t QvAscOpObjOrder(QvBattleContext* ctx, QvAscOp* op) {
  QvWram* w = ctx->wram;
  const int32_t j = op->t >= 8 ? op->t - 8 : QvBattleRd8(w, 0xA2B6);
  const int32_t n = op->a1;
  const int32_t c = n < 16 && Cmb(ctx->ascTrackRole[n]) ? ctx->ascTrackRole[n] : 0xFF;
  QvBattleWr8(w, 0xAB4F + uint32_t(j), uint8_t(c));
  const int32_t pair = j * 11 + c;
  const int before = op->op == 0x73;
  if (pair < 88) QvBattleWr8(w, 0xA3DF + uint32_t(pair), uint8_t((before ? 0x80 : 0x40) | (j & 0x3F)));
  if (op->trace)
    fprintf(stderr, "asc f%d rel=%d t%d OBJORDER obj%d cmb%d %s\n", ctx->frame, op->rel, op->t, j, c == 0xFF ? -1 : c,
            before ? "before" : "after");
  return kQvAscAdvance;
}

// A heading copied from the combatant in $A014+n (n below 10) or the byte
// $A5AB+n (the objects' headings from n = 10 on).
int32_t QvAscOpHeadingCopy(QvBattleContext* ctx, QvAscOp* op) {
  QvWram* w = ctx->wram;
  const int32_t n = op->a1, t = op->t;
  uint8_t h;
  if (n < 10) {
    const uint8_t from = QvBattleRd8(w, 0xA014 + uint32_t(n));
    if (!Cmb(from)) return kQvAscAdvance;
    h = QvBattleRd8(w, 0xA5AA + from);
  } else {
    h = QvBattleRd8(w, 0xA5AB + uint32_t(n));
  }
  if (t <= 3) {
    const int32_t c = ctx->ascTrackRole[t];
    if (Cmb(c)) CmbHeading(ctx, c, h);
  } else if (t == 4) {
    for (uint32_t i = 0; i < 12; i++) {
      const uint8_t c = QvBattleRd8(w, 0xA015 + i);
      if (c & 0x80) break;
      if (Cmb(c)) CmbHeading(ctx, c, h);
    }
  } else if (t >= 8) {
    QvBattleWr8(w, 0xA5AD + uint32_t(t), h);
    ctx->ascTrackHeading[t] = h;
  }
  return kQvAscAdvance;
}

int32_t QvAscOpHeadingAim(QvBattleContext* ctx, QvAscOp* op) {
  int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  if (!QvAscTargetResolve(ctx, op->t, op->a1, &x0, &y0) || !QvAscTargetResolve(ctx, op->t, op->a2, &x1, &y1))
    return kQvAscAdvance;
  return HeadingPublish(ctx, op->t, QvBattleBearing(x0, y0, x1, y1));
}

int32_t QvAscOpHeadingTurn(QvBattleContext* ctx, QvAscOp* op) {
  return HeadingPublish(ctx, op->t, ctx->ascTrackHeading[op->t] + op->a1);
}

// Track 4 also turns the combatants of tracks 5-15, up to the first track
// without one.
int32_t QvAscOpHeadingSet(QvBattleContext* ctx, QvAscOp* op) {
  HeadingPublish(ctx, op->t, op->a1);
  if (op->t != 4) return kQvAscAdvance;
  for (int32_t r = 5; r <= 15; r++) {
    const int32_t c = ctx->ascTrackRole[r];
    if (!Cmb(c)) break;
    ctx->ascTrackHeading[r] = op->a1 & 0xFF;
    QvBattleWr8(ctx->wram, 0xA5AA + uint32_t(c), uint8_t(op->a1));
  }
  return kQvAscAdvance;
}
