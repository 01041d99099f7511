// The picture unit's frame at 544 columns: mode 1 with BG1 and BG2 in four
// colours of 16 and BG3 in two bits, 128 sprites of 16 x 16 over the lines,
// colour maths with the sub screen on half the picture (window 1) and the
// side columns of a wide frame, on 1 and on 8 row workers.
//
// Timed beside copies of the 544-column frame (544 x 224 x 3 bytes): the
// counter "copies" is a frame's time in those copies; "speedup" is the time
// on 1 worker over the time on 8, both taken in the same loop. The program
// runs its workers with OMP_WAIT_POLICY=PASSIVE; give the benchmark the same
// (idle workers that spin take the cores of a loaded machine).
#include <benchmark/benchmark.h>
#include <omp.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "copy_ratio.h"
#include "support/pic_rig.h"

namespace {

constexpr int32_t kWide = 544;
constexpr int32_t kCols = (kWide - 256) / 2;

struct Scene {
  QvPicRig r;
  std::vector<uint8_t> side = std::vector<uint8_t>(size_t(kWide) * 224 * 3);
  Scene() {
    r.Regs({{0x2105, 0x09}, {0x2107, 0x04}, {0x2108, 0x0C}, {0x2109, 0x14}, {0x210B, 0x21}, {0x210C, 0x03},
            {0x2101, 0x03}, {0x212C, 0x17}, {0x212D, 0x04}, {0x2126, 0}, {0x2127, 127}, {0x2125, 0x20},
            {0x2130, 0x12}, {0x2131, 0x53}});
    for (int t = 0; t < 8; t++) {
      std::array<uint8_t, 64> px;
      for (int k = 0; k < 64; k++) px[size_t(k)] = uint8_t((k * 7 + t * 3) % 16);
      r.TileOf(uint16_t(0x1000 + t * 16), 4, px);  // BG1
      r.TileOf(uint16_t(0x2000 + t * 16), 4, px);  // BG2
      for (int k = 0; k < 64; k++) px[size_t(k)] = uint8_t((k + t) % 4);
      r.TileOf(uint16_t(0x3000 + t * 8), 2, px);  // BG3
      r.TileOf(uint16_t(0x6000 + t * 16), 4, px);  // sprites
    }
    for (int t = 0; t < 8; t++) r.TileOf(uint16_t(0x6000 + (16 + t) * 16), 4, std::array<uint8_t, 64>{});
    std::vector<uint16_t> map(1024);
    for (int k = 0; k < 1024; k++) map[size_t(k)] = uint16_t(k % 8 | ((k / 8) % 8) << 10 | (k % 3 == 0 ? 0x2000 : 0));
    r.VramWords(0x0400, map);
    r.VramWords(0x0C00, map);
    r.VramWords(0x1400, map);
    std::vector<uint16_t> colours(256);
    for (int k = 0; k < 256; k++) colours[size_t(k)] = uint16_t(k * 0x0421 + k * 3);
    r.Colours(0, colours);
    for (int i = 0; i < 128; i++)
      r.Sprite(i, (i * 37) % 256, uint8_t((i * 53) % 208), uint8_t(i % 8), uint8_t(((i % 8) << 1) | ((i % 4) << 4)),
               1);
    r.Regs({{0x210D, 0x05}, {0x210D, 0x00}, {0x2110, 0x03}, {0x2110, 0x00}});
    r.pic->side = QvPicSideColumns{kCols, 0, 0, nullptr, side.data()};
  }
  void Render() { QvPicRender(r.pic.get(), r.wram.get(), r.frame.data()); }
};

void BM_PicRender(benchmark::State& state) {
  static Scene scene;
  const int threads = int(state.range(0));
  const int was = omp_get_max_threads();
  omp_set_num_threads(threads);
  QvBenchPerCopyOf(state, "copies", size_t(kWide) * 224 * 3, [] { scene.Render(); });
  omp_set_num_threads(was);
  state.SetLabel("mode 1, 128 sprites, 544 x 224, " + std::to_string(threads) + " worker(s)");
}
BENCHMARK(BM_PicRender)->Arg(1)->Arg(8)->Unit(benchmark::kMicrosecond);

void BM_PicRenderSpeedup(benchmark::State& state) {
  static Scene scene;
  const int was = omp_get_max_threads();
  using Clock = std::chrono::steady_clock;
  Clock::duration one{}, eight{};
  for (auto _ : state) {
    omp_set_num_threads(1);
    const Clock::time_point t0 = Clock::now();
    for (int i = 0; i < 8; i++) scene.Render();
    const Clock::time_point t1 = Clock::now();
    omp_set_num_threads(8);
    for (int i = 0; i < 8; i++) scene.Render();
    const Clock::time_point t2 = Clock::now();
    one += t1 - t0;
    eight += t2 - t1;
    benchmark::DoNotOptimize(scene.r.frame.data());
  }
  omp_set_num_threads(was);
  state.counters["speedup"] = eight.count() ? double(one.count()) / double(eight.count()) : 0.0;
  state.SetLabel("1 worker over 8");
}
BENCHMARK(BM_PicRenderSpeedup)->Unit(benchmark::kMillisecond);

}  // namespace
