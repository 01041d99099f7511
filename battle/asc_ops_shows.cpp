// The animation-script ops that show something: the damage numbers' handshake
// on $A3D1, palette loads and cycles, the flashes and blinks, the sound
// effects and the palette and shake packet.
#include <cstdio>
#include <cstdlib>

#include "battle/asc_flash.h"
#include "battle/asc_ops_state_handlers.h"
#include "battle/asc_targets.h"
#include "battle/battle_rom_tables.h"
#include "battle/battle_sound.h"
#include "battle/battle_wram.h"
#include "battle/effect_palettes.h"
#include "battle/turn_end.h"

namespace {

// The palette descriptors (bank CD, by the word at $9882) and the colour
// sets they name: three colours, or seven with bit 7 of the flags.
constexpr int32_t kPalDescBank = 0x0D0000;
constexpr int32_t kPalSets3 = 0x114100, kPalSets7 = 0x114400;
// The weapon sound ids of ops 7C and 7D, by the weapon in $A4E7.
constexpr int32_t kWeaponSounds7C = 0x0D6D4C, kWeaponSounds7D = 0x0D6DAC;

int Cmb(int32_t c) { return c >= 0 && c <= 10; }

// Looked up at each print: these lines show whenever the variable exists.
int AscTraceSet() { return getenv("QV_BATTLE_ASCTRACE") != nullptr; }
int BattleTraceSet() { return getenv("QV_BATTLE_TRACE") != nullptr; }

}  // namespace

// State 0 prepares (the number slots emptied, the palette cycles stopped and
// two palette rows kept), state 1 spawns the numbers of the group, state 2
// holds until the damage display clears $AC5A.
int32_t QvAscOpShowDamage(QvBattleContext* ctx, QvAscOp* op) {
  QvWram* w = ctx->wram;
  op->chain = 0;
  const uint8_t state = QvBattleRd8(w, 0xA3D1);
  if (state == 0) {
    QvBattleWr8(w, 0xA3D1, 1);
    QvBattleFill(w, 0x922D, 176, 0xF0);
    QvBattleFill(w, 0x92DD, 11, 0);
    QvBattleFill(w, 0xA3B9, 4, 0);
    QvBattleCopy(w, 0x2300, 0x999F, 8);
    QvBattleCopy(w, 0x2380, 0x99A7, 8);
    return kQvAscHold;
  }
  if (state == 1) {
    const int32_t group = op->op & 7;
    QvBattleWr16(w, 0xA3D1, 2);
    QvBattleWr8(w, 0xA3D3, uint8_t(group));
    QvBattleDamageShow(ctx, group);
    QvBattleWr8(w, 0xAC5A, 1);
    if (op->trace) fprintf(stderr, "asc f%d rel=%d t%d SHOWDAMAGE spawn\n", ctx->frame, op->rel, op->t);
    return kQvAscHold;
  }
  if (QvBattleRd8(w, 0xAC5A)) return kQvAscHold;
  QvBattleWr8(w, 0xA3D1, 0);
  return kQvAscAdvance;
}

// A palette entry k of the battle's descriptor list into the colours from
// $2302 + 8 (f & 7).
int32_t QvAscOpPalLoad(QvBattleContext* ctx, QvAscOp* op) {
  QvWram* w = ctx->wram;
  QvBattleRomView v{};
  if (!QvBattleRomViewGet(&v)) return kQvAscAdvance;
  const int32_t desc = kPalDescBank + ((QvBattleRd16(w, 0x9882) + 2 * op->a1) & 0xFFFF);
  const uint8_t p = QvBattleRomAt8(v, desc), f = QvBattleRomAt8(v, desc + 1);
  const int32_t from = f & 0x80 ? kPalSets7 + 14 * p : kPalSets3 + 6 * p;
  const int32_t count = f & 0x80 ? 14 : 6;
  const uint32_t to = 0x2302 + 8u * (f & 7u);
  for (int32_t i = 0; i < count && QvBattleRomHolds(v, from + i, 1); i++)
    QvBattleWr8(w, to + uint32_t(i), QvBattleRomAt8(v, from + i));
  if (op->trace)
    fprintf(stderr, "asc f%d rel=%d t%d PAL60 k=%02X p=%02X f=%02X -> $%04X\n", ctx->frame, op->rel, op->t, op->a1,
            p, f, to);
  return kQvAscAdvance;
}

