// One field tick of the synthetic location with 64 objects that show the
// synthetic sprite, walking to and fro (movehdg east, then west, for 16
// frames each) with their walk animation, through the frame uploads and the
// OAM build. Beside it, read as ratios: the same tick with the 64 objects
// standing (still animated and built into the OAM), the tick of 64 objects
// that show nothing (no sprite, no uploads, no OAM entries), and a copy of
// the 128 KB work-RAM image.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "base/note.h"
#include "field/field_state.h"
#include "field/field_tick.h"
#include "field/wram.h"
#include "support/object_location.h"

namespace {

void Quiet() {
  QvNoteSinkSet([](void*, const char*) {}, nullptr);
}

enum Kind { kMoving, kStanding, kBare };

// `count` objects on the tiles (1-14, 1-5).
QvTestObjectScene Scene(Kind kind, int count) {
  QvTestObjectScene scene;
  for (int n = 0; n < count; n++) {
    QvTestSceneObject o;
    o.sprite = kind != kBare;
    o.x = uint8_t(1 + n % 14);
    o.y = uint8_t(1 + n / 14);
    // east 16 frames, west 16 frames, back to the first op
    if (kind == kMoving) o.run = {0x92, 0x00, 0x10, 0x92, 0x80, 0x10, 0x11, 0x07};
    scene.objects.push_back(o);
  }
  return scene;
}

// Loads the scene and ticks it for a second, so that every object is on
// screen, has its slot or none, and the upload queue runs as it will.
std::unique_ptr<QvTestFieldWorld> Settled(benchmark::State& state, Kind kind, int count) {
  auto world = QvTestObjWorldLoad(Scene(kind, count));
  QvFieldState* s = world ? world->State() : nullptr;
  if (!s || s->objectCount != count) {
    state.SkipWithError("no state of that many objects");
    return nullptr;
  }
  for (int k = 0; k < 60; k++) QvFieldTick(s);
  return world;
}

void Tick(benchmark::State& state, Kind kind, int count = kQvFieldObjectMax) {
  Quiet();
  auto world = Settled(state, kind, count);
  if (!world) return;
  QvFieldState* s = world->State();
  const uint16_t x0 = QvWramRead16(s->wram, 0x7E1800);
  for (auto _ : state) {
    QvFieldTick(s);
    benchmark::DoNotOptimize(s->wram->bytes[0x0700]);
  }
  // A moving run that stood still would measure the wrong thing.
  if (kind == kMoving && QvWramRead16(s->wram, 0x7E1800) == x0 && s->moveCycles[0] == 0)
    state.SkipWithError("the objects do not move");
  world.reset();
  QvNoteSinkSet(nullptr, nullptr);
}

void BM_ObjectTick64Moving(benchmark::State& state) { Tick(state, kMoving); }
BENCHMARK(BM_ObjectTick64Moving)->Unit(benchmark::kMicrosecond);

void BM_ObjectTick64Standing(benchmark::State& state) { Tick(state, kStanding); }
BENCHMARK(BM_ObjectTick64Standing)->Unit(benchmark::kMicrosecond);

void BM_ObjectTick64Bare(benchmark::State& state) { Tick(state, kBare); }
BENCHMARK(BM_ObjectTick64Bare)->Unit(benchmark::kMicrosecond);

// The same ticks by object count. With sprites a count changes the frame
// uploads most. Each walk op restarts the walk animation (frames 3 and 4,
// four frames each), once every 16 frames, and the upload queue takes two
// visits a frame, so a walker's turn comes every count / 2 frames. At 8 or 16
// the turns fall on both frames and each finds a new one (two uploads a tick:
// a kilobyte of tiles, their pieces and transfers); at 32 or 64 a turn comes
// every 16 or 32 frames, always at the same point after a restart, where the
// walker shows the frame it uploaded last, and nothing is uploaded. So 8
// walkers cost nearly what 32 do.
void BM_ObjectTickMovingCount(benchmark::State& state) { Tick(state, kMoving, int(state.range(0))); }
BENCHMARK(BM_ObjectTickMovingCount)->Arg(8)->Arg(16)->Arg(32)->Arg(64)->Unit(benchmark::kMicrosecond);

void BM_ObjectTickBareCount(benchmark::State& state) { Tick(state, kBare, int(state.range(0))); }
BENCHMARK(BM_ObjectTickBareCount)->Arg(8)->Arg(16)->Arg(32)->Arg(64)->Unit(benchmark::kMicrosecond);

// The work-RAM image copied once.
void BM_WramCopy(benchmark::State& state) {
  std::vector<uint8_t> from(kQvWramSize, 0x5A), to(kQvWramSize);
  for (auto _ : state) {
    memcpy(to.data(), from.data(), from.size());
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_WramCopy)->Unit(benchmark::kMicrosecond);

}  // namespace
