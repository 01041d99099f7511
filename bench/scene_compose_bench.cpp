// Composing a whole location: the bake that the frame pipeline runs whenever
// a setter reports a change. One screen's worth (256 x 224) and a wide one
// (544 x 224), every layer in use, both priorities and colour maths on.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "render/scene.h"
#include "render/scene_compose.h"
#include "support/synthetic_scene.h"

namespace {

QvScene* BusyScene(int width_cells) {
  QvTestSceneDesc d = QvTestSceneStandard();
  for (int i = 0; i < 3; i++) d.width[i] = width_cells;
  for (int i = 0; i < 3; i++) QvTestSceneFill(d, i, 511);
  for (int y = 0; y < 14; y++)
    for (int x = 0; x < width_cells; x++) {
      QvTestSceneCell(d, 0, x, y, uint16_t((x + y) % 3 == 0 ? 1 : (x * y) % 5 == 1 ? 5 : 6));
      QvTestSceneCell(d, 1, x, y, uint16_t((x + 2 * y) % 4 == 0 ? 4 : 3));
      QvTestSceneCell(d, 2, x, y, uint16_t(y % 4 == 1 ? 2 : 1));
    }
  d.designation = 0x27;  // main BG1-BG3, sub BG2
  d.maths = 0x45;        // halved add of BG1 and BG3
  return QvTestSceneMake(d);
}

void Compose(benchmark::State& state) {
  QvTestScenePtr s(BusyScene(int(state.range(0))));
  QvSceneSetLayerOffsets(s.get(), 3, 5, -4, 2, 0);
  for (auto _ : state) {
    int32_t w, h;
    uint8_t* fg = nullptr;
    uint8_t* pic = QvSceneBakeMain(s.get(), &w, &h, &fg);
    benchmark::DoNotOptimize(pic);
    free(pic);
    free(fg);
  }
  state.SetLabel(std::to_string(16 * state.range(0)) + " x 224 bake");
}
BENCHMARK(Compose)->Arg(16)->Arg(34)->Unit(benchmark::kMicrosecond);

void ComposePlain(benchmark::State& state) {
  QvTestScenePtr s(BusyScene(int(state.range(0))));
  for (auto _ : state) {
    int32_t w, h;
    uint8_t* pic = QvSceneCompose(s.get(), kQvSceneAllLayers, 0, &w, &h, nullptr, nullptr);
    benchmark::DoNotOptimize(pic);
    free(pic);
  }
  state.SetLabel(std::to_string(16 * state.range(0)) + " x 224 picture only");
}
BENCHMARK(ComposePlain)->Arg(16)->Arg(34)->Unit(benchmark::kMicrosecond);

}  // namespace
