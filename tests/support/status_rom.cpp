/*
 * Both tables are runs of 16-bit words at fixed ROM offsets, each the base plus a multiple of a
 * constant step.
 */
#include "support/status_rom.h"

void QvTestStatusRomFlagRows(QvTestRom& rom, uint16_t base) {
  for (int32_t a = 0; a < 13; a++) QvTestRomPut16(rom, 0x01B947 + 2 * a, uint16_t(base + 11 * a));
}

void QvTestStatusRomCommandRecords(QvTestRom& rom, uint16_t base) {
  for (int32_t s = 0; s < 3; s++) QvTestRomPut16(rom, 0x3DA849 + 2 * s, uint16_t(base + 7 * s));
}
