/*
 * Writes test values straight into a ROM image at fixed file offsets. Action records are found as
 * a base chosen by kind plus 7 x id, and the record writer uses the same offset function that
 * tests can call. Both rise tables go through one helper, which cuts and ends the list.
 */
#include "support/action_rom.h"

int32_t QvTestActionRomRecordAt(QvTestActionKind kind, int32_t id) {
  // Ids are not range checked: enemy id 68 gives 0xD5526 + 476 = 0xD5702, the record of item 0.
  const int32_t base = kind == kQvTestActionItem ? 0xD5702 : kind == kQvTestActionTech ? 0xD45A6 : 0xD5526;
  return base + 7 * id;
}

void QvTestActionRomRecord(QvTestRom& rom, QvTestActionKind kind, int32_t id, uint8_t selector, uint8_t fx) {
  const int32_t at = QvTestActionRomRecordAt(kind, id);
  QvTestRomPut8(rom, at, selector);
  QvTestRomPut8(rom, at + 6, fx);
}

void QvTestActionRomWeaponSfx(QvTestRom& rom, int32_t weapon, uint8_t first, uint8_t second) {
  QvTestRomPut8(rom, 0xD6D4C + weapon, first);
  QvTestRomPut8(rom, 0xD6DAC + weapon, second);
}

static void RiseTable(QvTestRom& rom, int32_t at, std::initializer_list<int8_t> steps) {
  int32_t k = 0;
  for (int8_t s : steps) {
    // Entry 57 of the first table would be 0x115E49, where the second table starts.
    if (k == 57) break;
    QvTestRomPut8(rom, at + k++, uint8_t(s));
  }
  if (k < 57) QvTestRomPut8(rom, at + k, 0x80);
}

void QvTestActionRomRise(QvTestRom& rom, std::initializer_list<int8_t> first, std::initializer_list<int8_t> second) {
  RiseTable(rom, kQvTestRiseTable, first);
  RiseTable(rom, kQvTestRiseTable2, second);
}

void QvTestActionRomTint(QvTestRom& rom, const uint8_t plain[8], const uint8_t variant[8], uint8_t head) {
  for (int32_t i = 0; i < 8; i++) {
    QvTestRomPut8(rom, kQvTestLeadTint + i, plain[i]);
    QvTestRomPut8(rom, kQvTestLeadTint + 32 + i, variant[i]);
  }
  QvTestRomPut8(rom, 0xEEFFA, head);
}
