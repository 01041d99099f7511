/*
 * Ties a sound module's lifetime to an object and turns its state into bytes and back, with
 * QvSnesApuState serving both directions according to the buffer's first argument, 1 to save and 0
 * to load.
 */
#include "tests/support/apu_state.h"

#include "audio/state_buf.h"

QvTestApuModule::QvTestApuModule() : apu(QvSnesApuCreate(&console)) { QvSnesApuReset(apu); }

QvTestApuModule::~QvTestApuModule() { QvSnesApuFree(apu); }

std::vector<uint8_t> QvTestApuSave(QvSnesApu* apu) {
  QvStateBuf* b = QvStateBufNew(1, nullptr, 0);
  QvSnesApuState(apu, b);
  std::vector<uint8_t> out(b->bytes, b->bytes + b->position);
  QvStateBufFree(b);
  return out;
}

void QvTestApuLoad(QvSnesApu* apu, const std::vector<uint8_t>& bytes) {
  QvStateBuf* b = QvStateBufNew(0, bytes.data(), int32_t(bytes.size()));
  QvSnesApuState(apu, b);
  QvStateBufFree(b);
}
