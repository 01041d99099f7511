/*
 * Writes chosen values at fixed offsets of the caller's synthetic image and keeps no state of its
 * own.
 */
#include "support/screen_bits_rom.h"

namespace {
// Pointer words for base 0; a set's base is added to each, and its ten words take 20 bytes.
constexpr int32_t kRowPtrs[10] = {0x0EF58E, 0x0EF590, 0x0EF592, 0x0EF594, 0x0EF596,
                                  0x0EF598, 0x0EF59A, 0x0EF59C, 0x0EF59E, 0x0EF5A0};
}

void QvTestBgLineSet(QvTestRom& rom, int32_t set, uint16_t base, uint8_t first) {
  QvTestRomPut16(rom, 0x0EF24E + 2 * set, base);
  for (int32_t k = 0; k < 10; k++) {
    const int32_t at = QvTestBgLineRowAt(k);
    // The pointer keeps only the offset within the bank: row 2 lies at 0x0E8080, so 0x8080 is
    // stored.
    QvTestRomPut16(rom, kRowPtrs[k] + base, uint16_t(at - 0x0E0000));
    for (int32_t i = 0; i < 30; i++) QvTestRomPut8(rom, at + i, uint8_t(0x10 * k + i + first));
  }
}

void QvTestBracketEntries(QvTestRom& rom, const uint8_t entries[16]) {
  for (int32_t i = 0; i < 16; i++) QvTestRomPut8(rom, 0x0CF604 + i, entries[i]);
}

void QvTestIconPeriod(QvTestRom& rom, int32_t g, uint8_t period) { QvTestRomPut8(rom, 0x0CF5FD + g, period); }

void QvTestStatusLook(QvTestRom& rom, int32_t i, uint8_t offset, uint8_t mask, uint8_t code, uint8_t cls) {
  const int32_t at = 0x0CF77F + 4 * i;
  QvTestRomPut8(rom, at, offset);
  QvTestRomPut8(rom, at + 1, mask);
  QvTestRomPut8(rom, at + 2, code);
  QvTestRomPut8(rom, at + 3, cls);
}

void QvTestStatusLookRecord(QvTestRom& rom, int32_t c, uint16_t offset) {
  QvTestRomPut16(rom, 0x0CF8ED + 2 * c, offset);
}

void QvTestTintStart(QvTestRom& rom, int32_t code, uint16_t start) { QvTestRomPut16(rom, 0x0CF754 + 2 * code, start); }
// Here i counts bytes, unlike the entry indexes above, so neighbouring colour words are 2 apart.
void QvTestTintColour(QvTestRom& rom, int32_t i, uint16_t colour) { QvTestRomPut16(rom, 0x0E0100 + i, colour); }
