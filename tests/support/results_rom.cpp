#include "support/results_rom.h"

void QvTestResultsXpNeed(QvTestRom& rom, int32_t level, uint16_t need) {
  QvTestRomPut16(rom, 0x0C2632 + 2 * level, need);
}

void QvTestResultsHpGrowth(QvTestRom& rom, int32_t c, const uint8_t pairs[8]) {
  for (int32_t i = 0; i < 8; i++) QvTestRomPut8(rom, 0x0C258A + 8 * c + i, pairs[i]);
}

void QvTestResultsMpGrowth(QvTestRom& rom, int32_t c, const uint8_t pairs[8]) {
  for (int32_t i = 0; i < 8; i++) QvTestRomPut8(rom, 0x0C25C2 + 8 * c + i, pairs[i]);
}

void QvTestResultsStatGrowth(QvTestRom& rom, int32_t c, const uint8_t bytes[7]) {
  for (int32_t i = 0; i < 7; i++) QvTestRomPut8(rom, 0x0C25FA + 7 * c + i, bytes[i]);
}

void QvTestResultsHpFloorOffset(QvTestRom& rom, int32_t c, uint16_t off) {
  QvTestRomPut16(rom, 0x0CFC1E + 2 * c, off);
}

void QvTestResultsLineSound(QvTestRom& rom, int32_t kind, uint8_t id) { QvTestRomPut8(rom, 0x11EE99 + kind, id); }
