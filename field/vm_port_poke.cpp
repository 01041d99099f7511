// C0/67D7-C0/6829: the poke ops $4A-$4D, a byte or a word written at a
// 24-bit console address mapped onto the work RAM as the console maps it.
#include "field/vm_ops.h"

#include "field/c0_shared.h"
#include "field/wram.h"

// C0/67D7-C0/6829: $4A byte, $4B word, $4C a local's byte, $4D a local's word.
int QvVmPortPokeOps(const QvVmPortCall* c, QvVmPortResult* out) {
  const uint8_t op = QvVmPortByte(c, c->at);
  if (op < 0x4A || op > 0x4D || !c->wram) return 0;
  QvWram* w = c->wram;
  const uint32_t addr = QvVmLongOperand(w, c, c->at);
  const uint8_t b4 = QvVmPortByte(c, uint32_t(c->at) + 4), b5 = QvVmPortByte(c, uint32_t(c->at) + 5);
  const uint32_t local = 0x7F0200 + 2 * uint32_t(b4);
  uint32_t len = 5;
  switch (op) {
    case 0x4A:
      QvVmLongWrite(w, addr, b4, 0);
      break;
    case 0x4B:
      QvVmLongWrite(w, addr, uint32_t(b4) | uint32_t(b5) << 8, 1);
      len = 6;
      break;
    case 0x4C:
      QvVmLongWrite(w, addr, QvWramRead8(w, local), 0);
      break;
    default:
      QvVmLongWrite(w, addr, QvWramRead16(w, local), 1);
      break;
  }
  if (op >= 0x4C) QvWramWrite16(w, 0x7E01D9, uint32_t(c->at + 4) & 0xFFFF);
  out->next = uint32_t(c->at + len) & 0xFFFF;
  out->cont = 1;
  out->modelled = 1;
  return 1;
}
