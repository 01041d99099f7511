// The extra effects of an attack: a routine number and two arguments d, e
// from the effect's 3-byte ROM entry, run on the amount after the formula.
#include <cstdio>

#include "battle/attack_formula.h"
#include "battle/battle_random.h"
#include "battle/battle_trace.h"
#include "battle/death_effects.h"
#include "battle/formula_scratch.h"
#include "data/rom_image.h"
#include "data/rom_view.h"
#include "field/joypad.h"

static constexpr int32_t kExtraEffects = 0x0C2A05;  // 3 bytes an effect

static uint8_t Rd(const QvWram* w, uint32_t off) { return QvBattleRd8(w, off); }
static void Wr(QvWram* w, uint32_t off, uint32_t v) { QvBattleWr8(w, off, v); }

static void Unported(int32_t id, int32_t routine) {
  if (QvBattleTraceOn())
    fprintf(stderr, "techfx UNPORTED extra-effect b2cc=%02X routine=%d (C1/FA61) -- damage left as computed\n", id,
            routine);
}

// An HP word at $5E30 plus a record offset, when it stays in the bank.
static int HpWordAt(uint16_t recordOffset, uint32_t* at) {
  *at = 0x5E30u + recordOffset;
  return *at + 1 <= 0xFFFF;
}

// The element of the descriptor's bits ($B190 bit 7 to 4): the target's
// byte +0x3F to +0x42 divides the amount in quarters, bit 6 takes 2 off the
// divisor, bit 7 turns the hit into a heal.
static uint16_t Element(QvWram* w, int32_t argBits, int32_t target, uint16_t a) {
  int32_t k = -1;
  for (int32_t bit = 0; bit < 4; bit++)
    if (argBits & (0x80 >> bit)) {
      k = bit;
      break;
    }
  if (k < 0 || target < 0 || target > 10) return a;
  const uint8_t b = QvFormulaRec(w, target, 0x3F + uint32_t(k));
  if (b & 0x80) Wr(w, 0xB1FC, Rd(w, 0xB1FC) | 0x40);
  uint8_t t = b & 0x3F;
  if (b & 0x40) t = uint8_t(t - 2);
  if (t == 0) return 0;
  return QvFormulaDivOf(w, QvFormulaMul(w, a, 4), t);
}

