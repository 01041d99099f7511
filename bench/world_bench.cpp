// The overworld's costs against copies of the bytes they stand for, in one
// program: the world load beside a copy of its blob, and one overworld frame
// over a made-up world record as the run's frame takes it (the leader walking
// left across the map, the picture drawn and faded to half brightness), beside
// a copy of one frame of the same width: a 256-column frame, and a 544-column
// one (the widest the host asks for) against a copy of 544 x 224 pixels. The
// world picture is the backdrop colour until the layers and sprites are drawn,
// at either width. The allocations counter is the number of operator new calls
// a frame makes (it must stay 0).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "base/note.h"
#include "copy_ratio.h"
#include "data/asset_container.h"
#include "support/container_writer.h"
#include "support/world_blob_writer.h"
#include "support/world_frame_rig.h"
#include "world/world.h"

namespace {

std::atomic<long> g_news{0};

void Quiet(void*, const char*) {}

// worldInit of a whole format-5 blob with exits, its extra and four sprite
// sets: "init_per_copy" is one load over one copy of the blob's bytes.
void BM_WorldInit(benchmark::State& state) {
  QvTestWorldBlob b;
  b.exits.assign(40, {0x81, 2, 0, 0xF5, 0x01, 3, 4});
  const std::vector<uint8_t> blob = QvTestWorldBlobBytes(b);
  QvTestContainer tc;
  QvTestContainerAdd(tc, kQvWorldBlobKind, 0, blob);
  QvTestContainerAdd(tc, kQvWorldExtraKind, 0, QvTestWorldExtra(0x21));
  std::vector<QvTestWorldSprite> sprites;
  for (uint8_t i = 0; i < 16; i++) sprites.push_back(QvTestWorldSpriteMake(i, 16, 16, i));
  for (uint32_t set = 0; set < 4; set++) QvTestContainerAdd(tc, kQvWorldSpriteKind, set, QvTestWorldSpriteSet(16, sprites));
  const std::vector<uint8_t> bytes = QvTestContainerBytes(tc);
  uint8_t* image = static_cast<uint8_t*>(malloc(bytes.size()));
  memcpy(image, bytes.data(), bytes.size());
  QvAssetContainer c{};
  if (!QvAssetAdopt(&c, image, int32_t(bytes.size()))) {
    state.SkipWithError("the container does not open");
    return;
  }
  static QvWorld world;
  QvBenchPerCopyOf(state, "init_per_copy", blob.size(), [&] { benchmark::DoNotOptimize(worldInit(&c, &world, 0)); });
  if (!world.loaded) state.SkipWithError("the world did not load");
  state.counters["blob_bytes"] = double(blob.size());
  QvWorldFree(&world);
  QvAssetClose(&c);
}

BENCHMARK(BM_WorldInit)->Unit(benchmark::kMicrosecond);

// Frames of `width` columns, each against a copy of a frame that wide.
void WorldFrames(benchmark::State& state, int32_t width) {
  QvNoteSinkSet(Quiet, nullptr);
  QvTestWorldFrameRig rig(width, 7);  // faded to half brightness
  rig.world->paletteRgb[0] = 200;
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
