// The location load of the synthetic location, and one field tick with 64
// active objects (every object runs its script, moves and is tested against
// the view each frame).
#include <benchmark/benchmark.h>

#include "base/note.h"
#include "field/field_scene.h"
#include "field/field_state.h"
#include "field/field_tick.h"
#include "field/location_load.h"
#include "field/vm.h"
#include "field/wram.h"
#include "support/synthetic_location.h"

namespace {

void Quiet() {
  QvNoteSinkSet([](void*, const char*) {}, nullptr);
}

void BM_LocationLoad(benchmark::State& state) {
  Quiet();
  const QvTestFieldLocation loc = QvTestFieldLocationStandard();
  auto world = QvTestFieldWorldOpen(loc);
  for (auto _ : state) {
    QvFieldSceneFree(&world->record);
    benchmark::DoNotOptimize(QvFieldLocationLoad(&world->container, &world->record, loc.location, nullptr));
  }
  if (!world->record.picture) state.SkipWithError("the location did not load");
  QvNoteSinkSet(nullptr, nullptr);
}
BENCHMARK(BM_LocationLoad)->Unit(benchmark::kMicrosecond);

void BM_FieldTick64(benchmark::State& state) {
  Quiet();
  QvTestFieldLocation loc = QvTestFieldLocationStandard();
  loc.script = QvTestFieldLocationBusyScript(kQvFieldObjectMax);
  auto world = QvTestFieldWorldLoad(loc);
  QvFieldState* s = world->State();
  if (!s || s->objectCount != kQvFieldObjectMax) {
    state.SkipWithError("no state of 64 objects");
    return;
  }
  QvWram* w = s->wram;
  QvWramWrite8(w, 0x7E1D0C, 32);
  QvWramWrite8(w, 0x7E1D10, 28);
  for (int n = 0; n < s->objectCount; n++) {
    const uint32_t o2 = 2 * uint32_t(n);
    s->objects[n].moveAnim = 1;
    s->mode[n] = 4;
    QvWramWrite8(w, 0x7E1100 + o2, 4);
    QvWramWrite8(w, 0x7E1A81 + o2, 1);
    QvFieldObjPlace(s, n, 16.0 + 3 * n, 16.0 + 2 * n);
    s->moveTask[n] = 1;
    s->moveCycles[n] = 1 << 30;
    s->moveStop[n] = -128;
    s->velX[n] = n % 2 ? 0.25 : -0.25;
    s->velY[n] = n % 3 ? 0.125 : -0.125;
  }
  for (auto _ : state) {
    QvFieldTick(s);
    benchmark::DoNotOptimize(s->posX[0]);
  }
  QvNoteSinkSet(nullptr, nullptr);
}
BENCHMARK(BM_FieldTick64)->Unit(benchmark::kMicrosecond);

}  // namespace
