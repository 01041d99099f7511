// A gauge scan beside a copy of the 128 KB work-RAM image, in one program:
// the scan runs over a full battle (three seats waiting with run-out gauges
// and their commands chosen, eight enemies counting), its cursor walking the
// eleven entries of the turn list, as the timer dispatch calls it while the
// party chooses; the reference copies the whole image once. Each iteration
// times a pass of each; the counters give the nanoseconds of one scan and of
// one copy and their ratio, scan over copy. The goal for a gauge scan with
// one input pass is at most 7; this program times the scan alone. The
// reported time is the scan's.
//
//   qv_battle_atb_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "battle/atb_gauges.h"
#include "battle/battle_wram.h"
#include "battle/context_none.h"
#include "field/wram.h"

namespace {

constexpr int kScans = 1 << 12;  // scans a pass
constexpr int kCopies = 16;      // copies a pass
constexpr size_t kImage = 128 * 1024;

void Battle(QvWram* w, QvBattleContext* ctx) {
  ctx->wram = w;
  QvBattleNoneValues(ctx);
  QvBattleReadyQueueReset(w);
  for (uint32_t c = 0; c <= 10; c++) {
    QvBattleWr8(w, 0xAEFF + c, c < 3 ? uint8_t(c) : 0);
    QvBattleWr8(w, 0xB163 + c, uint8_t(c));
    QvBattleWr8(w, 0xAFAB + c, c < 3 ? 0 : uint8_t(40 + c));
    QvBattleWr8(w, 0xB03A + c, c < 3 ? 0x80 : 1);
  }
  for (uint32_t s = 0; s < 3; s++) QvBattleWr8(w, 0x93EE + 7 * s, 0x81);
  ctx->turnEntries = 11;
  QvBattleWr8(w, 0xAEC7, 11);
}

void BM_GaugeScanBesideImageCopy(benchmark::State& state) {
  std::unique_ptr<QvWram> w(new QvWram{});
  std::unique_ptr<QvBattleContext> ctx(new QvBattleContext{});
  Battle(w.get(), ctx.get());
  QvBattleAtbScan(ctx.get());  // the stand-ins behind the scan say their note before the timing
  // The copy's target sits 64 bytes in, off the source's offset in its page
  // (a copy between buffers at the same page offset runs many times slower).
  std::vector<uint8_t> src(kImage), dst(kImage + 64);
  for (size_t i = 0; i < kImage; i++) src[i] = uint8_t(i * 31 + 7);
  double scanNs = 0, copyNs = 0;
  uint32_t cursor = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kScans; i++) {
      QvBattleWr8(w.get(), 0xB185, uint8_t(cursor));
      cursor = cursor == 10 ? 0 : cursor + 1;  // 0 names the last entry
      QvBattleAtbScan(ctx.get());
    }
    auto t1 = std::chrono::steady_clock::now();
    for (int i = 0; i < kCopies; i++) {
      src[size_t(i) & (kImage - 1)] ^= 1;
      memcpy(dst.data() + 64, src.data(), kImage);
      benchmark::ClobberMemory();
    }
    auto t2 = std::chrono::steady_clock::now();
    const double scan = std::chrono::duration<double, std::nano>(t1 - t0).count();
    scanNs += scan;
    copyNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
    state.SetIterationTime(scan * 1e-9);
  }
  benchmark::DoNotOptimize(dst.data());
  const double scans = double(state.iterations()) * kScans, copies = double(state.iterations()) * kCopies;
  const double perScan = scans > 0 ? scanNs / scans : 0, perCopy = copies > 0 ? copyNs / copies : 0;
  state.counters["scan_ns"] = perScan;
  state.counters["copy128k_ns"] = perCopy;
  state.counters["ratio"] = perCopy > 0 ? perScan / perCopy : 0;
  state.SetItemsProcessed(int64_t(scans));
}

BENCHMARK(BM_GaugeScanBesideImageCopy)->UseManualTime();

}  // namespace
