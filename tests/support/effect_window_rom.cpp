/*
 * Writes the lookup tables the effect windows read into a synthetic ROM, either an entry at a time
 * or a whole table from the caller's bytes.
 */
#include "support/effect_window_rom.h"

void QvTestBfxMagFill(QvTestRom& rom, uint8_t v) {
  for (int32_t a = 0; a < 256; a++) QvTestRomPut8(rom, 0x0EF48E + a, v);
}

void QvTestBfxMag(QvTestRom& rom, uint8_t a, uint8_t v) { QvTestRomPut8(rom, 0x0EF48E + a, v); }

void QvTestBfxOctant(QvTestRom& rom, int32_t dx8, int32_t dy8, uint8_t m) {
  // A step of 8 in dy8 is a row of 32 bytes and a step of 8 in dx8 one byte: dx8 = 16 and dy8 = 24
  // give 96 + 2 = 98.
  QvTestRomPut8(rom, 0x00F300 + 4 * dy8 + dx8 / 8, m);
}

void QvTestBfxLineBases(QvTestRom& rom, const uint16_t bases[4]) {
  for (int32_t k = 0; k < 4; k++) QvTestRomPut16(rom, 0x0D38AA + 2 * k, bases[k]);
}

void QvTestBfxLineBasesPlain(QvTestRom& rom) {
  static constexpr uint16_t kPlain[4] = {0xC161, 0xC163, 0xC4E1, 0xC4E3};
  QvTestBfxLineBases(rom, kPlain);
}

void QvTestBfxWipePoint(QvTestRom& rom, uint8_t p, uint8_t x, uint8_t y) {
  QvTestRomPut8(rom, 0x0EF28E + 2 * p, x);
  QvTestRomPut8(rom, 0x0EF28F + 2 * p, y);
}

void QvTestBfxRandomTable(QvTestRom& rom, const uint8_t bytes[256]) {
  for (int32_t k = 0; k < 256; k++) QvTestRomPut8(rom, 0x00FE00 + k, bytes[k]);
}

void QvTestBfxOrbitRadii(QvTestRom& rom, int32_t k, const uint8_t r[4]) {
  for (int32_t i = 0; i < 4; i++) QvTestRomPut8(rom, 0x0D1C5B + 4 * k + i, r[i]);
}
