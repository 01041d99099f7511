// The picture unit's register model: the reset and the register writes and
// reads of $2100-$213F.
#include <cstdio>
#include <cstring>

#include "sequence/pic_state.h"

void QvPicReset(QvPicState* s) {
  memset(s, 0, kQvPicCoreBytes);
  s->regs[0x00] = 0x80;  // INIDISP: forced blank
  s->mosaicStart = 1;
}

// Stands in for the register model until it is built: the byte is stored,
// the latched registers are not modelled.
void QvPicWriteReg(QvPicState* s, uint32_t reg, uint8_t value, int32_t) {
  static uint8_t said;
  if (!said) {
    said = 1;
    fprintf(stderr, "seqpic: NOT PORTED: the latched picture registers (the byte is stored)\n");
  }
  s->regs[reg & 0x3F] = value;
}
