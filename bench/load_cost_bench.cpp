// A 64-object location load priced by the cost model: the 128 KB copy of the
// work RAM, the tileset's eight packets, the second set and the assemblies
// priced, the map and the event script decompressed and the map loaded into
// the copy. It runs inside the frame that performs the load; beside it a copy
// of the 128 KB work-RAM image, so the figure reads as a ratio (the goal: at
// most 650 such copies a load). The pass over the objects is what its model
// slot holds today.
#include <benchmark/benchmark.h>

#include "base/note.h"
#include "oracle/cost/location_load_cost.h"
#include "support/cost_location.h"
#include "wram_copy_ratio.h"

namespace {

void Quiet(void*, const char*) {}

struct Load {
  QvTestCostLocation t = QvTestCostLocationMake(64, true);
  Load() { QvNoteSinkSet(Quiet, nullptr); }
  ~Load() { QvNoteSinkSet(nullptr, nullptr); }
  int32_t Price() {
    QvCostParts parts{};
    const int32_t total = QvCostLocLoad(t.rom.data(), int32_t(t.rom.size()), t.wram.data(), t.loc.location, &parts);
    benchmark::DoNotOptimize(parts);
    return total;
  }
};

void BM_LocationLoadCost64(benchmark::State& state) {
  Load l;
  for (auto _ : state) benchmark::DoNotOptimize(l.Price());
}
BENCHMARK(BM_LocationLoadCost64)->Unit(benchmark::kMicrosecond);

void BM_WramCopy128K(benchmark::State& state) { QvBenchWramCopy128K(state); }
BENCHMARK(BM_WramCopy128K)->Unit(benchmark::kNanosecond);

void BM_LocationLoadCostPerCopy(benchmark::State& state) {
  Load l;
  QvBenchPerWramCopy(state, "copies_per_load", [&] { benchmark::DoNotOptimize(l.Price()); });
}
BENCHMARK(BM_LocationLoadCostPerCopy)->Unit(benchmark::kMicrosecond);

}  // namespace
