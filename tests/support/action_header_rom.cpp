/*
 * Writes the action header's tables into a test image, each helper turning an index into an offset
 * by its table's entry size.
 */
#include "support/action_header_rom.h"

void QvTestActionRecord(QvTestRom& rom, int32_t id, std::span<const uint8_t, 7> bytes) {
  QvTestRomPutBlock(rom, 0x0D45A6 + 7 * id, std::span<const uint8_t>(bytes));
}

void QvTestActionPair(QvTestRom& rom, int32_t table, int32_t b, uint8_t lo, uint8_t hi) {
  QvTestRomPut8(rom, table + 2 * b, lo);
  QvTestRomPut8(rom, table + 2 * b + 1, hi);
}

// Seat 1 goes to 0x0CFBCA and 0x0CFBCB.
void QvTestActionPartners(QvTestRom& rom, int32_t seat, uint8_t first, uint8_t second) {
  QvTestRomPut8(rom, 0x0CFBC8 + 2 * seat, first);
  QvTestRomPut8(rom, 0x0CFBC9 + 2 * seat, second);
}
