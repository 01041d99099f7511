// Decompression speed on a 64 KB packet of mixed literals and references.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "data/lz.h"
#include "support/lz_writer.h"

namespace {

// Tile-like data: short repeated stretches among fresh bytes.
std::vector<uint8_t> MixedData(size_t n) {
  // The fixed seed yields the same bytes on each call, so both decompression modes and the cost
  // benchmark start from equal data.
  std::mt19937 rng(1234);
  std::vector<uint8_t> b;
  b.reserve(n);
  while (b.size() < n) {
    if (b.size() > 64 && rng() % 2) {
      // The distance stays within the bytes already written: 1 to 64 at 65 bytes, 1 to 4,000 from
      // 4,000 bytes on.
      size_t back = 1 + rng() % (b.size() < 4000 ? b.size() - 1 : 4000);
      size_t run = 3 + rng() % 24;
      // The source index moves on as the buffer grows, so a run longer than its distance repeats
      // itself: distance 2 and run 6 append the last two bytes three times.
      for (size_t k = 0; k < run && b.size() < n; k++) b.push_back(b[b.size() - back]);
    } else {
      size_t run = 1 + rng() % 12;
      for (size_t k = 0; k < run && b.size() < n; k++) b.push_back(uint8_t(rng()));
    }
  }
  return b;
}

void BM_LzDecompress(benchmark::State& state, bool short_mode) {
  const std::vector<uint8_t> data = MixedData(65536);
  QvTestLzOptions opt;
  opt.short_mode = short_mode;
  opt.groups_per_segment = 64;
  const std::vector<uint8_t> packet = QvTestLzCompress(data, opt);
  if (packet.empty()) {
    state.SkipWithError("the packet does not fit the format");
    return;
  }
  std::vector<uint8_t> out(data.size());
  for (auto _ : state) {
    int32_t n = QvLzDecompress(packet.data(), int32_t(packet.size()), out.data(), int32_t(out.size()), 0);
    benchmark::DoNotOptimize(n);
    benchmark::ClobberMemory();
  }
  // Compared once, outside the timed loop, so the check adds nothing to the figure; it sees the
  // last iteration's output.
  if (out != data) state.SkipWithError("round trip differs");
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
  state.counters["packet_bytes"] = double(packet.size());
}

void BM_LzCost(benchmark::State& state) {
  const std::vector<uint8_t> data = MixedData(65536);
  const std::vector<uint8_t> packet = QvTestLzCompress(data);
  for (auto _ : state) benchmark::DoNotOptimize(QvLzCost(packet.data(), int32_t(packet.size()), 0, 0));
  // The rate counts unpacked bytes, as in BM_LzDecompress, so the two read side by side.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}

}  // namespace

BENCHMARK_CAPTURE(BM_LzDecompress, long_mode, false);
BENCHMARK_CAPTURE(BM_LzDecompress, short_mode, true);
BENCHMARK(BM_LzCost);
