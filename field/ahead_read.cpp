#include "field/ahead_read.h"

#include "field/run_ahead.h"
#include "field/wram.h"

const uint8_t* QvFieldAhead7FBank(const QvWram* w) {
  if (!w) return nullptr;
  const uint8_t* predicted = QvFieldAheadPrediction(w);
  return predicted ? predicted : w->bytes + 0x10000u;
}

uint8_t QvFieldAhead7FRead(const QvWram* w, uint32_t offset) {
  const uint8_t* bank = QvFieldAhead7FBank(w);
  return bank ? bank[offset & 0xFFFFu] : 0;
}
