// One grid route search as a walk arms it: the grid copy with eleven present
// combatants walled, the breadth-first waves and the follower's arming. Two
// searches are timed: the heaviest, toward a goal walled in on all four
// sides, so all 30 waves run over every reachable cell and nothing is
// marked; and a long route that is found and marked. Beside them a copy of
// the 128 KB work-RAM image, so the figure reads as a ratio (the goal: a
// search, with a think pass of the movement, costs at most 13 such copies);
// the last figures time both in the same loop and report that ratio as a
// counter.
#include <benchmark/benchmark.h>

#include "base/note.h"
#include "battle/action_walks.h"
#include "battle/battle_wram.h"
#include "support/asc_script_rom.h"
#include "wram_copy_ratio.h"

namespace {

void Quiet(void*, const char*) {}

struct Route {
  QvTestAscRig rig;
  int32_t gx, gy;
  explicit Route(bool walled) {
    QvNoteSinkSet(Quiet, nullptr);
    // The combatants stand along row 12, all present.
    for (int32_t c = 0; c <= 10; c++) {
      rig.Place(c, uint8_t(16 * c + 8), 0xC8);
      rig.Set(0x96F5 + uint32_t(c), 1);
    }
    rig.Place(0, 0x18, 0x18);  // the walker at cell 0x11
    // A wall across row 6 with one gap at its right end: the route winds.
    for (int32_t col = 0; col < 15; col++) rig.Set(0x7BFD + uint32_t(0x60 + col), 0x40);
    gx = 0x88;
    gy = 0x98;  // cell 0x98
    if (walled)
      for (uint32_t cell : {0x88u, 0xA8u, 0x97u, 0x99u}) rig.Set(0x7BFD + cell, 0x40);
  }
  ~Route() { QvNoteSinkSet(nullptr, nullptr); }
  // 1 when the last search marked a route.
  int Marked() const {
    for (uint8_t v : rig.ctx->walkGrid)
      if (v != 0xFF && (v & 0xE0) == 0xE0) return 1;
    return 0;
  }
  void Search() {
    QvBattleWalkRouteArm(rig.ctx.get(), 0, gx, gy);
    benchmark::DoNotOptimize(rig.ctx->walkGrid);
  }
};

void BM_RouteSearchWalledGoal(benchmark::State& state) {
  Route r(true);
  for (auto _ : state) r.Search();
  if (r.Marked()) state.SkipWithError("the walled goal was reached");
}
BENCHMARK(BM_RouteSearchWalledGoal)->Unit(benchmark::kNanosecond);

void BM_RouteSearchMarked(benchmark::State& state) {
  Route r(false);
  for (auto _ : state) r.Search();
  if (!r.Marked()) state.SkipWithError("no route was found");
}
BENCHMARK(BM_RouteSearchMarked)->Unit(benchmark::kNanosecond);

void BM_WramCopy128K(benchmark::State& state) { QvBenchWramCopy128K(state); }
BENCHMARK(BM_WramCopy128K)->Unit(benchmark::kNanosecond);

void BM_RouteSearchWalledGoalPerCopy(benchmark::State& state) {
  Route r(true);
  QvBenchPerWramCopy(state, "copies_per_search", [&] { r.Search(); });
}
BENCHMARK(BM_RouteSearchWalledGoalPerCopy)->Unit(benchmark::kMicrosecond);

void BM_RouteSearchMarkedPerCopy(benchmark::State& state) {
  Route r(false);
  QvBenchPerWramCopy(state, "copies_per_search", [&] { r.Search(); });
}
BENCHMARK(BM_RouteSearchMarkedPerCopy)->Unit(benchmark::kMicrosecond);

}  // namespace
