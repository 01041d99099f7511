// One overworld frame over a made-up world record as the run's frame takes
// it (the leader walking left across the map, the picture drawn and faded to
// half brightness), beside a copy of one frame of the same width, so the
// figure reads as a ratio: a 256-column frame, and a 544-column one (the
// widest the host asks for) against a copy of 544 x 224 pixels. The world
// picture is the backdrop colour until the layers and sprites are drawn, at
// either width. The allocations counter is the number of operator new calls
// a frame makes (it must stay 0).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "base/note.h"
#include "field/run_words.h"
#include "field/wram.h"
#include "copy_ratio.h"
#include "frame_copy_ratio.h"
#include "world/world.h"
#include "world/world_frame.h"

namespace {

std::atomic<long> g_news{0};

void Quiet(void*, const char*) {}

struct Rig {
  std::unique_ptr<QvWorld> world = std::make_unique<QvWorld>();
  std::unique_ptr<QvWram> wram = std::make_unique<QvWram>();
  std::unique_ptr<QvFieldRunWords> words = std::make_unique<QvFieldRunWords>();
  std::vector<uint8_t> frame = std::vector<uint8_t>(kQvBenchFrameBytes, 0);
  QvWorldFrameState state{};
  int32_t transition = 0, cap = 15;
  QvWorldFrameIo io{};

  Rig() {
    QvNoteSinkSet(Quiet, nullptr);
    memset(static_cast<void*>(world.get()), 0, sizeof(QvWorld));
    memset(wram.get(), 0, sizeof(QvWram));
    memset(static_cast<void*>(words.get()), 0, sizeof(QvFieldRunWords));
    world->wram = wram.get();
    world->walk.state = 1;
    world->exitUnderLeader = -1;
    world->paletteRgb[0] = 200;
    QvWorldFrameEntered(&state, 0, 0);
    io.words = words.get();
    io.state = &state;
    io.transition = &transition;
    io.brightnessCap = &cap;
    io.stopFrame = 1 << 30;
    io.pad = 0x0040;  // left
    QvWramWrite8(wram.get(), 0x7E001D, 7);
  }
  void Frame() {
    QvWorldFrame(&io, world.get(), frame.data(), wram.get());
    words->frame++;
  }
};

// Frames of `width` columns, each against a copy of a frame that wide.
void WorldFrames(benchmark::State& state, int32_t width) {
  Rig rig;
  rig.io.width = width;
  for (int i = 0; i < 16; i++) rig.Frame();
  long news = 0;
  QvBenchPerCopyOf(state, "per_frame_copy", size_t(width) * 224 * 3, [&] {
    const long before = g_news.load(std::memory_order_relaxed);
    rig.Frame();
    news += g_news.load(std::memory_order_relaxed) - before;
  });
  state.counters["allocations"] = double(news);
  if (news) state.SkipWithError("the overworld frame allocated");
}

void BM_WorldFrame256(benchmark::State& state) { WorldFrames(state, 256); }
BENCHMARK(BM_WorldFrame256)->Unit(benchmark::kMicrosecond);

// The goal: at most 75 copies of a 544-column frame.
void BM_WorldFrame544(benchmark::State& state) { WorldFrames(state, 544); }
BENCHMARK(BM_WorldFrame544)->Unit(benchmark::kMicrosecond);

}  // namespace

// The replacements hand out malloc blocks and take them back with free; the
// compiler cannot see that the pair matches.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t n) {
  g_news.fetch_add(1, std::memory_order_relaxed);
  if (void* p = malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { free(p); }
void operator delete(void* p, size_t) noexcept { free(p); }
#pragma GCC diagnostic pop
