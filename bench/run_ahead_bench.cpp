// The run-ahead of a 64-object field frame, beside the same tick run by hand
// on a copy of the image and the record (what the run-ahead must do at the
// least), so the figure reads as the cost of the engine snapshot, the sink and
// the muting around the predicted tick.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "base/note.h"
#include "field/field_state.h"
#include "field/field_tick.h"
#include "field/run_ahead.h"
#include "field/wram.h"
#include "support/synthetic_location.h"

namespace {

struct Busy {
  std::unique_ptr<QvTestFieldWorld> world;
  QvFieldState* s = nullptr;
};

// 64 objects that run their scripts and move each frame.
Busy BusyLocation() {
  QvNoteSinkSet([](void*, const char*) {}, nullptr);
  QvTestFieldLocation loc = QvTestFieldLocationStandard();
  loc.script = QvTestFieldLocationBusyScript(kQvFieldObjectMax);
  Busy b;
  b.world = QvTestFieldWorldLoad(loc);
  b.s = b.world->State();
  if (!b.s || b.s->objectCount != kQvFieldObjectMax) {
    b.s = nullptr;
    return b;
  }
  QvFieldState* s = b.s;
  QvTestFieldObjectsAllMoving(s);
  // A few frames in, so the scripts are past their init.
  for (int k = 0; k < 8; k++) QvFieldTick(s);
  return b;
}

void BM_RunAhead64(benchmark::State& state) {
  Busy b = BusyLocation();
  if (!b.s) {
    state.SkipWithError("no state of 64 objects");
    return;
  }
  for (auto _ : state) {
    QvFieldRunAhead(b.s);
    benchmark::DoNotOptimize(QvFieldAheadPrediction(b.s->wram));
  }
  QvFieldRunAheadDrop();
  QvNoteSinkSet(nullptr, nullptr);
}
BENCHMARK(BM_RunAhead64)->Unit(benchmark::kMicrosecond);

// Reference: copy the image and the record, tick the copy as far as a
// predicted tick goes.
void BM_TickOnACopy64(benchmark::State& state) {
  Busy b = BusyLocation();
  if (!b.s) {
    state.SkipWithError("no state of 64 objects");
    return;
  }
  auto image = std::make_unique<QvWram>();
  auto record = std::make_unique<QvFieldState>();
  for (auto _ : state) {
    memcpy(image.get(), b.s->wram, sizeof(QvWram));
    memcpy(record.get(), b.s, sizeof(QvFieldState));
    record->wram = image.get();
    record->ownsWram = 0;
    // The predicted tick's own length: it ends after the object scripts.
    QvFieldEngineGet()->runAhead = 1;
    QvFieldTick(record.get());
    QvFieldEngineGet()->runAhead = 0;
    benchmark::DoNotOptimize(image->bytes[0x11520]);
  }
  QvNoteSinkSet(nullptr, nullptr);
}
BENCHMARK(BM_TickOnACopy64)->Unit(benchmark::kMicrosecond);

}  // namespace
