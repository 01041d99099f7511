// Pacing jitter on the real clock: 1,200 frames (20 s) of a little fixed work,
// each ended by QvHostPaceFrame, beside the same frames slept with a plain
// absolute nanosleep to the same 16.6667 ms deadlines. Counters: the mean
// period between frame ends and the 99th percentile of how far a frame's end
// lies past its deadline, both in ms.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "host/pacing.h"

namespace {

constexpr int kFrames = 1200;

// The frame's work: FNV-1a over 64 KB.
uint32_t Work(const std::vector<uint8_t>& bytes) {
  uint32_t h = 2166136261u;
  for (uint8_t b : bytes) h = (h ^ b) * 16777619u;
  return h;
}

void Report(benchmark::State& state, const std::vector<double>& ends, std::vector<double> late) {
  const double period = (ends.back() - ends.front()) / double(ends.size() - 1);
  std::sort(late.begin(), late.end());
  const double p99 = late[size_t(std::ceil(0.99 * double(late.size()))) - 1];
  state.counters["mean_period_ms"] = period;
  state.counters["p99_from_deadline_ms"] = p99;
}

void PaceFrame(benchmark::State& state) {
  std::vector<uint8_t> bytes(65536, 0x5A);
  for (auto _ : state) {
    QvHostPaceTestReset();
    std::vector<double> ends, late;
    ends.reserve(kFrames);
    late.reserve(kFrames);
    for (int f = 0; f < kFrames; f++) {
      benchmark::DoNotOptimize(Work(bytes));
      const double end = QvHostPaceFrame();
      ends.push_back(end);
      // After pacing the slot start is the deadline just waited for.
      late.push_back(end - QvHostPaceSlotStart());
    }
    Report(state, ends, late);
  }
  state.SetLabel("QvHostPaceFrame, 1,200 frames");
}

// The yardstick: sleeping to each deadline of the same grid at once.
void PlainSleep(benchmark::State& state) {
  std::vector<uint8_t> bytes(65536, 0x5A);
  for (auto _ : state) {
    QvHostPaceTestReset();
    std::vector<double> ends, late;
    ends.reserve(kFrames);
    late.reserve(kFrames);
    timespec anchor{};
    clock_gettime(CLOCK_MONOTONIC, &anchor);
    const double anchorMs = QvHostClockMs();
    for (int f = 1; f <= kFrames; f++) {
      benchmark::DoNotOptimize(Work(bytes));
      const int64_t ns = int64_t(anchor.tv_sec) * 1000000000 + anchor.tv_nsec + int64_t(f) * 1000000000 / 60;
      timespec at{time_t(ns / 1000000000), long(ns % 1000000000)};
      clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr);
      const double end = QvHostClockMs();
      ends.push_back(end);
      late.push_back(end - (anchorMs + double(f) * kQvFrameMs));
    }
    Report(state, ends, late);
  }
  state.SetLabel("clock_nanosleep to the deadlines, 1,200 frames");
}

}  // namespace

BENCHMARK(PaceFrame)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PlainSleep)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
