// The title's wide picture for the presenter: QvTitleRenderParallel at 544
// columns (144 side columns a side) at internal scales 2 and 4, between two
// game frames (phase 128), on 8 row workers; the swinging mode-7 emblem and
// a busy mode-1 picture with sprites and colour maths.
//
// Timed beside copies of the picture it writes ((544 x scale) x (224 x
// scale) x 3 bytes): the counter "copies" is a render's time in those
// copies. Give the benchmark OMP_WAIT_POLICY=PASSIVE, as the program runs.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "copy_ratio.h"
#include "sequence/title_render.h"
#include "sequence/title_scene.h"
#include "support/title_picture.h"

namespace {

constexpr int32_t kWide = 544;
constexpr int32_t kMargin = (kWide - 256) / 2;

struct Scene {
  std::unique_ptr<QvTitleScene> s = std::make_unique<QvTitleScene>();
  QvTitleDisplay previous;
  explicit Scene(int mode) {
    QvTitlePictureSceneInit(s.get());
    QvTitleMode7TablesFill();
    for (int t = 1; t < 32; t++)
      QvTitleTile4(s->vram, 0x1000 + 16 * t, [](int x, int y) { return uint8_t((x * 3 + y * 5) & 15); });
    for (uint32_t k = 0; k < 1024; k++) {
      QvTitleVramWord(s->vram, k, uint16_t((k % 31 + 1) | (k % 5) << 10 | (k % 3 == 0 ? 0x2000 : 0)));
      QvTitleVramWord(s->vram, 0x400 + k, uint16_t((k % 4 ? k % 31 + 1 : 0) | (k % 6) << 10));
    }
    for (int t = 0; t < 64; t++) QvTitleTileSolid(s->vram, 0x4000 + 16 * t, uint8_t(1 + t % 15));
    for (int i = 0; i < 64; i++) {
      uint8_t* o = s->display.oam + 4 * i;
      o[0] = uint8_t(i * 37);
      o[1] = uint8_t(i * 53 % 208);
      o[2] = uint8_t(i % 16);
      o[3] = uint8_t((i % 8) << 1 | (i % 4) << 4);
    }
    s->display.spriteWindow[1] = 8;
    s->bgMode = uint8_t(mode);
    s->tm = 0x13;
    s->ts = 0x12;
    s->cgadsub = 0x11;
    s->useSub = 1;
    s->half = 1;
    s->display.m7[0] = 230;
    s->display.m7[1] = -60;
    s->display.m7[2] = 60;
    s->display.m7[3] = 230;
    s->display.bg1h = 40;
    s->display.bg1v = 8;
    previous = s->display;
    previous.bg1h = 36;
    previous.m7[1] = -50;
  }
};

void BM_TitleWide(benchmark::State& state) {
  static Scene mode7(7), mode1(1);
  Scene& scene = state.range(0) == 7 ? mode7 : mode1;
  const int32_t scale = int32_t(state.range(1));
  const size_t bytes = size_t(kWide) * size_t(scale) * 224 * size_t(scale) * 3;
  std::vector<uint8_t> out(bytes);
  const int was = omp_get_max_threads();
  omp_set_num_threads(8);
  QvBenchPerCopyOf(state, "copies", bytes, [&] {
    QvTitleRenderParallel(scene.s.get(), &scene.previous, 128, out.data(), kWide, kMargin, scale);
  });
  omp_set_num_threads(was);
  state.SetLabel("mode " + std::to_string(state.range(0)) + ", 544 x 224 at scale " + std::to_string(scale) +
                 ", phase 128, 8 workers");
}
BENCHMARK(BM_TitleWide)->Args({7, 2})->Args({7, 4})->Args({1, 2})->Args({1, 4})->Unit(benchmark::kMillisecond);

}  // namespace
