// The console's colour maths on 8-bit channels: each works on the 5-bit value
// (8-bit value / 8), clamps to 0-31 and widens back as c x 8 + c / 4.
#pragma once

#include <cstdint>

// 5 bits -> 8 bits.
constexpr uint8_t QvWiden5(int32_t v) { return uint8_t((v << 3) | (v >> 2)); }
// a + b, or a - b with subtract, halved with half, clamped, widened.
constexpr uint8_t QvColourMaths(uint8_t a, uint8_t b, bool subtract, bool half) {
  int32_t v = subtract ? (a >> 3) - (b >> 3) : (a >> 3) + (b >> 3);
  if (half) v >>= 1;
  return QvWiden5(v < 0 ? 0 : v > 31 ? 31 : v);
}
