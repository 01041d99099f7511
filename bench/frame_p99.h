// Frame-by-frame timing against a copy of the frame's bytes: each iteration
// runs prepare (untimed), then the frame on the thread's CPU clock, then
// copies `bytes` a few times as the reference; reports the mean copy and the
// frames' p99 and mean, in microseconds and in copies.
#pragma once

#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

inline double QvBenchThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

template <class Prepare, class Frame>
void QvBenchFrameP99(benchmark::State& state, size_t bytes, Prepare&& prepare, Frame&& frame) {
  // The copy's target sits 64 bytes in, off the source's offset in its page
  // (a copy between buffers at the same page offset runs many times slower).
  std::vector<uint8_t> from(bytes, 0x5A), to(bytes + 64);
  std::vector<double> times;
  double copying = 0;
  constexpr int kCopies = 4;
  for (auto _ : state) {
    prepare();
    const double start = QvBenchThreadSeconds();
    frame();
    const double done = QvBenchThreadSeconds();
    memcpy(to.data() + 64, from.data(), bytes);  // warm, not timed
    benchmark::ClobberMemory();
    const double warm = QvBenchThreadSeconds();
    for (int k = 0; k < kCopies; k++) {
      memcpy(to.data() + 64, from.data(), bytes);
      benchmark::DoNotOptimize(to.data());
      benchmark::ClobberMemory();
    }
    const double copied = QvBenchThreadSeconds();
    times.push_back(done - start);
    copying += (copied - warm) / kCopies;
    state.SetIterationTime(done - start);
  }
  if (times.empty()) return;
  const double copy = copying / double(times.size());
  std::sort(times.begin(), times.end());
  const double p99 = times[size_t(std::ceil(0.99 * double(times.size()))) - 1];
  double sum = 0;
  for (double t : times) sum += t;
  state.counters["copy_us"] = 1e6 * copy;
  state.counters["p99_us"] = 1e6 * p99;
  state.counters["p99_copies"] = copy > 0 ? p99 / copy : 0;
  state.counters["mean_copies"] = copy > 0 ? sum / double(times.size()) / copy : 0;
}
