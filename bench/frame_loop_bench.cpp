// The frame loop's own cost per headless frame, without the picture: a run of
// N frames over a synthetic field state whose steps are the loop's stand-ins
// (the field tick runs for real), beside N bare QvFieldTick calls on the same
// state. The ratio shows what the loop adds around the tick.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "base/note.h"
#include "field/field_state.h"
#include "field/field_tick.h"
#include "field/vm.h"
#include "run/frame_loop.h"
#include "run/run_record.h"
#include "support/synthetic_script.h"

namespace {

void Quiet(void*, const char*) {}

// Eight objects resting at a halt after their init.
QvFieldState* RestingState() {
  QvFieldEngineReset();
  QvVmRoutesDefaults(QvVmRoutesGet());
  QvTestScript sc(8);
  for (int n = 0; n < 8; n++) {
    sc.Func(n, 0);
    sc.Ops({0x00});
    sc.Ops({0xB2});
  }
  const std::vector<uint8_t> b = sc.Bytes();
  return QvFieldStateCreate(nullptr, b.data(), int32_t(b.size()), nullptr);
}

QvRun g_run;
uint8_t g_picture[16];

int Summary(void*, QvRun* run) {
  run->running = 0;
  return 0;
}

void BM_FrameLoopHeadless(benchmark::State& state) {
  QvNoteSinkSet(Quiet, nullptr);
  QvFieldState* s = RestingState();
  if (!s) {
    state.SkipWithError("no field state");
    return;
  }
  QvFrameLoopHooks h{};
  h.selftestSummary = Summary;
  QvFrameLoopHooksSet(&h);
  const int32_t frames = int32_t(state.range(0));
  for (auto _ : state) {
    memset(static_cast<void*>(&g_run), 0, sizeof g_run);
    g_run.cl.headless = 1;
    g_run.cl.reenterLocation = -1;
    g_run.field = s;
    g_run.scene.picture = g_picture;
    g_run.stopFrame = frames;
    g_run.running = 1;
    benchmark::DoNotOptimize(QvFrameLoopRun(&g_run));
  }
  state.SetItemsProcessed(state.iterations() * frames);
  QvFieldStateFree(s);
  QvFrameLoopTestReset();
}
BENCHMARK(BM_FrameLoopHeadless)->Arg(600);

void BM_BareFieldTicks(benchmark::State& state) {
  QvNoteSinkSet(Quiet, nullptr);
  QvFieldState* s = RestingState();
  if (!s) {
    state.SkipWithError("no field state");
    return;
  }
  const int32_t frames = int32_t(state.range(0));
  for (auto _ : state) {
    for (int32_t k = 0; k < frames; k++) QvFieldTick(s);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * frames);
  QvFieldStateFree(s);
}
BENCHMARK(BM_BareFieldTicks)->Arg(600);

}  // namespace
