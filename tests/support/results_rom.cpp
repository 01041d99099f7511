/*
 * Puts the battle results' tables into a synthetic image, one entry a call. Each function works
 * out a file offset from a fixed base and the entry's stride, and writes only that entry, apart
 * from the combination list's end marker.
 */
#include "support/results_rom.h"

void QvTestResultsXpNeed(QvTestRom& rom, int32_t level, uint16_t need) {
  QvTestRomPut16(rom, 0x0C2632 + 2 * level, need);
}

void QvTestResultsHpGrowth(QvTestRom& rom, int32_t c, const uint8_t pairs[8]) {
  // Eight bytes a character: characters 0-6 fill 56 bytes and end where the MP pairs begin, at
  // 0x0C25C2.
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

void QvTestResultsTechs(QvTestRom& rom, int32_t c, uint8_t first, uint8_t count) {
  QvTestRomPut8(rom, 0x0C276A + 2 * c, first);
  QvTestRomPut8(rom, 0x0C276B + 2 * c, count);
}

void QvTestResultsTpNeed(QvTestRom& rom, int32_t c, int32_t n, uint16_t need) {
  // Sixteen bytes a character hold eight needs, so an n past 7 would land in the next character's
  // row.
  QvTestRomPut16(rom, 0x0C26FA + 16 * c + 2 * n, need);
}

void QvTestResultsTechFlag(QvTestRom& rom, int32_t t, uint8_t flag) { QvTestRomPut8(rom, 0x0C1BEB + 11 * t, flag); }

void QvTestResultsCombo(QvTestRom& rom, int32_t e, uint8_t mask, uint8_t first, uint8_t count, uint16_t reqPtr,
                        const uint8_t* reqs) {
  const int32_t at = 0x0C2778 + 5 * e;
  QvTestRomPut8(rom, at, mask);
  QvTestRomPut8(rom, at + 1, first);
  QvTestRomPut8(rom, at + 2, count);
  QvTestRomPut16(rom, at + 3, reqPtr);
  // This is the mask byte of entry e + 1. Put combinations in ascending order, or a later call for
  // a lower entry overwrites the next one's mask and ends the list there.
  QvTestRomPut8(rom, at + 5, 0xFF);
  // Two techs take six bytes; reqPtr $3000 would place them from file offset 0x0C3000.
  for (int32_t i = 0; i < 3 * count; i++) QvTestRomPut8(rom, 0x0C0000 + reqPtr + i, reqs[i]);
}
