// A ranged battle draw beside the game's division alone, in one program: the
// draw reads the ROM's random table, saves and restores the quotient word,
// stores its operands and runs the division; the reference stores the same
// dividend and runs the division only. Each iteration times one pass of each;
// the counters give the nanoseconds a call for both and their ratio, draw
// over division (the goal: at most 1.5). The reported time is the draw's.
//
//   qv_battle_random_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "battle/battle_arith.h"
#include "battle/battle_random.h"
#include "field/wram.h"
#include "support/battle_rom_fixture.h"

namespace {

constexpr int kPass = 1 << 14;  // calls a pass

// Non-zero table bytes, so that every draw of 0-99 runs the division.
uint8_t TableAt(int i) { return uint8_t(1 + (i * 97 + 13) % 255); }

void BM_RangedDrawBesideDivision(benchmark::State& state) {
  std::unique_ptr<QvWram> w(new QvWram{});
  QvTestRom rom = QvTestRomMake();
  uint8_t table[256];
  for (int i = 0; i < 256; i++) table[i] = TableAt(i);
  QvTestBattleRomRandTable(rom, table);
  const int32_t len = int32_t(rom.size());
  double drawNs = 0, divNs = 0;
  int64_t sum = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kPass; i++) sum += QvBattleRand(w.get(), rom.data(), len, 99);
    auto t1 = std::chrono::steady_clock::now();
    for (int i = 0; i < kPass; i++) {
      // The draw's operands: a table byte over 100, the high word clear.
      QvWramWrite16(w.get(), kQvWramBase + 0x28, table[i & 0xFF]);
      QvWramWrite16(w.get(), kQvWramBase + 0x2A, 100);
      sum += QvBattleDiv32(w.get(), 0);
    }
    auto t2 = std::chrono::steady_clock::now();
    const double draw = std::chrono::duration<double, std::nano>(t1 - t0).count();
    drawNs += draw;
    divNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
    state.SetIterationTime(draw * 1e-9);
  }
  benchmark::DoNotOptimize(sum);
  const double calls = double(state.iterations()) * kPass;
  state.counters["draw_ns"] = calls > 0 ? drawNs / calls : 0;
  state.counters["div32_ns"] = calls > 0 ? divNs / calls : 0;
  state.counters["ratio"] = divNs > 0 ? drawNs / divNs : 0;
  state.SetItemsProcessed(int64_t(calls));
}

BENCHMARK(BM_RangedDrawBesideDivision)->UseManualTime();

}  // namespace
