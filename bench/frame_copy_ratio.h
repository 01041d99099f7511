// A reference for the renderer's benchmarks: a copy of one 256-column frame
// (256 x 224 RGB, 172,032 bytes), timed in the same loop as the work.
#pragma once

#include <cstddef>

#include "copy_ratio.h"

inline constexpr size_t kQvBenchFrameBytes = size_t(256) * 224 * 3;

template <class Work>
void QvBenchPerFrameCopy(benchmark::State& state, const char* name, Work&& work) {
  QvBenchPerCopyOf(state, name, kQvBenchFrameBytes, work);
}
