// The movement think over all eight enemy slots beside a copy of the 128 KB
// work-RAM image, in one program. Every slot's timer runs out in the pass,
// so each plans a step toward seat 0: the bearing, the ROM sines, a box,
// its grid cells and the body test against the ten others. The counter
// gives one pass over one copy; the goal is well under the 13 copies
// the think and a route search may take together.
//
//   qv_battle_move_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include "base/note.h"
#include "battle/battle_wram.h"
#include "battle/combatant_movement.h"
#include "support/movement_rig.h"
#include "wram_copy_ratio.h"

namespace {

void Quiet(void*, const char*) {}

// Seats on the left, eight enemies in two columns on the right, each in an
// approach toward seat 0.
struct Field {
  QvTestMoveRig rig;
  Field() {
    QvNoteSinkSet(Quiet, nullptr);
    for (int32_t s = 0; s < 3; s++) rig.Cmb(s, 48, uint8_t(80 + 32 * s));
    for (int32_t j = 0; j < 8; j++) {
      rig.Cmb(j + 3, uint8_t(j < 4 ? 160 : 200), uint8_t(56 + 32 * (j % 4)));
      rig.Slot(j, 1, 0);
    }
  }
  ~Field() { QvNoteSinkSet(nullptr, nullptr); }
  void Pass() {
    for (uint32_t j = 0; j < 8; j++) {
      rig.Set(0x9897 + j, 1);  // every slot thinks in this pass
      rig.Set(0x9791 + j, 0);
    }
    QvBattleMoveThink(rig.ctx.get(), 1);
  }
};

void BM_MoveThink8Slots(benchmark::State& state) {
  Field f;
  for (auto _ : state) {
    f.Pass();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_MoveThink8Slots)->Unit(benchmark::kNanosecond);

void BM_WramCopy128K(benchmark::State& state) { QvBenchWramCopy128K(state); }
BENCHMARK(BM_WramCopy128K)->Unit(benchmark::kNanosecond);

void BM_MoveThinkPerCopy(benchmark::State& state) {
  Field f;
  QvBenchPerWramCopy(state, "copies_per_pass", [&] { f.Pass(); });
}
BENCHMARK(BM_MoveThinkPerCopy)->Unit(benchmark::kMicrosecond);

}  // namespace
