// The picture unit's register model: the reset and the register writes and
// reads of $2100-$213F.
#include <cstring>

#include "sequence/pic_state.h"

void QvPicReset(QvPicState* s) {
  memset(s, 0, kQvPicCoreBytes);
  s->regs[0x00] = 0x80;  // INIDISP: forced blank
  s->mosaicStart = 1;
}
