// The battle's line effects on every line of a frame, as a heavy effect
// draws them: the frame pass at 256 columns, the wide pass over a canvas of
// 544, then the layer composite and the sprites' colour maths over the
// frame. BG3 covers the screen with tiles of all three colours under mode 1,
// a band of its tile rows in front of everything; the field shows BG1 below
// a strip of sky (the backdrop); the colour window is on and the sub screen
// holds only the sprites, so every pixel takes the window tests, the BG3
// fetch and the maths.
//
// Timed beside copies of the 544-column frame (544 x 224 x 3 bytes): the
// counter "copies" is the work's time in those copies.
//
// The whole battle frame at 544 columns under the same effect: the battle
// composed over a baked location (the line offset, a mosaic band, BG2's
// picture beside a windowed BG1, the BG1 ids, the line effects on the frame
// and the wide canvas, the flash, 64 objects of 16 x 16, both foreground
// passes, the layer composite and the objects' maths) and the presented wide
// frame. Each frame is timed on the thread's own clock beside copies of the
// 544-column frame: "p99_copies" is the 99th percentile in those copies,
// "mean_copies" the mean.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "battle_draw/battle_compose.h"
#include "battle_draw/effect_layer.h"
#include "battle_draw/line_raster.h"
#include "copy_ratio.h"
#include "battle_bench_scene.h"
#include "field/field_scene.h"
#include "frame_p99.h"
#include "render/render_plot.h"
#include "render/scene.h"
#include "render/scene_compose.h"
#include "support/line_effect_rig.h"
#include "support/synthetic_scene.h"

