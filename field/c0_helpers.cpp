#include "field/c0_helpers.h"

#include "field/wram.h"

uint16_t QvFieldWordRead(const QvWram* w, uint32_t addr) { return w ? QvWramRead16(w, addr) : 0; }

void QvFieldWordWrite(QvWram* w, uint32_t addr, uint16_t value) {
  if (w) QvWramWrite16(w, addr, value);
}

void QvFieldC0EntryPlace(QvWram* w, uint32_t offset) {
  if (!w || offset >= 128) return;
  const uint8_t facing = QvWramRead8(w, 0x7E0104);
  QvWramWrite8(w, 0x7E1801 + offset, QvWramRead8(w, 0x7E0102));
  QvWramWrite8(w, 0x7E1881 + offset, QvWramRead8(w, 0x7E0103));
  QvWramWrite8(w, 0x7E1600 + offset, facing & 3);
  QvWramWrite8(w, 0x7E1880 + offset, facing & 0x08 ? 0x7F : 0xFF);
  QvWramWrite8(w, 0x7E1800 + offset, facing & 0x04 ? 0x00 : 0x80);
}

static void PalCopy(QvWram* w, uint32_t from, uint32_t to) {
  if (!w) return;
  for (uint32_t i = 0; i < 32; i++) QvWramWrite8(w, to + i, QvWramRead8(w, from + i));
}

void QvFieldPalShift65(QvWram* w) { PalCopy(w, 0x7E21C0, 0x7E21A0); }
void QvFieldPalShift76(QvWram* w) { PalCopy(w, 0x7E21E0, 0x7E21C0); }