int32_t QvAscOpCycleOn(QvBattleContext* ctx, QvAscOp* op) {
  QvWram* w = ctx->wram;
  const uint32_t i = uint32_t(op->op - 0x61);
  QvBattleWr8(w, 0xA3C5 + i, uint8_t(op->a1));
  QvBattleWr8(w, 0xA3C9 + i, uint8_t(op->a2));
  QvBattleWr8(w, 0xA3CD + i, uint8_t(op->a3));
  QvBattleWr8(w, 0xA3C1 + i, 1);
  QvBattleWr8(w, 0xA3B9 + i, 1);
  QvBattleWr8(w, 0xA3BD + i, 0xFF);
  op->chain = 1;
  return kQvAscAdvance;
}

int32_t QvAscOpCycleOff(QvBattleContext* ctx, QvAscOp* op) {
  QvBattleWr8(ctx->wram, 0xA3B9 + uint32_t(op->op - 0x65), 0);
  op->chain = 1;
  return kQvAscAdvance;
}

int32_t QvAscOpFlash(QvBattleContext* ctx, QvAscOp* op) {
  const int on = op->op == 0x69;
  if (on) QvAscFlashOn(ctx, op->t, op->a1);
  else QvAscFlashOff(ctx, op->t);
  if (AscTraceSet())
    fprintf(stderr, "ascflash f%d rel=%d t%d op%02X %s\n", ctx->frame, op->rel, op->t, op->op, on ? "ON" : "OFF");
  return kQvAscAdvance;
}

// $AB4B := v with $AB4A and $AB4E set; while enemy colours are kept ($99D2),
// the first listed combatant from $A017 that flashes with its own colours
// counts in $A08B.
int32_t QvAscOpFlashMark(QvBattleContext* ctx, QvAscOp* op) {
  QvWram* w = ctx->wram;
  op->chain = 0;
  QvBattleWr8(w, 0xAB4B, uint8_t(op->a1));
  QvBattleWr8(w, 0xAB4A, 1);
  QvBattleWr8(w, 0xAB4E, 1);
  if (!QvBattleRd8(w, 0x99D2)) return kQvAscAdvance;
  for (uint32_t i = 0; i < 12; i++) {
    const uint8_t c = QvBattleRd8(w, 0xA017 + i);
    if (c & 0x80) break;
    if (!Cmb(c) || !QvBattleRd8(w, 0xA08C + c) || QvBattleRd8(w, 0x993C + c) != 8) continue;
    QvBattleWr8(w, 0xA08B, uint8_t(QvBattleRd8(w, 0xA08B) + 1));
    break;
  }
  return kQvAscAdvance;
}

// Blinks while var[0] is nonzero: each combatant's countdown $A17C+c runs
// down; at the first that is out, it reloads with the period and its state
// $A187+c flips the flash. A flash switched on runs the op again at once (the
// same ip, chained), so the new countdown starts in the same frame.
int32_t QvAscOpBlink(QvBattleContext* ctx, QvAscOp* op) {
  QvWram* w = ctx->wram;
  if (QvBattleRd8(w, kQvAscVars) == 0) {
    QvAscFlashOff(ctx, op->t);
    if (AscTraceSet()) fprintf(stderr, "ascexit f%d rel=%d t%d op6C\n", ctx->frame, op->rel, op->t);
    op->chain = 0;
    return kQvAscAdvance;
  }
  if (op->t >= 8) return kQvAscAdvance;
  int32_t list[11];
  const int32_t n = QvAscTrackCmbList(ctx, op->t, list);
  if (n == 0) return kQvAscAdvance;
  for (int32_t i = 0; i < n; i++) {
    const uint32_t c = uint32_t(list[i]);
    const uint8_t left = QvBattleRd8(w, 0xA17C + c);
    if (left) {
      QvBattleWr8(w, 0xA17C + c, uint8_t(left - 1));
      continue;
    }
    QvBattleWr8(w, 0xA17C + c, uint8_t(op->a2));
    const uint8_t state = QvBattleRd8(w, 0xA187 + c) ^ 1;
    QvBattleWr8(w, 0xA187 + c, state);
    if (state) QvAscFlashOn(ctx, op->t, op->a1);
    else QvAscFlashOff(ctx, op->t);
    if (AscTraceSet())
      fprintf(stderr, "ascblink f%d rel=%d t%d cmb%d %s\n", ctx->frame, op->rel, op->t, int32_t(c), state ? "ON" : "OFF");
    if (state) {
      op->chain = 1;
      return kQvAscJump;  // the ip stays on this op
    }
    break;
  }
  op->chain = 0;
  return kQvAscHold;
}