namespace {

constexpr int32_t kWide = 544;

// The heavy effect's line channels and BG3 in the rig's work RAM.
void HeavyEffect(QvLineEffectRig& r) {
  r.Channel(0, {{0x70, 0xB000}, {0x70, 0xB000}});
  r.Bytes(0xB000, {0, 0, 0x7C, 0});
  r.Channel(4, {{0x70, 0xB010}, {0x70, 0xB010}});
  r.Bytes(0xB010, {0x09, 0});
  r.Channel(5, {{0x70, 0xB020}, {0x70, 0xB020}});
  r.Bytes(0xB020, {40, 200, 100, 150});
  r.ctx->shownWin[2] = 0x20;  // the colour window: window 1
  r.Frame(0x17, 0x10, 0, 0, 0x12, 0x44, 0xE4);
  for (int32_t t = 0; t < 4; t++) r.Bg3SolidTile(t, t);
  for (int32_t row = 0; row < 32; row++)
    for (int32_t col = 0; col < 32; col++)
      r.Bg3Cell(col, row, uint16_t((1 + (row + col) % 3) | (row >= 8 && row < 20 ? 0x2000 : 0) | ((row & 1) ? 0x4000 : 0)));
  for (int32_t i = 0; i < 32; i++) r.Colour(i, uint16_t(0x0421 * (i & 31)));
}

void BM_LinesAndComposite(benchmark::State& state) {
  QvLineEffectRig r;
  HeavyEffect(r);
  for (size_t i = 0; i < r.ids.size(); i++) r.ids[i] = i < 48 * 256 ? 0 : 1;
  for (size_t i = 0; i < r.frame.size(); i++) r.frame[i] = uint8_t(i * 13);
  std::vector<uint8_t> canvas(size_t(kWide) * 224 * 3, 0x40), canvasIds(size_t(kWide) * 224, 1);
  for (size_t i = 0; i < size_t(kWide) * 48; i++) canvasIds[i] = 0;
  std::vector<uint8_t> lines(r.frame.size()), mask(256 * 224, 0xFF), objects(256 * 224, 0xFF);
  for (size_t i = 0; i < mask.size(); i += 3) mask[i] = uint8_t(i & 7), objects[i] = uint8_t(i & 3);
  QvBfxMaskSet(objects.data());
  QvBfxLinesRaster(r.frame.data(), 256, 224, r.ids.data(), r.w.get(), r.ctx.get());
  if (!QvBfxPlanesGet()->lines[0].valid || !QvBfxPlanesGet()->lines[223].valid) {
    state.SkipWithError("the frame has no effect lines");
    return;
  }
  QvBenchPerCopyOf(state, "copies", size_t(kWide) * 224 * 3, [&] {
    QvBfxLinesRaster(r.frame.data(), 256, 224, r.ids.data(), r.w.get(), r.ctx.get());
    lines = r.frame;
    QvBfxLinesRasterAlt(canvas.data(), kWide, 224, canvasIds.data(), r.w.get(), r.ctx.get(), (kWide - 256) / 2);
    QvBfxLayerComposite(r.frame.data(), 256, 224, lines.data(), r.ids.data(), mask.data());
    benchmark::DoNotOptimize(QvBfxObjectsDraw(r.frame.data(), 256, 224, mask.data(), r.ctx.get()));
  });
  QvBfxMaskSet(nullptr);
}
BENCHMARK(BM_LinesAndComposite)->Unit(benchmark::kMillisecond);

void BM_WholeBattleFrame(benchmark::State& state) {
  constexpr int32_t kLines = 224;
  QvLineEffectRig r;
  HeavyEffect(r);
  // Mosaic blocks of 4 on BG1 over lines 96-127.
  r.Table(0xC975, {{0x60, 0xB030}, {0x20, 0xB032}, {0x70, 0xB030}});
  r.Bytes(0xB030, {0, 0x00, 0, 0x31});
  r.ctx->shownWin[0] = 0x02;  // BG1 windowed: BG2's picture is taken beside it
  r.ctx->whiteFlashLevel = 3;

  QvTestSceneDesc d = QvTestSceneStandard();
  for (int32_t y = 3; y < 14; y++)
    for (int32_t x = 0; x < 16; x++) QvTestSceneCell(d, 0, x, y, uint16_t(1 + (x + y) % 4));
  for (int32_t y = 0; y < 14; y++)
    for (int32_t x = 0; x < 16; x += 2) QvTestSceneCell(d, 1, x, y, 2);
  QvBenchBattleField f;
  if (!QvBenchBattleFieldBake(&f, d)) {
    state.SkipWithError("the scene did not bake");
    return;
  }
  QvFieldScene& fs = f.fs;
  static int16_t scroll[kLines][4];
  for (int32_t y = 0; y < kLines; y++) scroll[y][0] = int16_t((y / 8) % 3 - 1);
  QvBattleComposeRun run{};
  run.battleActive = 1;
  run.frameWidth = kWide;
  run.lineOffset = 13;
  run.lineScroll = scroll;
  run.ctx = r.ctx.get();
  run.brightness = 15;
  QvBattleComposeHooks hooks{};
  hooks.drawObjects = QvBenchBattleObjects;
  QvBattleComposeHooksSet(&hooks);

  const size_t copyBytes = size_t(kWide) * kLines * 3;
  std::vector<uint8_t> field(size_t(256) * kLines * 3), frame(field.size()), out(copyBytes);
  for (int32_t y = 0; y < kLines; y++)
    memcpy(&field[size_t(y) * 768], f.picture + size_t(y % f.height) * size_t(f.width) * 3, 768);
  memcpy(frame.data(), field.data(), field.size());
  QvBattleHostCompose(&run, &fs, frame.data(), 256, kLines);
  const QvBattleComposed* c = QvBattleComposedGet();
  if (!c || !c->effectLinesRan || c->mosaicLines != 32 || !QvBfxFrameBuffer(2) || c->canvasWidth != kWide) {
    state.SkipWithError("the frame runs no effect lines, mosaic, layer picture or wide canvas");
    QvBattleComposeTestReset();
    return;
  }
  QvBenchFrameP99(
      state, copyBytes, [&] { memcpy(frame.data(), field.data(), field.size()); },
      [&] {
        QvBattleHostCompose(&run, &fs, frame.data(), 256, kLines);
        QvBattleWideFrame(out.data(), frame.data(), 15, 1);
        benchmark::DoNotOptimize(frame[0]);
        benchmark::DoNotOptimize(out[0]);
      });
  QvBattleComposeTestReset();
  QvRenderPlotReset();
}
BENCHMARK(BM_WholeBattleFrame)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
