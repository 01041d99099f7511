// The battle's glue against a 128 KB copy in the same program, on a location
// with three party seats and six enemies: the staging (the records, the
// collision windows, the saved field and the 64 KB video-memory copy, the
// context's clear and a stepped start; the goal is at most 60 copies), and
// the end of a battle (three enemies staying on the map, three hidden): the
// teardown (the saved field copied back, the placements, the sprite rebuild)
// and the whole return (the two window maps, the script copy and object 0's
// run), each battle staged outside the timed part (the goal is at most 100).
// The ratio counter is each one's time over the copy's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "base/note.h"
#include "battle_draw/battle_return.h"
#include "battle_draw/battle_saved.h"
#include "battle_draw/battle_stage.h"
#include "battle_draw/battle_teardown.h"
#include "battle_draw/module_link.h"
#include "field/host_field.h"
#include "support/battle_module_standin.h"
#include "support/synthetic_battle.h"

namespace {

using Clock = std::chrono::steady_clock;

// Nanoseconds of one 128 KB copy, over many.
double CopyNs() {
  // The copy's target sits 64 bytes in, off the source's offset in its page
  // (a copy between buffers at the same page offset runs many times slower).
  std::vector<uint8_t> a(131072, 0x5A), b(131072 + 64);
  const int reps = 2000;
  const auto t0 = Clock::now();
  for (int i = 0; i < reps; i++) {
    a[size_t(i) & 0x1FFFF] = uint8_t(i);
    memcpy(b.data() + 64, a.data(), a.size());
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
  return std::chrono::duration<double, std::nano>(Clock::now() - t0).count() / reps;
}

// The counters against the copy timed before and after the loop, and the
// module and note sink put back.
void Finish(benchmark::State& state, double copyBefore, double spentNs, int64_t n) {
  const double copy = (copyBefore + CopyNs()) / 2;
  state.counters["copy_ns"] = copy;
  state.counters["ratio_to_copy"] = n ? spentNs / double(n) / copy : 0;
  QvBattleModuleSet(nullptr);
  QvNoteSinkSet(nullptr, nullptr);
}

// Three party seats and six enemies in view; with stay, the even enemies
// stay on the map at the battle's end.
void ThreeAgainstSix(QvTestBattleField& f, int stay) {
  f.Camera(4, 3);
  f.Set(0x0197, 0);
  for (int32_t seat = 0; seat < 3; seat++) f.Put(seat, QvTestBattlePc(seat, 8 - seat, 9 + seat % 2));
  for (int32_t k = 0; k < 6; k++) {
    QvTestBattleObj o = QvTestBattleEnemy(k, uint8_t(0x50 + k), 6 + k, 5 + k % 3);
    if (stay && k % 2 == 0) o.mode = 6;
    f.Put(3 + k, o);
  }
}

void BM_BattleStaging(benchmark::State& state) {
  QvNoteSinkSet([](void*, const char*) {}, nullptr);
  QvTestBattleModuleInstall();
  QvTestBattleField f;
  if (!f.Make(12)) {
    state.SkipWithError("no field state");
    return;
  }
  ThreeAgainstSix(f, 0);
  auto ctx = std::make_unique<QvBattleContext>();
  const double copy = CopyNs();
  double staged = 0;
  int64_t n = 0;
  for (auto _ : state) {
    f.Set(0x0117, 0x01);
    int32_t started = 0;
    const auto t0 = Clock::now();
    QvBattleHostStage(f.s, 1, ctx.get(), nullptr, nullptr, &started);
    staged += std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
    benchmark::DoNotOptimize(started);
    n += started;
  }
  if (n != int64_t(state.iterations()) || f.Ram(0x01A8) != 0x10) state.SkipWithError("a staging did not start");
  Finish(state, copy, staged, n);
}
BENCHMARK(BM_BattleStaging)->Unit(benchmark::kMicrosecond);

void BM_BattleTeardownAndReturn(benchmark::State& state) {
  QvNoteSinkSet([](void*, const char*) {}, nullptr);
  QvTestBattleModuleInstall();
  QvTestBattleField f;
  if (!f.Make(12)) {
    state.SkipWithError("no field state");
    return;
  }
  f.Set(0x0199, 2);
  f.Set(0x019B, 4);
  ThreeAgainstSix(f, 1);
  auto ctx = std::make_unique<QvBattleContext>();
  const double copy = CopyNs();
  double spent = 0;
  int64_t n = 0;
  for (auto _ : state) {
    f.Set(0x0117, 0x01);
    int32_t started = 0, gameOver = 0;
    QvBattleHostStage(f.s, 1, ctx.get(), nullptr, nullptr, &started);
    const auto t0 = Clock::now();
    QvBattleHostTeardown(f.s, ctx.get(), &gameOver);
    QvBattleHostReturn(f.s, ctx.get(), kQvBattleReturnWhole);
    spent += std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
    benchmark::DoNotOptimize(gameOver);
    n += started && (f.Ram(0x0118) & 1) && QvBattleHostReloadPending() >= 0;
    QvBattleHostReloadFlush(nullptr);
  }
  if (n != int64_t(state.iterations())) state.SkipWithError("a battle did not end and return");
  Finish(state, copy, spent, n);
}
BENCHMARK(BM_BattleTeardownAndReturn)->Unit(benchmark::kMicrosecond);

void BM_Copy128K(benchmark::State& state) {
  // The copy's target sits 64 bytes in, off the source's offset in its page
  // (a copy between buffers at the same page offset runs many times slower).
  std::vector<uint8_t> a(131072, 0x5A), b(131072 + 64);
  for (auto _ : state) {
    memcpy(b.data() + 64, a.data(), a.size());
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Copy128K)->Unit(benchmark::kMicrosecond);

}  // namespace
