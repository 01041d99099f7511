// The battle composed over a field frame, as every battle frame composes it:
// the line offset, the BG1 ids, the flash, the wide canvas, 64 battle
// objects of 16 x 16 pixels plotted under the planes, both foreground passes
// over a location whose BG1 covers half the screen, and the presented wide
// frame. At 256 columns and at the widest 544.
//
// Each composition is timed beside copies of a 544-column frame (544 x 224
// x 3 bytes); the counter "p99_copies" is the 99th percentile of the
// compositions in those copies, "mean_copies" their mean. Both are timed on
// the thread's own clock, so that a loaded machine's preemptions count in
// neither.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "battle/battle_context.h"
#include "battle_draw/battle_compose.h"
#include "battle_bench_scene.h"
#include "field/field_scene.h"
#include "frame_p99.h"
#include "field/wram.h"
#include "render/render_plot.h"
#include "render/scene.h"
#include "render/scene_compose.h"
#include "support/synthetic_scene.h"

namespace {

void BattleCompose(benchmark::State& state) {
  const int32_t width = int32_t(state.range(0));
  QvTestSceneDesc d = QvTestSceneStandard();
  for (int32_t y = 0; y < 7; y++)
    for (int32_t x = 0; x < 16; x++) QvTestSceneCell(d, 0, x, y, uint16_t(1 + (x + y) % 4));
  QvBenchBattleField f;
  if (!QvBenchBattleFieldBake(&f, d)) {
    state.SkipWithError("the scene did not bake");
    return;
  }
  QvFieldScene& fs = f.fs;
  QvBattleContext* ctx = static_cast<QvBattleContext*>(calloc(1, sizeof(QvBattleContext)));
  QvWram* wram = static_cast<QvWram*>(calloc(1, sizeof(QvWram)));
  ctx->wram = wram;
  ctx->whiteFlashLevel = 3;
  static int16_t scroll[224][4];
  for (int32_t y = 0; y < 224; y++) scroll[y][0] = int16_t((y / 8) % 3 - 1);
  QvBattleComposeRun run{};
  run.battleActive = 1;
  run.frameWidth = width;
  run.lineOffset = 13;
  run.lineScroll = scroll;
  run.ctx = ctx;
  QvBattleComposeHooks hooks{};
  hooks.drawObjects = QvBenchBattleObjects;
  QvBattleComposeHooksSet(&hooks);

  const size_t copyBytes = size_t(544) * 224 * 3;
  std::vector<uint8_t> field(size_t(256) * 224 * 3), frame(field.size()), out(copyBytes);
  for (int32_t y = 0; y < 224; y++)
    memcpy(&field[size_t(y) * 768], f.picture + size_t(y % f.height) * size_t(f.width) * 3, 768);
  QvBenchFrameP99(
      state, copyBytes, [&] { memcpy(frame.data(), field.data(), field.size()); },
      [&] {
        QvBattleHostCompose(&run, &fs, frame.data(), 256, 224);
        QvBattleWideFrame(out.data(), frame.data(), 15, 1);
        benchmark::DoNotOptimize(frame[0]);
        benchmark::DoNotOptimize(out[0]);
      });
  state.SetLabel(std::to_string(width) + " columns, 64 objects, both foreground passes");
  QvBattleComposeTestReset();
  QvRenderPlotReset();
  free(ctx);
  free(wram);
}

BENCHMARK(BattleCompose)->Arg(256)->Arg(544)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
