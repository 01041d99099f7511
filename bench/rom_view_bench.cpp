// QvRomByte as game ports call it: with the full excerpt list loaded (one
// search and a few range tests a byte) and with none (a bounds test), over
// random and sequential offsets.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "data/asset_container.h"
#include "data/rom_view.h"
#include "support/container_writer.h"
#include "support/synthetic_rom.h"

namespace {

constexpr int32_t kRomLen = 4194304;
constexpr int kOffsets = 1 << 16;

// Excerpts of 256 bytes tiling the whole image, the most the list holds.
struct Loaded {
  QvAssetContainer c{};
  Loaded() {
    QvTestContainer tc;
    for (int k = 0; k < kQvRomExcerptMax; k++)
      QvTestContainerAdd(tc, kQvAssetRomExcerpt, uint32_t(k) * 256, std::vector<uint8_t>(256, uint8_t(k)));
    std::vector<uint8_t> bytes = QvTestContainerBytes(tc);
    uint8_t* image = static_cast<uint8_t*>(malloc(bytes.size()));
    memcpy(image, bytes.data(), bytes.size());
    QvAssetAdopt(&c, image, int32_t(bytes.size()));
    QvRomExcerptsLoad(&c);
  }
  ~Loaded() {
    QvRomExcerptsLoad(nullptr);
    QvAssetClose(&c);
  }
};

std::vector<int32_t> RandomOffsets() {
  std::vector<int32_t> v(kOffsets);
  uint32_t x = 0x2545F491u;
  for (int32_t& o : v) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    o = int32_t(x % uint32_t(kRomLen));
  }
  return v;
}

void Random(benchmark::State& state, bool excerpts) {
  QvRomViewTestReset();
  Loaded* loaded = excerpts ? new Loaded : nullptr;
  QvTestRom rom = QvTestRomMake();
  std::vector<int32_t> offs = RandomOffsets();
  size_t i = 0;
  unsigned sum = 0;
  for (auto _ : state) {
    sum += QvRomByte(rom.data(), kRomLen, offs[i]);
    i = (i + 1) & (kOffsets - 1);
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations());
  delete loaded;
}

void Sequential(benchmark::State& state, bool excerpts) {
  QvRomViewTestReset();
  Loaded* loaded = excerpts ? new Loaded : nullptr;
  QvTestRom rom = QvTestRomMake();
  int32_t off = 0;
  unsigned sum = 0;
  for (auto _ : state) {
    sum += QvRomByte(rom.data(), kRomLen, off);
    off = (off + 1) & (kRomLen - 1);
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations());
  delete loaded;
}

void BM_RomByteExcerptsRandom(benchmark::State& s) { Random(s, true); }
void BM_RomByteExcerptsSequential(benchmark::State& s) { Sequential(s, true); }
void BM_RomByteImageRandom(benchmark::State& s) { Random(s, false); }
void BM_RomByteImageSequential(benchmark::State& s) { Sequential(s, false); }

BENCHMARK(BM_RomByteExcerptsRandom);
BENCHMARK(BM_RomByteExcerptsSequential);
BENCHMARK(BM_RomByteImageRandom);
BENCHMARK(BM_RomByteImageSequential);

}  // namespace
