// The reference the benchmarks read their figures against: a copy of a
// block as large as what the work stands for, timed in the same loop as the
// work, so a figure reads as a ratio on a loaded machine.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

// Per iteration, 64 calls of work and then 64 copies of bytes; the counter
// `name` gets the work's time over the copies' time, "copy_us" one copy's.
// The copy's target sits 64 bytes into its buffer: two buffers of a whole
// number of pages lie at the same offset in their pages, and a copy between
// them runs many times slower on some machines than the program's copies do.
template <class Work>
void QvBenchPerCopyOf(benchmark::State& state, const char* name, size_t bytes, Work&& work) {
  std::vector<uint8_t> from(bytes, 0x5A), buffer(bytes + 64);
  uint8_t* to = buffer.data() + 64;
  using Clock = std::chrono::steady_clock;
  Clock::duration run{}, copy{};
  for (auto _ : state) {
    const Clock::time_point t0 = Clock::now();
    for (int i = 0; i < 64; i++) {
      work();
      benchmark::ClobberMemory();
    }
    const Clock::time_point t1 = Clock::now();
    for (int i = 0; i < 64; i++) {
      memcpy(to, from.data(), from.size());
      benchmark::DoNotOptimize(to);
      benchmark::ClobberMemory();
    }
    const Clock::time_point t2 = Clock::now();
    run += t1 - t0;
    copy += t2 - t1;
  }
  state.counters[name] = copy.count() ? double(run.count()) / double(copy.count()) : 0.0;
  const double copies = 64.0 * double(state.iterations());
  state.counters["copy_us"] = copies > 0 ? std::chrono::duration<double, std::micro>(copy).count() / copies : 0.0;
}
