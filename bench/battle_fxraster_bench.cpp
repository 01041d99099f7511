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
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "battle_draw/effect_layer.h"
#include "battle_draw/line_raster.h"
#include "copy_ratio.h"
#include "support/line_effect_rig.h"

namespace {

constexpr int32_t kWide = 544;

void BM_LinesAndComposite(benchmark::State& state) {
  QvLineEffectRig r;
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

}  // namespace
