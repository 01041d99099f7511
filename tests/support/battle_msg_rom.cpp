/*
 * Adds battle message text, widths and one solid glyph to the renderer's fixture ROM.
 */
#include "support/battle_msg_rom.h"

#include "support/vwf_fixture.h"

QvTestRom QvTestBattleMsgRom() {
  QvTestRom rom = QvTestVwfRom();
  const char* const block[12] = {"333333333333", "333333333333", "333333333333", "333333333333",
                                 "333333333333", "333333333333", "333333333333", "333333333333",
                                 "333333333333", "333333333333", "333333333333", "333333333333"};
  QvTestVwfGlyphPut(rom, 0xA0, block, 8);
  return rom;
}

void QvTestBattleMsgPut(QvTestRom& rom, uint32_t table, int32_t n, uint16_t at, std::initializer_list<uint8_t> text) {
  const int32_t bank = QvTestRomAt(table & 0xFF0000);
  // The pointer holds only the 16-bit offset; the text goes to the bank taken from the table's own
  // address.
  QvTestRomPut16(rom, QvTestRomAt(table) + 2 * n, at);
  QvTestRomPutBlock(rom, bank + at, text);
}

void QvTestBattleMsgWidthPut(QvTestRom& rom, uint8_t c, uint8_t width) {
  // Code 0x21 has its word at 0x1EF9BE + 0x42 = 0x1EFA00, which holds 0x121, so its width byte is
  // at 0x1E0121.
  QvTestRomPut16(rom, 0x1EF9BE + 2 * c, uint16_t(0x100 + c));
  QvTestRomPut8(rom, 0x1E0000 + 0x100 + c, width);
}
