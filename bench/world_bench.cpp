// The overworld's costs against copies of the bytes they stand for: the
// world load beside a copy of its blob.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "copy_ratio.h"
#include "data/asset_container.h"
#include "support/container_writer.h"
#include "support/world_blob_writer.h"
#include "world/world.h"

namespace {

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

}  // namespace

BENCHMARK(BM_WorldInit)->Unit(benchmark::kMicrosecond);
