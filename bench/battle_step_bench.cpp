// One battle frame as the host steps it, three party seats against three
// enemy slots staged in the work RAM, in the wait loop of the battle proper.
// Beside it, a copy of the 128 KB work-RAM image, so the figure reads as a
// ratio (the goal: a step costs at most 15 such copies); the third figure
// times both in the same loop and reports that ratio as a counter.
#include <benchmark/benchmark.h>

#include "base/note.h"
#include "battle/battle_module.h"
#include "field/wram.h"
#include "support/battle_frame_rig.h"
#include "wram_copy_ratio.h"

namespace {

void Quiet(void*, const char*) {}

// The battle past its settle frame: the wait loop with its outcome every
// second frame, the status work and the loop steps.
struct Battle {
  QvBattleFrameRig rig{3, 3};
  Battle() {
    QvNoteSinkSet(Quiet, nullptr);  // the stand-ins' notes
    rig.Init();
    rig.StepTo(rig.AfterSettle());
  }
  ~Battle() { QvNoteSinkSet(nullptr, nullptr); }
};

void BM_BattleStep3v3(benchmark::State& state) {
  Battle b;
  for (auto _ : state) benchmark::DoNotOptimize(b.rig.Step());
}
BENCHMARK(BM_BattleStep3v3)->Unit(benchmark::kNanosecond);

void BM_WramCopy128K(benchmark::State& state) { QvBenchWramCopy128K(state); }
BENCHMARK(BM_WramCopy128K)->Unit(benchmark::kNanosecond);

void BM_BattleStepPerCopy(benchmark::State& state) {
  Battle b;
  QvBenchPerWramCopy(state, "copies_per_step", [&] { benchmark::DoNotOptimize(b.rig.Step()); });
}
BENCHMARK(BM_BattleStepPerCopy)->Unit(benchmark::kMicrosecond);

}  // namespace
