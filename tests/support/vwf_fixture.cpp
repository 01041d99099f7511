/*
 * Places fonts, widths and dictionary entries where the text renderer looks for them, and decodes
 * the pixels it drew. A glyph's left 8 columns and right 4 columns go to separate tables.
 */
#include "support/vwf_fixture.h"

#include "field/wram.h"

QvTestRom QvTestVwfRom() {
  QvTestRom rom = QvTestRomMake();
  for (int k = 0; k < 64; k++) {
    QvTestRomPut16(rom, QvTestRomAt(0xC25FE6) + 2 * k, uint16_t(16 * k));
    QvTestRomPut16(rom, QvTestRomAt(0xC26066) + 2 * k, uint16_t(16 * k));
  }
  return rom;
}

void QvTestVwfWidthPut(QvTestRom& rom, uint16_t code, uint8_t width) {
  // The index wraps at 8 bits, so codes 0x005 and 0x105 share one width byte.
  QvTestRomPut8(rom, QvTestRomAt(0xC260E6) + uint8_t(code + 0x60), width);
}

void QvTestVwfGlyphPut(QvTestRom& rom, uint16_t code, const char* const rows[12], uint8_t width) {
  const int32_t left = QvTestRomAt(0xFF2060) + 24 * code;
  // Two codes share each 24-byte right part: 4 and 5 both start at byte 48, the even one in the
  // high nibble and the odd one in the low.
  const int32_t right = QvTestRomAt(0xFF3860) + 12 * (code & 0x3FFE);
  const bool odd = (code & 1) != 0;
  for (int r = 0; r < 12; r++) {
    for (int plane = 0; plane < 2; plane++) {
      uint8_t l = 0;
      uint8_t nibble = 0;
      for (int x = 0; x < 12; x++) {
        const int bit = ((rows[r][x] - '0') >> plane) & 1;
        if (x < 8) l = uint8_t(l | bit << (7 - x));
        else nibble = uint8_t(nibble | bit << (11 - x));
      }
      QvTestRomPut8(rom, left + 2 * r + plane, l);
      uint8_t& pair = rom.at(size_t(right + 2 * r + plane));
      pair = odd ? uint8_t((pair & 0xF0) | nibble) : uint8_t((pair & 0x0F) | nibble << 4);
    }
  }
  QvTestVwfWidthPut(rom, code, width);
}

void QvTestVwfDictionaryPut(QvTestRom& rom, int32_t entry, uint16_t at, uint8_t length,
                            std::initializer_list<uint8_t> bytes) {
  QvTestRomPut16(rom, QvTestRomAt(0xDEFA00) + 2 * entry, at);
  QvTestRomPut8(rom, QvTestRomAt(0xDE0000) + at, length);
  QvTestRomPutBlock(rom, QvTestRomAt(0xDE0000) + at + 1, bytes);
}

int QvTestVwfPixel(const QvWram* w, uint32_t base, int32_t row_bytes, int32_t x, int32_t y) {
  // With row_bytes 512, pixel (10, 9) is in the bytes at 512 + 16 + 2 = 530 and 531, bit 5. Both
  // coordinates must be 0 or more.
  const uint32_t at = base + uint32_t((y / 8) * row_bytes + (x / 8) * 16 + (y % 8) * 2);
  const int bit = 7 - x % 8;
  return ((QvWramRead8(w, at) >> bit) & 1) | ((QvWramRead8(w, at + 1) >> bit) & 1) << 1;
}
