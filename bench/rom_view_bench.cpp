// QvRomByte as game ports call it, the same reads two ways side by side: through
// the full excerpt list (16,384 excerpts of 256 bytes tiling the 4 MB image)
// and, with no excerpts loaded, from a plain image holding the same bytes.
// Each iteration times one pass of each over the same offsets; the counters
// give the nanoseconds a read for both and their ratio, excerpts over image.
// The reported time is the excerpt pass's.
//
//   qv_rom_view_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "data/asset_container.h"
#include "data/rom_view.h"
#include "support/container_writer.h"
#include "support/synthetic_rom.h"

namespace {

constexpr int32_t kRomLen = 4194304;
constexpr int32_t kExcerptLen = 256;
constexpr int kPass = 1 << 16;  // reads a pass
// Passes a way in a row: the first brings its tables and bytes back into the
// cache after the other way's, the rest read warm.
constexpr int kRounds = 8;

uint8_t ByteAt(int32_t off) { return uint8_t(off / kExcerptLen); }

// The excerpts' container, adopted once; loading its list is what switches
// the readers between the two ways.
struct Container {
  QvAssetContainer c{};
  Container() {
    QvTestContainer tc;
    for (int k = 0; k < kQvRomExcerptMax; k++)
      QvTestContainerAdd(tc, kQvAssetRomExcerpt, uint32_t(k) * kExcerptLen,
                         std::vector<uint8_t>(kExcerptLen, ByteAt(k * kExcerptLen)));
    std::vector<uint8_t> bytes = QvTestContainerBytes(tc);
    uint8_t* image = static_cast<uint8_t*>(malloc(bytes.size()));
    memcpy(image, bytes.data(), bytes.size());
    QvAssetAdopt(&c, image, int32_t(bytes.size()));
  }
  ~Container() {
    QvRomExcerptsLoad(nullptr);
    QvAssetClose(&c);
  }
};

QvTestRom SameBytes() {
  QvTestRom rom = QvTestRomMake();
  for (int32_t i = 0; i < kRomLen; i++) rom[size_t(i)] = ByteAt(i);
  return rom;
}

std::vector<int32_t> RandomOffsets() {
  std::vector<int32_t> v(kPass);
  uint32_t x = 0x2545F491u;
  for (int32_t& o : v) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    o = int32_t(x % uint32_t(kRomLen));
  }
  return v;
}

// Every offset of the pass read through QvRomByte, kRounds times; nanoseconds
// taken.
double Pass(const uint8_t* image, const int32_t* offs, unsigned* sum) {
  auto t0 = std::chrono::steady_clock::now();
  unsigned s = 0;
  for (int r = 0; r < kRounds; r++)
    for (int i = 0; i < kPass; i++) s += QvRomByte(image, kRomLen, offs[i]);
  auto t1 = std::chrono::steady_clock::now();
  benchmark::DoNotOptimize(s);
  *sum += s;
  return std::chrono::duration<double, std::nano>(t1 - t0).count();
}

// next: the offsets of the pass to run, for the iteration given.
template <typename Next>
void SideBySide(benchmark::State& state, Next next) {
  QvRomViewTestReset();
  Container container;
  QvTestRom rom = SameBytes();
  std::vector<int32_t> offs(kPass);
  double imageNs = 0, excerptNs = 0;
  unsigned imageSum = 0, excerptSum = 0;
  int64_t pass = 0;
  for (auto _ : state) {
    next(offs, pass++);
    QvRomExcerptsLoad(nullptr);
    imageNs += Pass(rom.data(), offs.data(), &imageSum);
    QvRomExcerptsLoad(&container.c);
    // The ROM-free runtime's image is blank: every byte must come from the
    // excerpts.
    double ns = Pass(nullptr, offs.data(), &excerptSum);
    excerptNs += ns;
    state.SetIterationTime(ns * 1e-9);
  }
  if (imageSum != excerptSum) state.SkipWithError("the excerpts and the image read differently");
  double reads = double(state.iterations()) * kPass * kRounds;
  state.counters["image_ns"] = reads > 0 ? imageNs / reads : 0;
  state.counters["excerpts_ns"] = reads > 0 ? excerptNs / reads : 0;
  state.counters["ratio"] = imageNs > 0 ? excerptNs / imageNs : 0;
  state.SetItemsProcessed(int64_t(reads));
}

void BM_RomByteRandom(benchmark::State& state) {
  const std::vector<int32_t> random = RandomOffsets();
  // The random offsets, shifted each pass so that passes differ.
  SideBySide(state, [&](std::vector<int32_t>& offs, int64_t pass) {
    const int32_t shift = int32_t((pass * 0x9E3779B1) & (kRomLen - 1));
    for (int i = 0; i < kPass; i++) offs[size_t(i)] = (random[size_t(i)] + shift) & (kRomLen - 1);
  });
}

void BM_RomByteSequential(benchmark::State& state) {
  // Consecutive offsets, the passes walking the whole image in turn.
  SideBySide(state, [](std::vector<int32_t>& offs, int64_t pass) {
    const int32_t base = int32_t((pass * kPass) & (kRomLen - 1));
    for (int i = 0; i < kPass; i++) offs[size_t(i)] = (base + i) & (kRomLen - 1);
  });
}

BENCHMARK(BM_RomByteRandom)->UseManualTime();
BENCHMARK(BM_RomByteSequential)->UseManualTime();

}  // namespace