int32_t QvBattleExtraFx(QvBattleContext* ctx, int32_t id, int32_t argBits, int32_t target, int32_t amount) {
  if (!ctx || !ctx->wram || id <= 0 || id > 0xFF) return amount;
  int32_t len = 0;
  const uint8_t* rom = QvRomImageGet(&len);
  const int32_t entry = kExtraEffects + 3 * id;
  if (!rom || entry + 3 > len) return amount;
  QvWram* w = ctx->wram;
  const uint8_t routine = QvRomByte(rom, len, entry), d = QvRomByte(rom, len, entry + 1),
                e = QvRomByte(rom, len, entry + 2);
  const int valid = target >= 0 && target <= 10;
  const int32_t attacker = Rd(w, 0xB18B);
  uint16_t a = uint16_t(amount);
  switch (routine) {
    case 0:  // critical hit, from the second generator
      Wr(w, 0x1C, attacker <= 10 ? QvFormulaRec(w, attacker, 0x45) : 0);
      if (QvBattleRandMod(w, rom, len, 99) <= Rd(w, 0x1C)) {
        Wr(w, 0xAE9B, Rd(w, 0xAE9B) | 0x80);
        ctx->criticalHit = 1;
        a = QvFormulaMul(w, a, e);
      }
      break;
    case 1:
      break;
    case 2:
      if (e) a = QvFormulaDivOf(w, QvFormulaMul(w, a, d), e);
      break;
    case 3:  // weakness
      if (valid && (QvFormulaRec(w, target, 0x1A) & d)) a = QvFormulaMul(w, a, e) / 2;
      break;
    case 4: {  // one more share for each seat without a character
      uint8_t m = 0;
      for (uint32_t s = 0; s < 3; s++)
        if (Rd(w, 0xAEFF + s) == 0xFF) m++;
      Wr(w, 0xAD9A, m);
      a = QvFormulaMul(w, a, m + 1u);
      break;
    }
    case 5: {  // by the play-time clock's seconds
      QvPlayTimeTick(w);
      QvFormulaDivOf(w, Rd(w, 0x0401), 10);
      const uint8_t r = Rd(w, 0x32);
      if (r == 0) {
        Wr(w, 0x08, a / 1024);
        Wr(w, 0x09, 0);
        a = uint16_t(a / 8 - a / 1024 - a / 128 - a / 64);
        QvBattleWr16(w, 0x30, a);
      } else if (r <= 2) {
        a = a / 2;
      } else if (r <= 4) {
      } else if (r <= 6) {
        a = uint16_t(a + QvBattleRd16(w, 0x0000) / 2);
      } else if (r <= 8) {
        a = uint16_t((a & 0x7FFF) * 2);
      } else {
        a = uint16_t(a * 3);
      }
      break;
    }
    case 6: {  // a status of four by a draw of 0-100
      if (!valid) break;
      const int32_t r = QvBattleRand(w, rom, len, 100);
      // The draw of 100 has no mask of its own and takes that of 90-99.
      const uint8_t mask = r < 40 ? 0x04 : r < 65 ? 0x80 : r < 90 ? 0x02 : 0x40;
      QvBattleStatusSet(ctx, target, 1, mask);
      break;
    }
    case 7:
    case 8: {
      QvBattleFill(w, 0x16, 4, 0);
      if (!valid) break;
      const int32_t roll = QvBattleRand(w, rom, len, 99);
      const int lands = routine == 7 ? roll <= 80 && (QvFormulaRec(w, target, 0x1A) & d) : roll <= d;
      if (lands) {
        Wr(w, 0x16, 1);
        Wr(w, 0x18, e);
        QvBattleStatusSet(ctx, target, 1, e);
      }
      break;
    }
    case 9:  // leaves the target 1 HP
      if (valid && QvBattleRand(w, rom, len, 99) <= d) {
        Wr(w, 0xB1FC, Rd(w, 0xB1FC) | 0x01);
        a = uint16_t(QvFormulaHp(w, target) - 1);
      }
      break;
    case 11:
      if (e) a = QvFormulaDivOf(w, QvFormulaMul(w, a, d), e);
      [[fallthrough]];
    case 10:
      a = Element(w, argBits, target, a);
      break;
    case 12:
      Wr(w, 0x1A, QvBattleRand(w, rom, len, 99) < d ? 1 : 0);
      break;
    case 13:
      if (d & 0x80) {
        Unported(id, routine);
      } else if ((d & 0x40) && valid) {
        const uint32_t rec = QvBattleCmbOffset(target);
        Wr(w, rec + 0x1D, Rd(w, rec + 0x1D) & 0xC0);
        Wr(w, rec + 0x1F, Rd(w, rec + 0x1F) & 0xC2);
        Wr(w, rec + 0x1E, 0);
      }
      break;
    case 14:  // half the target's HP
      if (valid && !(QvFormulaRec(w, target, 0x19) & 0x80) && QvBattleRand(w, rom, len, 99) <= d)
        a = QvFormulaHp(w, target) / 2;
      break;
    case 15:
      if (valid) Wr(w, QvBattleCmbOffset(target) + d, QvFormulaRec(w, target, d) & ~e);
      break;
    case 16: {  // by the last digit of the attacker's HP
      uint32_t at;
      if (!HpWordAt(QvBattleRd16(w, 0xB1F4), &at)) break;
      QvFormulaDivOf(w, QvBattleRd16(w, at), 10);
      QvFormulaMul(w, a, QvBattleRd16(w, 0x32));
      a = QvFormulaDiv(w, e);
      break;
    }
    case 17: {  // felled outright: the target, or with e = 0 the attacker
      uint32_t at;
      const uint16_t off = QvBattleRd16(w, e ? 0xB1F6 : 0xB1F4);
      if (!HpWordAt(off, &at)) break;
      QvBattleWr16(w, at, 0);
      if (e) {
        Wr(w, 0xAEB0 + off / 128u, 1);
        Wr(w, 0xAEB2, 1);
      }
      break;
    }
    case 18: {
      if (!valid) break;
      if ((QvFormulaRec(w, target, 0x19) & 0x80) || QvBattleRand(w, rom, len, 99) > d) {
        // The target leaves the action's target masks and takes nothing.
        QvBattleWr16(w, 0xAE58, QvBattleRd16(w, 0xAE99) | QvBattleRd16(w, 0xAE95));
        const uint16_t mask = target < 16 ? uint16_t(~(0x8000u >> target)) : 0xFFFF;
        QvBattleWr16(w, 0xAE95, QvBattleRd16(w, 0xAE95) & mask);
        QvBattleWr16(w, 0xAE99, QvBattleRd16(w, 0xAE99) & mask);
        QvBattleWr16(w, 0x2C, mask);
        a = 0;
      } else {
        QvBattleWr16(w, QvBattleCmbOffset(target) + 0x03, 0);
      }
      if (QvBattleRd16(w, 0xAE95) == 0) {
        const uint16_t rest = QvBattleRd16(w, 0xAE99);
        if (rest) {
          uint16_t top = 0x8000;
          while (!(rest & top)) top >>= 1;
          QvBattleWr16(w, 0xAE95, top);
          QvBattleWr16(w, 0xAE99, rest & ~top);
        } else {
          Wr(w, 0xAE94, Rd(w, 0xAE94) | 0x40);
        }
      }
      break;
    }
    case 19:  // more on a critical hit
      if (Rd(w, 0xAE9B) & 0x80) a = e == 1 ? 9999 : uint16_t(QvFormulaMul(w, a, 2));
      break;
    default:
      Unported(id, routine);
      break;
  }
  return a;
}
