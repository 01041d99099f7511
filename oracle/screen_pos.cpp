/*
 * Derives 9-bit screen coordinates from little-endian work-RAM words.
 */
#include "oracle/screen_pos.h"

static uint16_t Word(const uint8_t* w, uint32_t at) { return uint16_t(w[at] | w[at + 1] << 8); }

void QvObjScreenPos(const uint8_t* wram, int32_t offset, uint32_t* x, uint32_t* y) {
  uint32_t sx = 0, sy = 0;
  if (wram && offset >= 0 && offset <= 0x7E) {
    const uint32_t a = uint32_t(offset);
    // Unsigned wrap-around keeps negatives right under the mask: $0100 / 16 - 0 - 8 x 3 = -8
    // becomes $1F8.
    sx = (uint32_t(Word(wram, 0x1800 + a) >> 4) - (wram[0x1D87] & 7u) - 8u * Word(wram, 0x1D0A)) & 0x1FFu;
    sy = (uint32_t(Word(wram, 0x1880 + a) >> 4) - 8u * Word(wram, 0x1D0E) - (wram[0x1D89] & 7u)) & 0x1FFu;
  }
  if (x) *x = sx;
  if (y) *y = sy;
}
