// A menu opening priced by the cost model over three valid save slots (the
// heaviest scan: every slot's line with its chapter search, its name and
// 20-character texts), beside a copy of the 128 KB work-RAM image, so the
// figure reads as a ratio (the goal: at most 130 such copies an opening).
#include <benchmark/benchmark.h>

#include <vector>

#include "oracle/cost/menu_open_cost.h"
#include "support/menu_cost_rom.h"
#include "support/sram_image.h"
#include "wram_copy_ratio.h"

namespace {

struct Opening {
  QvTestRom rom = QvTestMenuCostRomMake();
  std::vector<uint8_t> wram = std::vector<uint8_t>(kQvWramSize, 0);
  std::vector<uint8_t> sram = QvTestSramImage();
  Opening() {
    // Every text the scan draws 20 characters long.
    std::vector<uint8_t> text;
    for (int i = 0; i < 20; i++) text.push_back(uint8_t(0xA0 + i));
    text.push_back(0);
    for (int32_t i = 0; i <= 26; i++) QvTestMenuCostTextPut(rom, kQvTestCostLineTable, i, 0xE100, text);
    for (int32_t i = 14; i <= 16; i++) QvTestMenuCostTextPut(rom, kQvTestCostNameTable, i, 0xE100, text);
    for (uint32_t k = 1; k <= 25; k++) QvTestRomPut8(rom, QvTestRomAt(0xFFD024 + k), uint8_t(10 * k));
    for (uint8_t c = 0xA0; c < 0xB4; c++) QvTestMenuCostWidthPut(rom, c, uint8_t(5 + (c & 3)));
    for (int32_t n = 0; n < 3; n++) QvTestSramSlotPut(&sram, n, QvTestSaveSlot{.seed = uint8_t(n)});
  }
  int64_t Price() {
    return QvCostMenuOpen(rom.data(), int32_t(rom.size()), wram.data(), sram.data(), kQvCostMenuMain.mode,
                          kQvCostMenuMain.variant);
  }
};

void BM_MenuOpenCost(benchmark::State& state) {
  Opening o;
  if (o.Price() < 0) state.SkipWithError("the fixture's opening is not priced");
  for (auto _ : state) benchmark::DoNotOptimize(o.Price());
}
BENCHMARK(BM_MenuOpenCost)->Unit(benchmark::kMicrosecond);

void BM_WramCopy128K(benchmark::State& state) { QvBenchWramCopy128K(state); }
BENCHMARK(BM_WramCopy128K)->Unit(benchmark::kNanosecond);

void BM_MenuOpenCostPerCopy(benchmark::State& state) {
  Opening o;
  QvBenchPerWramCopy(state, "copies_per_opening", [&] { benchmark::DoNotOptimize(o.Price()); });
}
BENCHMARK(BM_MenuOpenCostPerCopy)->Unit(benchmark::kMicrosecond);

}  // namespace
