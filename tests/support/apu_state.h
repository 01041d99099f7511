// Sound modules for the APU's tests: one fresh from its reset over a console
// record of its own, and its saved state as bytes, saved and loaded back.
#pragma once

#include <cstdint>
#include <vector>

#include "audio/snes_apu.h"
#include "oracle/snes.h"

// A module made and reset over a zeroed console record (the hook slots are
// the test's own business), freed at the end.
struct QvTestApuModule {
  QvSnes console{};
  QvSnesApu* apu;
  QvTestApuModule();
  ~QvTestApuModule();
  QvTestApuModule(const QvTestApuModule&) = delete;
  QvTestApuModule& operator=(const QvTestApuModule&) = delete;
};

// The module's saved state, as QvSnesApuState writes it.
std::vector<uint8_t> QvTestApuSave(QvSnesApu* apu);
// Loads a saved state into the module.
void QvTestApuLoad(QvSnesApu* apu, const std::vector<uint8_t>& bytes);