int32_t QvAscOpFlashUnmark(QvBattleContext* ctx, QvAscOp* op) {
  (void)op;
  QvBattleWr8(ctx->wram, 0xAB4E, 0);
  QvBattleWr8(ctx->wram, 0xA08B, 0);
  return kQvAscAdvance;
}

int32_t QvAscOpSound(QvBattleContext* ctx, QvAscOp* op) {
  const int32_t cmd = op->op - 0x60;
  QvBattleSfxQueue(ctx, cmd, op->a1, 0x80);
  if (BattleTraceSet())
    fprintf(stderr, "battlesfx f%d rel=%d op%02X track=%d cmd=%02X id=%02X pan=80\n", ctx->frame, op->rel, op->op,
            op->t, cmd, op->a1);
  return kQvAscAdvance;
}

// Panned to the X of target code tt, the middle when it names nothing.
int32_t QvAscOpSoundAt(QvBattleContext* ctx, QvAscOp* op) {
  const int32_t cmd = op->op - 0x62;
  int32_t x = 0, y = 0;
  const int32_t pan = QvAscTargetResolve(ctx, op->t, op->a2, &x, &y) ? x & 0xFF : 0x80;
  QvBattleSfxQueue(ctx, cmd, op->a1, pan);
  if (BattleTraceSet())
    fprintf(stderr, "battlesfx f%d rel=%d op%02X track=%d cmd=%02X id=%02X pan=%02X\n", ctx->frame, op->rel, op->op,
            op->t, cmd, op->a1, pan);
  return kQvAscAdvance;
}

// The weapon's own sound (by the weapon in $A4E7), panned to the actor.
int32_t QvAscOpWeaponSound(QvBattleContext* ctx, QvAscOp* op) {
  QvWram* w = ctx->wram;
  const uint8_t weapon = QvBattleRd8(w, 0xA4E7);
  QvBattleRomView v{};
  const int32_t at = (op->op == 0x7C ? kWeaponSounds7C : kWeaponSounds7D) + weapon;
  const uint8_t id = QvBattleRomViewGet(&v) ? QvBattleRomAt8(v, at) : 0;
  const int32_t actor = ctx->ascTrackRole[0];
  const int32_t pan = Cmb(actor) ? QvBattleRd8(w, 0x1D0C + uint32_t(actor)) : 0x80;
  const int32_t queued = QvBattleSfxQueue(ctx, 0x18, id, pan);
  if (BattleTraceSet() && (queued || !QvBattleSfxDeferOn()))
    fprintf(stderr, "battlesfx f%d rel=%d op%02X wpn=%02X id=%02X pan=%02X\n", ctx->frame, op->rel, op->op, weapon, id,
            pan);
  return kQvAscAdvance;
}

// The packet's bytes, its length byte first, go to $0053 onward for the
// effect palettes' op.
int32_t QvAscOpPalShake(QvBattleContext* ctx, QvAscOp* op) {
  QvBattleRomView v{};
  const int rom = QvBattleRomViewGet(&v);
  const int32_t n = op->a1 & 15;
  for (int32_t i = 0; i < n; i++)
    QvBattleWr8(ctx->wram, 0x0053 + uint32_t(i), rom ? QvBattleRomAt8(v, op->ip + 1 + i) : 0);
  QvBfxPalShakeOp(ctx);
  return kQvAscAdvance;
}
