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
#include "field/field_scene.h"
#include "frame_p99.h"
#include "field/wram.h"
#include "render/render_plot.h"
#include "render/scene.h"
#include "render/scene_compose.h"
#include "support/synthetic_scene.h"

namespace {

// 64 sprites of 16 x 16, priorities 0-3, plotted pixel by pixel as the
// battle's object drawing plots them.
void DrawObjects(void*, uint8_t* frame, const QvWram*, const QvBattleContext*) {
  QvPlotState* p = QvRenderPlotState();
  for (int32_t n = 0; n < 64; n++) {
    const int32_t x0 = (n % 16) * 16, y0 = 8 + (n / 16) * 48;
    p->priority = n & 3;
    p->palette = n & 7;
    for (int32_t y = 0; y < 16; y++)
      for (int32_t x = 0; x < 16; x++)
        if ((x + y) & 1) QvRenderPlot(frame, x0 + x, y0 + y, uint8_t(4 * n), uint8_t(8 * y), uint8_t(8 * x));
    p->priority = p->palette = -1;
  }
}

void BattleCompose(benchmark::State& state) {
  const int32_t width = int32_t(state.range(0));
  QvTestSceneDesc d = QvTestSceneStandard();
  for (int32_t y = 0; y < 7; y++)
    for (int32_t x = 0; x < 16; x++) QvTestSceneCell(d, 0, x, y, uint16_t(1 + (x + y) % 4));
  QvTestScenePtr scene(QvTestSceneMake(d));
  int32_t pw = 0, ph = 0;
  uint8_t* fg = nullptr;
  uint8_t* picture = scene ? QvSceneBakeMain(scene.get(), &pw, &ph, &fg) : nullptr;
  if (!picture || !fg) {
    state.SkipWithError("the scene did not bake");
    free(picture);
    free(fg);
    return;
  }
  QvFieldScene fs{};
  fs.scene = scene.get();
  fs.picture = picture;
  fs.pictureAux = fg;
  fs.pictureWidth = pw;
  fs.pictureHeight = ph;
  fs.boundsRight = pw;
  fs.boundsBottom = ph;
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
  hooks.drawObjects = DrawObjects;
  QvBattleComposeHooksSet(&hooks);

  const size_t copyBytes = size_t(544) * 224 * 3;
  std::vector<uint8_t> field(size_t(256) * 224 * 3), frame(field.size()), out(copyBytes);
  for (int32_t y = 0; y < 224; y++) memcpy(&field[size_t(y) * 768], picture + size_t(y % ph) * size_t(pw) * 3, 768);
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
  free(picture);
  free(fg);
}

BENCHMARK(BattleCompose)->Arg(256)->Arg(544)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
