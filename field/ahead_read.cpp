#include "field/ahead_read.h"

#include "field/wram.h"

uint8_t QvFieldAhead7FRead(const QvWram* w, uint32_t offset) {
  if (!w) return 0;
  // The run-ahead, once it keeps a predicted $7F bank, answers here from it
  // while the prediction is held; without one the live bank is the answer.
  return w->bytes[0x10000u + (offset & 0xFFFFu)];
}
