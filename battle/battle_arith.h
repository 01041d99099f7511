// The battle's two arithmetic routines and the scaling built on them. They
// work on the game's scratch bytes $28-$33 of the work RAM, as the game's own
// routines do, and leave there what those leave: later steps of the formulas
// read the leftovers, so callers run them in the game's order.
//
//   $28-$29  multiplicand / dividend low word   $2A-$2B  multiplier / divisor
//   $2C-$2D  product low word / quotient         $2E-$2F  product high word /
//   $32-$33  remainder                                    dividend high word
#pragma once

#include <cstdint>

struct QvWram;

// The word at $28-$29 times the word at $2A-$2B in 16 rounds of
// shift-and-add: the 32-bit product at $2C-$2F, $28-$29 unchanged, $2A-$2B
// left equal to carryIn (0 or 1). Returns the carry it leaves: 0.
int QvBattleMul16(QvWram* w, int carryIn);

// $2E-$2F:$28-$29 divided by the word at $2A-$2B in 32 shift-and-subtract
// steps through a 16-bit remainder (bit 15 drops out at each shift, so only
// divisors below $8000 divide exactly). $2C-$2D and $32-$33 are cleared
// first; with $28-$29 or the divisor 0 nothing else changes. Otherwise the
// quotient's low word goes to $2C-$2D, the remainder to $32-$33, the
// quotient shifted right by 17 to $28-$29 and carry << 15 to $2E-$2F.
// Returns the carry the routine leaves: the quotient's bit 16, or carry
// itself when it stopped early.
int QvBattleDiv32(QvWram* w, int carry);

// value x k / 20 + 1: the byte times k through QvBattleMul16, the product
// divided by 20 through QvBattleDiv32 (carry 0), 1 added to the 16-bit
// quotient.
uint16_t QvBattleScale20(QvWram* w, uint8_t value, uint16_t k);
