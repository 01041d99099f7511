/*
 * Builds a synthetic ROM whose table entries share one short text, then lets a test give single
 * entries or characters their own values by writing over those defaults.
 */
#include "support/menu_cost_rom.h"

static constexpr uint16_t kSharedText = 0xE000;

QvTestRom QvTestMenuCostRomMake() {
  QvTestRom rom = QvTestRomMake();
  for (int c = 0; c < 256; c++) QvTestMenuCostWidthPut(rom, uint8_t(c), 8);
  QvTestRomPutBlock(rom, QvTestRomAt(0xFF0000 + kSharedText), {0xA0, 0x00});
  for (int32_t i = 0; i <= 26; i++)
    QvTestRomPut16(rom, QvTestRomAt(0xFF0000 + kQvTestCostLineTable + 2 * uint32_t(i)), kSharedText);
  for (int32_t i = 14; i <= 16; i++)
    QvTestRomPut16(rom, QvTestRomAt(0xFF0000 + kQvTestCostNameTable + 2 * uint32_t(i)), kSharedText);
  for (uint32_t n = 0; n < 3; n++) QvTestRomPut8(rom, QvTestRomAt(0xC2D329 + n), 1);
  return rom;
}

void QvTestMenuCostTextPut(QvTestRom& rom, uint16_t table, int32_t index, uint16_t at,
                           const std::vector<uint8_t>& bytes) {
  QvTestRomPutBlock(rom, QvTestRomAt(0xFF0000 + at), std::span<const uint8_t>(bytes));
  // The entry's offset wraps to 16 bits before the bank is added, so it stays in bank $FF: table
  // 0xD03E with index 3 is written at 0xFFD044.
  QvTestRomPut16(rom, QvTestRomAt(0xFF0000 + uint16_t(table + 2 * index)), at);
}

void QvTestMenuCostWidthPut(QvTestRom& rom, uint8_t character, uint8_t width) {
  QvTestRomPut8(rom, QvTestRomAt(0xC26046 + uint32_t(character)), width);
}
