// The reference most battle benchmarks read their figures against: a copy
// of the 128 KB work-RAM image, timed on its own and in the same loop as the
// work, so a figure reads as a ratio on a loaded machine.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

#include "copy_ratio.h"
#include "field/wram.h"

// The copy's target sits 64 bytes into its buffer: two buffers of a whole
// number of pages lie at the same offset in their pages, and a copy between
// them runs many times slower on some machines than the game's copies do,
// which would make every ratio read too well.
inline constexpr size_t kQvBenchWramCopySkew = 64;

// One 128 KB copy per iteration.
inline void QvBenchWramCopy128K(benchmark::State& state) {
  std::vector<uint8_t> from(kQvWramSize, 0x5A), buffer(kQvWramSize + kQvBenchWramCopySkew);
  uint8_t* to = buffer.data() + kQvBenchWramCopySkew;
  for (auto _ : state) {
    memcpy(to, from.data(), from.size());
    benchmark::DoNotOptimize(to);
    benchmark::ClobberMemory();
  }
}

// Per iteration, 64 calls of work and then 64 copies of the image; the
// counter `name` gets the work's time over the copies' time.
template <class Work>
void QvBenchPerWramCopy(benchmark::State& state, const char* name, Work&& work) {
  QvBenchPerCopyOf(state, name, kQvWramSize, work);
}
