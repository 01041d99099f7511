#include "field/c0_shared.h"

#include "data/rom_view.h"
#include "field/vm.h"
#include "field/wram.h"

int32_t QvFieldLongAddr(uint32_t bank, uint32_t addr) {
  bank &= 0xFF;
  addr &= 0xFFFF;
  if (bank == 0x7E) return int32_t(addr);
  if (bank == 0x7F) return int32_t(0x10000 + addr);
  const bool system = bank < 0x40 || (bank >= 0x80 && bank <= 0xBF);
  if (system && addr < 0x2000) return int32_t(addr);
  return -1;
}

uint8_t QvConsoleByte(const QvWram* w, const uint8_t* rom, int32_t romLen, uint32_t bank, uint32_t offset) {
  bank &= 0xFF;
  offset &= 0xFFFF;
  if (bank >= 0xC0) {
    const int64_t at = int64_t(bank - 0xC0) * 0x10000 + offset;
    return at < romLen ? QvRomByte(rom, romLen, int32_t(at)) : 0;
  }
  const int32_t at = QvFieldLongAddr(bank, offset);
  return at >= 0 && w ? QvWramRead8(w, kQvWramBase + uint32_t(at)) : 0;
}

uint8_t QvConsoleByteAt(const QvWram* w, const uint8_t* rom, int32_t romLen, uint32_t addr) {
  return QvConsoleByte(w, rom, romLen, (addr >> 16) & 0xFF, addr & 0xFFFF);
}

uint32_t QvVmLongOperand(QvWram* w, const QvVmPortCall* c, uint32_t at) {
  uint32_t addr = 0;
  for (uint32_t k = 0; k < 3; k++) {
    const uint8_t b = c ? QvVmPortByte(c, at + 1 + k) : 0;
    if (w) QvWramWrite8(w, 0x7E01D0 + k, b);
    addr |= uint32_t(b) << (8 * k);
  }
  return addr;
}

static void LongWrite8(QvWram* w, uint32_t addr, uint8_t v) {
  const int32_t at = QvFieldLongAddr(addr >> 16, addr);
  if (at >= 0) QvWramWrite8(w, kQvWramBase + uint32_t(at), v);
}

void QvVmLongWrite(QvWram* w, uint32_t addr, uint32_t value, int word) {
  if (!w) return;
  addr &= 0xFFFFFF;
  LongWrite8(w, addr, uint8_t(value));
  // The game's long store of a word carries into the next bank.
  if (word) LongWrite8(w, (addr + 1) & 0xFFFFFF, uint8_t(value >> 8));
}

// The branch ops' comparison, shared by $12-$16.
int QvVmCompare(const QvWram* w, uint32_t op) {
  if (!w) return 0;
  uint16_t left, right;
  if (op & 8) {
    left = QvWramRead16(w, 0x7E01D9);
    right = QvWramRead16(w, 0x7E01DB);
  } else {
    left = QvWramRead8(w, 0x7E01D9);
    right = QvWramRead8(w, 0x7E01DB);
  }
  switch (op & 7) {
    case 0: return left == right;
    case 1: return left != right;
    case 2: return left > right;
    case 3: return left < right;
    case 4: return left >= right;
    case 5: return left <= right;
    case 6: return (left & right) != 0;
    default: return (left | right) != 0;
  }
}

uint8_t QvVmSlotByte(const QvWram* w, uint32_t slot) {
  return w ? QvWramRead8(w, kQvWramBase + ((0x0197 + slot) & 0x1FFFF)) : 0;
}
