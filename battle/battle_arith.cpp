// The battle's multiply and divide on the scratch bytes $28-$33, step for
// step as the game shifts its words, so that every leftover matches.
#include "battle/battle_arith.h"

#include "field/wram.h"

static uint16_t Word(const QvWram* w, uint32_t off) { return QvWramRead16(w, kQvWramBase + off); }
static void WordSet(QvWram* w, uint32_t off, uint16_t v) { QvWramWrite16(w, kQvWramBase + off, v); }

int QvBattleMul16(QvWram* w, int carryIn) {
  if (!w) return 0;
  const uint16_t multiplicand = Word(w, 0x28);
  uint16_t multiplier = Word(w, 0x2A);
  uint16_t hi = 0, lo = 0;  // the accumulator $2E-$2F:$2C-$2D
  uint32_t carry = carryIn ? 1 : 0;
  for (int round = 0; round < 16; round++) {
    // ROR $2A: the multiplier's low bit decides the add.
    uint32_t out = multiplier & 1;
    multiplier = uint16_t(multiplier >> 1 | carry << 15);
    carry = out;
    if (carry) {
      const uint32_t sum = uint32_t(hi) + multiplicand;
      hi = uint16_t(sum);
      carry = sum >> 16;
    }
    // ROR $2E, ROR $2C: the accumulator moves right with the add's carry on top.
    out = hi & 1;
    hi = uint16_t(hi >> 1 | carry << 15);
    carry = out;
    out = lo & 1;
    lo = uint16_t(lo >> 1 | carry << 15);
    carry = out;
  }
  // The accumulator's low word started at 0, so every carry that reached
  // the multiplier after the first round was 0: it ends as carryIn.
  WordSet(w, 0x2A, multiplier);
  WordSet(w, 0x2C, lo);
  WordSet(w, 0x2E, hi);
  return int(carry);
}

int QvBattleDiv32(QvWram* w, int carryIn) {
  uint32_t carry = carryIn ? 1 : 0;
  if (!w) return int(carry);
  WordSet(w, 0x2C, 0);
  WordSet(w, 0x32, 0);
  uint16_t lo = Word(w, 0x28), hi = Word(w, 0x2E);
  const uint16_t divisor = Word(w, 0x2A);
  if (lo == 0 || divisor == 0) return int(carry);
  uint16_t rem = 0, quot = 0;
  for (int step = 0; step < 32; step++) {
    // ROL $28, ROL $2E: the dividend's top bit into the remainder, the carry
    // (the quotient's bit that left $2C) into its bottom.
    uint32_t out = lo >> 15;
    lo = uint16_t(lo << 1 | carry);
    carry = out;
    out = hi >> 15;
    hi = uint16_t(hi << 1 | carry);
    carry = out;
    // ROL $32: the remainder's bit 15 drops out.
    rem = uint16_t(rem << 1 | carry);
    if (rem >= divisor) {
      rem = uint16_t(rem - divisor);
      carry = 1;
    } else {
      carry = 0;
    }
    // ROL $2C: the quotient bit in, its bit 15 out towards $28.
    out = quot >> 15;
    quot = uint16_t(quot << 1 | carry);
    carry = out;
  }
  WordSet(w, 0x28, lo);
  WordSet(w, 0x2C, quot);
  WordSet(w, 0x2E, hi);
  WordSet(w, 0x32, rem);
  return int(carry);
}

uint16_t QvBattleScale20(QvWram* w, uint8_t value, uint16_t k) {
  if (!w) return 1;
  WordSet(w, 0x28, value);
  WordSet(w, 0x2A, k);
  QvBattleMul16(w, 0);
  WordSet(w, 0x28, Word(w, 0x2C));
  WordSet(w, 0x2A, 20);
  QvBattleDiv32(w, 0);
  return uint16_t(Word(w, 0x2C) + 1);
}
