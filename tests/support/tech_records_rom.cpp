/*
 * Pokes battle records into a synthetic ROM image, each function turning an index into a file
 * offset from a fixed table base and a record size.
 */
#include "support/tech_records_rom.h"

// Bytes past max are dropped, so a long list can't spill into the next record. A short list leaves
// the record's remaining bytes as they were, so a second, shorter write keeps the old tail.
static void Put(QvTestRom& rom, int32_t off, std::initializer_list<uint8_t> bytes, int32_t max) {
  int32_t i = 0;
  for (uint8_t b : bytes)
    if (i < max) QvTestRomPut8(rom, off + i++, b);
}

void QvTestTechRecord(QvTestRom& rom, int32_t tech, std::initializer_list<uint8_t> bytes) {
  Put(rom, 0x0C1BEB + 11 * tech, bytes, 11);
}

void QvTestTechSet(QvTestRom& rom, int32_t n, std::initializer_list<uint8_t> chars) {
  Put(rom, 0x0C249F + 3 * n, chars, 3);
}

void QvTestTechMpCost(QvTestRom& rom, int32_t n, uint8_t cost) { QvTestRomPut8(rom, 0x0C253B + (n & 0x7F), cost); }

void QvTestTechGaugeTenths(QvTestRom& rom, int32_t tech, uint8_t first, uint8_t second) {
  QvTestRomPut8(rom, 0x0C2BDC + tech, first);
  QvTestRomPut8(rom, 0x0C2BEB + tech, second);
}

void QvTestEffectRecord(QvTestRom& rom, int32_t r, std::initializer_list<uint8_t> bytes) {
  Put(rom, 0x0C213F + 12 * r, bytes, 12);
}

// The table counts from id 188, so id 189 lands one record in, at 0x0C05D0.
void QvTestItemEffect(QvTestRom& rom, int32_t id, uint8_t flags, uint8_t b1, uint8_t b2, uint8_t b3) {
  Put(rom, 0x0C05CC + 4 * (id - 188), {flags, b1, b2, b3}, 4);
}

void QvTestEnemyAttack(QvTestRom& rom, int32_t a, std::initializer_list<uint8_t> bytes) {
  Put(rom, 0x0C88CA + 11 * a, bytes, 11);
}

void QvTestEnemyEffect(QvTestRom& rom, int32_t r, std::initializer_list<uint8_t> bytes) {
  Put(rom, 0x0C89C6 + 12 * r, bytes, 12);
}

void QvTestTechScriptSeats(QvTestRom& rom, int32_t seat, uint8_t second, uint8_t third) {
  QvTestRomPut8(rom, 0x0CFBC8 + 2 * seat, second);
  QvTestRomPut8(rom, 0x0CFBC9 + 2 * seat, third);
}
