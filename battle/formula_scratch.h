// The formula's products and quotients on the scratch bytes $28-$33, in the
// shapes the damage routines chain them: a division after a multiply divides
// the whole 32-bit product, one after a division sees the high word it left.
#pragma once

#include <cstdint>

#include "battle/battle_arith.h"
#include "battle/battle_wram.h"

// a x b: the product at $2C-$2F, its low word returned.
inline uint16_t QvFormulaMul(QvWram* w, uint32_t a, uint32_t b) {
  QvBattleWr16(w, 0x28, uint16_t(a));
  QvBattleWr16(w, 0x2A, uint16_t(b));
  QvBattleMul16(w, 0);
  return QvBattleRd16(w, 0x2C);
}

// The last result ($2E-$2F high, $2C-$2D low) divided by d: the quotient's
// low word, 0 for a 0 divisor or a 0 low word.
inline uint16_t QvFormulaDiv(QvWram* w, uint32_t d, int carry = 0) {
  QvBattleWr16(w, 0x28, QvBattleRd16(w, 0x2C));
  QvBattleWr16(w, 0x2A, uint16_t(d));
  QvBattleDiv32(w, carry);
  return QvBattleRd16(w, 0x2C);
}

// A 16-bit value divided by d, the high word taken as 0.
inline uint16_t QvFormulaDivOf(QvWram* w, uint32_t v, uint32_t d) {
  QvBattleWr16(w, 0x2C, uint16_t(v));
  QvBattleWr16(w, 0x2E, 0);
  return QvFormulaDiv(w, d);
}

// The combatant's record byte and HP word.
inline uint8_t QvFormulaRec(const QvWram* w, int32_t c, uint32_t b) { return QvBattleRd8(w, QvBattleCmbOffset(c) + b); }
inline uint16_t QvFormulaHp(const QvWram* w, int32_t c) { return QvBattleRd16(w, QvBattleCmbOffset(c) + 0x03); }
