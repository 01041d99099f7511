/*
 * Walks the table entry by entry and writes one record a line. The data bytes and their address
 * outlive each entry, so lines that read nothing new repeat the last values.
 */
#include "field/hdma_expand.h"

#include <cstring>

static void Record(uint8_t* out, const uint8_t* data, int32_t n, uint16_t from, uint8_t covered) {
  memset(out, 0, 8);
  memcpy(out, data, size_t(n));
  out[4] = uint8_t(from);
  out[5] = uint8_t(from >> 8);
  out[6] = covered;
}

void QvFieldHdmaExpand(const uint8_t* bank, uint16_t table, int32_t n, uint8_t (*out)[8], int32_t lines) {
  if (!out || lines < 1) return;
  // The records hold four data bytes before the address.
  const int32_t width = n < 0 ? 0 : n > 4 ? 4 : n;
  uint8_t data[4] = {0, 0, 0, 0};
  uint16_t from = 0x1520;
  int32_t line = 0;
  uint16_t at = table;
  while (bank && line < lines) {
    const uint8_t count = bank[at];
    if (!count) break;
    const uint16_t addr = uint16_t(bank[uint16_t(at + 1)] | bank[uint16_t(at + 2)] << 8);
    at = uint16_t(at + 3);
    // $80 is the console's 128 lines of one value, not an empty repeat run.
    const bool repeat = count > 0x80;
    // At least 1 for a nonzero count, so each entry advances the line and the loop ends.
    const int32_t span = count == 0x80 ? 128 : count & 0x7F;
    for (int32_t m = 0; m < span && line < lines; m++, line++) {
      if (m == 0 || repeat) {
        // With width 2 and address $1000, count $83 reads $1000, $1002 and $1004; count $03 reads
        // $1000 once.
        from = uint16_t(addr + width * m);
        for (int32_t k = 0; k < width; k++) data[k] = bank[uint16_t(from + k)];
      }
      Record(out[line], data, width, from, 1);
    }
  }
  for (; line < lines; line++) Record(out[line], data, width, from, 0);
}
