// The enemy AI's decision pass over eight enemies beside a copy of the 128 KB
// work-RAM image, in one program. Typical: each enemy's script fails two
// blocks (the enemy count, the party count) and arms the third, whose attack
// picks the party member with the lowest HP. Worst: each script is 1,024
// blocks whose first condition walks all eleven combatants and fails and
// whose second fails as well, so the scan runs to its bound for every enemy. Each iteration times passes of one
// case and copies of the image; the counters give the nanoseconds of one pass
// and of one copy and their ratio, pass over copy. The goals are at most 13
// (typical) and 330 (worst). The reported time is that of the passes and the
// copies together (so that a pass far cheaper than its copies still ends the
// run in time); the counters split them.
//
//   qv_battle_ai_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "battle/battle_wram.h"
#include "battle/enemy_ai.h"
#include "support/ai_rig.h"

namespace {

constexpr size_t kImage = 128 * 1024;
constexpr uint16_t kScript = 0x9000;
constexpr uint8_t kType = 0x40;

QvTestAiScript Typical() {
  QvTestAiScript s;
  s.Block({QvTestAiCond(5, 0)}, {QvTestAiAct(1, {0, 8, 1})});   // at most 0 enemies: fails
  s.Block({QvTestAiCond(27, 0)}, {QvTestAiAct(15, {4})});       // at most 0 seats: fails
  s.Block({QvTestAiCond(0)}, {QvTestAiAct(1, {0, 8, 1}), QvTestAiAct(15, {2})});
  return s.End().End();
}

QvTestAiScript Worst() {
  QvTestAiScript s;
  // Condition 8 over everyone present (code 2) with HP at most 0 marks
  // nobody; condition 5 then fails too, and the verdict stays at 1 (a second
  // failed pick would make it 2, which ends the scan early).
  for (int32_t i = 0; i < 1024; i++)
    s.Block({QvTestAiCond(8, 2, 0, 0), QvTestAiCond(5, 0)}, {QvTestAiAct(1, {0, 8, 1})});
  return s.End().End();
}

void Battle(QvTestAiRig& r, const QvTestAiScript& script) {
  for (int32_t seat = 0; seat < 3; seat++) r.Pc(seat, uint16_t(100 + 10 * seat));
  for (int32_t c = 3; c <= 10; c++) {
    r.Enemy(c, kType, uint16_t(50 + c));
    r.Set(0xAF02 + uint32_t(c - 3), kType);
  }
  QvTestAiScriptPut(r.rom, kType, kScript, script);
  r.Install();
}

void PassBesideImageCopy(benchmark::State& state, const QvTestAiScript& script, int passes, int copies) {
  QvTestAiRig r;
  Battle(r, script);
  QvBattleAiDecidePass(r.ctx.get());  // the stand-ins behind the pass say their note before the timing
  // The copy's target sits 64 bytes in, off the source's offset in its page
  // (a copy between buffers at the same page offset runs many times slower).
  std::vector<uint8_t> src(kImage), dst(kImage + 64);
  for (size_t i = 0; i < kImage; i++) src[i] = uint8_t(i * 31 + 7);
  double passNs = 0, copyNs = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < passes; i++) {
      QvBattleFill(r.w.get(), 0xB2B6, 8, 0);  // every enemy decides again
      QvBattleAiDecidePass(r.ctx.get());
    }
    auto t1 = std::chrono::steady_clock::now();
    for (int i = 0; i < copies; i++) {
      src[size_t(i) & (kImage - 1)] ^= 1;
      memcpy(dst.data() + 64, src.data(), kImage);
      benchmark::ClobberMemory();
    }
    auto t2 = std::chrono::steady_clock::now();
    passNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
    copyNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
    state.SetIterationTime(std::chrono::duration<double>(t2 - t0).count());
  }
  benchmark::DoNotOptimize(dst.data());
  const double n = double(state.iterations()) * passes, m = double(state.iterations()) * copies;
  const double perPass = n > 0 ? passNs / n : 0, perCopy = m > 0 ? copyNs / m : 0;
  state.counters["pass_ns"] = perPass;
  state.counters["copy128k_ns"] = perCopy;
  state.counters["ratio"] = perCopy > 0 ? perPass / perCopy : 0;
  state.SetItemsProcessed(int64_t(n));
}

void BM_DecisionPassTypicalBesideImageCopy(benchmark::State& state) {
  PassBesideImageCopy(state, Typical(), 256, 16);
}

void BM_DecisionPassWorstBesideImageCopy(benchmark::State& state) {
  PassBesideImageCopy(state, Worst(), 1, 16);
}

BENCHMARK(BM_DecisionPassTypicalBesideImageCopy)->UseManualTime();
BENCHMARK(BM_DecisionPassWorstBesideImageCopy)->UseManualTime();

}  // namespace
