/*
 * Adds up the master cycles of opening the menu: a scan of the save slots, a menu term and a party
 * term taken from work RAM flags, and fixed costs. The scan checks each slot's marker and sum,
 * then prices the text drawn for it glyph by glyph from ROM strings. A ROM read that fails comes
 * back as -1 and is passed up until the whole price is refused.
 */
#include "oracle/cost/menu_open_cost.h"

#include "base/le.h"
#include "menu/menu_rules.h"
#include "menu/save_slot.h"

// A ROM byte at a console address of banks $C0-$FF; -1 outside the image.
static int32_t RomByte(const uint8_t* rom, int32_t romLen, uint32_t address) {
  // Signed 64-bit arithmetic keeps an address below $C0:0000 negative instead of letting it wrap
  // to a large offset.
  const int64_t at = int64_t(address) - 0xC00000;
  if (!rom || at < 0 || at >= romLen) return -1;
  return rom[at];
}

uint16_t QvSramSlotSum(const uint8_t* sram, int32_t slot) { return QvSaveSlotSum(sram, slot); }

uint16_t QvSramSlotStatus(const uint8_t* sram, int32_t slot) {
  // Missing save RAM counts as empty slots, so the scan can still be priced without it.
  if (!sram || slot < 0 || slot >= kQvSaveSlots) return kQvSramSlotEmpty;
  if (QvLe16(sram + QvSaveMarkerOffset(slot)) != kQvSaveMarker) return kQvSramSlotEmpty;
  return QvLe16(sram + QvSaveSumOffset(slot)) == QvSramSlotSum(sram, slot) ? kQvSramSlotValid : kQvSramSlotBadSum;
}

// The glyph term of a character drawn at pixel column x of its 8-px cell.
static int64_t GlyphTerm(uint8_t character, uint8_t x) {
  const int odd = character & 1;
  const int64_t column = x & 7;
  if (column == 0) return odd ? 680 : 632;
  const int64_t base = odd ? 416 : 368;
  // The cost rises up to column 4 and falls after it: an even character costs 368 + 308 + 36 = 712
  // at column 3 and 368 + 904 - 372 = 900 at column 6.
  return column <= 4 ? base + 308 + 12 * column : base + 904 - 62 * column;
}

int64_t QvCostRomText(const uint8_t* rom, int32_t romLen, uint16_t table, int32_t index) {
  if (!rom || index < 0) return -1;
  // The 16-bit casts wrap the table entry, its high byte and the text inside bank $FF.
  const uint32_t entry = 0xFF0000 + uint16_t(table + 2 * index);
  const int32_t lo = RomByte(rom, romLen, entry), hi = RomByte(rom, romLen, 0xFF0000 + uint16_t(entry + 1));
  if (lo < 0 || hi < 0) return -1;
  const uint16_t text = uint16_t(lo | hi << 8);
  int64_t cycles = 0;
  // Wrapping at 256 does no harm, because GlyphTerm looks at the low three bits alone.
  uint8_t x = 0;
  for (int32_t i = 0; i < 255; i++) {
    const int32_t c = RomByte(rom, romLen, 0xFF0000 + uint16_t(text + i));
    if (c == 0) return cycles + 332 + 1752;
    if (c < 0xA0) return -1;  // also a read outside the ROM (-1)
    const int32_t width = RomByte(rom, romLen, 0xC26046 + uint32_t(c));
    if (width < 0) return -1;
    cycles += 308 + 6396 + 24 * GlyphTerm(uint8_t(c), x);
    x = uint8_t(x + width);
  }
  // No end byte within 255 characters: the text is refused.
  return -1;
}

// The load screen's line of a valid slot: its clock, level and chapter.
static int64_t ValidSlotText(const uint8_t* rom, int32_t romLen, const uint8_t* slot) {
  int64_t cost = QvLe16(slot + 0x59C) < 1000 ? 4730 : 4742;
  if (slot[0x793] & 0x80) cost += 130;
  for (int32_t at = 0x580; at <= 0x582; at++)
    if (slot[at] & 0x80) cost -= 1126;
  // Searches down from 25 for the first bound that the slot's byte reaches; 0 needs no bound. Each
  // step down adds 60 cycles, which the - 60 * k below accounts for.
  int32_t k = 25;
  for (;;) {
    if (k <= 0) break;
    const int32_t bound = RomByte(rom, romLen, 0xFFD024 + uint32_t(k));
    if (bound < 0) return -1;
    if (slot[0x603] >= bound) break;
    k--;
  }
  const int64_t text = QvCostRomText(rom, romLen, 0xD03E, k);
  return text < 0 ? -1 : cost - 60 * k + 3074 + text + 23928;
}

int64_t QvCostSramScan(const uint8_t* rom, int32_t romLen, const uint8_t* sram) {
  if (!rom) return -1;
  int64_t b = 192;
  for (int32_t n = 0; n < kQvSaveSlots; n++) {
    const uint16_t status = QvSramSlotStatus(sram, n);
    const int valid = status == kQvSramSlotValid;
    // An empty slot stops at the marker and is cheap; a bad sum costs nearly as much as a valid
    // one because the sum has been worked out in both cases.
    const int64_t statusCost = valid ? 118904 : status == kQvSramSlotBadSum ? 118892 : 724;
    int64_t text;
    if (valid) {
      text = ValidSlotText(rom, romLen, sram + QvSaveSlotOffset(n));
    } else {
      // Entry 26 follows the entries 0 to 25 that a valid slot can pick.
      const int64_t empty = QvCostRomText(rom, romLen, 0xD03E, 26);
      text = empty < 0 ? -1 : empty + 23928;
    }
    const int32_t c = RomByte(rom, romLen, 0xC2D329 + uint32_t(n));
    // Both a zero and a failed read (-1) leave the name at -1, which refuses the scan.
    const int64_t name = c > 0 ? QvCostRomText(rom, romLen, 0xD3FE, n + 14) : -1;
    if (text < 0 || name < 0) return -1;
    b += statusCost + text + name + 6738 * int64_t(c) + 572 + 360 + (n < 2 ? 6 : 0) - (valid ? 4 : 0);
  }
  return b + 872;
}

// Addresses are offsets in bank $7E, used directly as indexes into the image.
static int Bit7(const uint8_t* wram, uint32_t address) { return (wram[address] & 0x80) != 0; }

int64_t QvCostMenuOpen(const uint8_t* rom, int32_t romLen, const uint8_t* wram, const uint8_t* sram, int32_t mode,
                       int32_t variant) {
  if (!rom || !wram) return -1;
  const int64_t scan = QvCostSramScan(rom, romLen, sram);
  if (scan < 0) return -1;

  int64_t menu = wram[0x0129] ? 96 : 18;
  menu -= 282 * (Bit7(wram, 0x0197) + Bit7(wram, 0x0199) + Bit7(wram, 0x019B));
  switch (variant) {
    case 0: menu += 248326; break;
    case 1: menu += 248510; break;
    case 3: menu += 248356; break;
    case 4: menu += 248460; break;
    default: menu += 248430; break;
  }

  int64_t party = 36;
  if (Bit7(wram, 0x2980)) party -= 174;
  party += Bit7(wram, 0x2982) ? 598 : 772;
  if (!Bit7(wram, 0x2981)) party += 174;
  for (uint32_t pair = 0x2983; pair <= 0x2987; pair += 2)
    party += 464 - 146 * (Bit7(wram, pair) + Bit7(wram, pair + 1));

  return scan + menu + party + 4186174 + (mode == 0 ? 44 : 0);
}
