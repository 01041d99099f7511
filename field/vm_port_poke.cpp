// C0/67D7-C0/6829: the poke ops $4A-$4D, a byte or a word written at a
// 24-bit console address mapped onto the work RAM as the console maps it.
#include "field/vm_ops.h"

#include "field/wram.h"

// A console address onto the work RAM: bank $7E and $7F as they are, the
// system banks' low 8 KB onto its mirror; -1 for anything else.
static int64_t Mapped(uint32_t bank, uint32_t addr) {
  if (bank == 0x7E || bank == 0x7F) return int64_t(bank << 16 | addr);
  if ((bank <= 0x3F || (bank >= 0x80 && bank <= 0xBF)) && addr < 0x2000) return int64_t(0x7E0000 | addr);
  return -1;
}

// addr may run past $FFFF (the high byte of a word): the game's long store
// carries into the next bank, as the console's 24-bit address does.
static void Poke(QvWram* w, uint32_t bank, uint32_t addr, uint8_t v) {
  const uint32_t full = ((bank << 16) + addr) & 0xFFFFFF;
  const int64_t at = Mapped(full >> 16, full & 0xFFFF);
  if (at >= 0) QvWramWrite8(w, uint32_t(at), v);
}

// C0/67D7-C0/6829: $4A byte, $4B word, $4C a local's byte, $4D a local's word.
int QvVmPortPokeOps(const QvVmPortCall* c, QvVmPortResult* out) {
  const uint8_t op = QvVmPortByte(c, c->at);
  if (op < 0x4A || op > 0x4D || !c->wram) return 0;
  uint8_t b[6];
  for (uint32_t k = 1; k < 6; k++) b[k] = QvVmPortByte(c, uint32_t(c->at) + k);
  QvWram* w = c->wram;
  for (uint32_t k = 0; k < 3; k++) QvWramWrite8(w, 0x7E01D0 + k, b[k + 1]);
  const uint32_t addr = uint32_t(b[1] | b[2] << 8), bank = b[3];
  const uint32_t local = 0x7F0200 + 2 * uint32_t(b[4]);
  uint32_t len = 5;
  switch (op) {
    case 0x4A:
      Poke(w, bank, addr, b[4]);
      break;
    case 0x4B:
      Poke(w, bank, addr, b[4]);
      Poke(w, bank, addr + 1, b[5]);
      len = 6;
      break;
    case 0x4C:
      Poke(w, bank, addr, QvWramRead8(w, local));
      break;
    default:
      Poke(w, bank, addr, QvWramRead8(w, local));
      Poke(w, bank, addr + 1, QvWramRead8(w, local + 1));
      break;
  }
  if (op >= 0x4C) QvWramWrite16(w, 0x7E01D9, uint32_t(c->at + 4) & 0xFFFF);
  out->next = uint32_t(c->at + len) & 0xFFFF;
  out->cont = 1;
  out->modelled = 1;
  return 1;
}
