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
  QvTestFieldObjectsAllMoving(s);
  for (auto _ : state) {
    QvFieldTick(s);
    benchmark::DoNotOptimize(s->posX[0]);
  }
  QvNoteSinkSet(nullptr, nullptr);
}
BENCHMARK(BM_FieldTick64)->Unit(benchmark::kMicrosecond);

}  // namespace
