// The battle's two windows as a battle frame draws them: the HUD panel over
// its whole band (a frame layer of border tiles, a text layer of font tiles
// in every cell, colour maths on every line) and the open message strip.
//
// The counter "per_frame_copy" is the two calls' time over a copy of one
// 256-column frame (target: at most 40).
#include <benchmark/benchmark.h>

#include <cstdint>

#include "battle/battle_context.h"
#include "battle_draw/battle_compose.h"
#include "battle_draw/hud_panel.h"
#include "data/rom_image.h"
#include "frame_copy_ratio.h"
#include "render/render_plot.h"
#include "support/battle_rom_fixture.h"
#include "support/hud_panel_rig.h"

namespace {

void BattleHud(benchmark::State& state) {
  QvRenderPlotReset();
  QvBattleHudPanelTestReset();
  QvBattleComposedGet();
  QvTestHudRig rig;
  for (int32_t i = 0; i < 256; i++) rig.Colour(i, uint16_t(i * 0x0123));
  for (int32_t b = 0; b < 20; b++)
    for (int32_t y = 0; y < 8; y++)
      for (int32_t x = 0; x < 8; x++) QvTestTile4Set(rig.BorderTile(b), x, y, uint8_t((x + y + b) & 15));
  for (int32_t t = 0; t < 256; t++)
    for (int32_t y = 0; y < 8; y++)
      for (int32_t x = 0; x < 8; x++) QvTestTile2Set(rig.FontTile(t), x, y, uint8_t((x ^ y ^ t) & 3));
  QvBattleHudFontSet(rig.font.data());
  QvBattleHudSnap snap{};
  for (int32_t i = 0; i < 32 * 9; i++) snap.words[i] = uint16_t(0x2900 | (i & 0xFF));
  for (int32_t i = 32 * 9; i < 480; i++) snap.words[i] = uint16_t(0x00F0 + (i & 15));
  rig.WindowTable({{8, 0}, {48, 0xBE9B}});
  // Every band line through the maths: a repeating entry of 127 lines.
  for (uint32_t k = 0; k < 4 * 128; k += 4) {
    rig.Put8(0x3000 + k + 1, 0x41);
    rig.Put8(0x3000 + k + 2, uint8_t(0xE0 | (k & 31)));
  }
  rig.MathTable({{0xFF, 0x3000}});
  // The strip: a box open, its own maths.
  rig.Put8(0xCCEC, 16);
  for (uint32_t k = 0; k < 24; k++) {
    rig.Put8(0xC0F1 + 4 * k, 0x25);
    rig.Put8(0xC0F2 + 4 * k, uint8_t(0x20 | k));
  }
  for (uint32_t k = 0; k < 1024; k++) rig.Put8(0xB400 + k, uint8_t(k * 7));
  QvTestBattleRomInstall install(rig.rom);
  int32_t len = 0;
  const uint8_t* rom = QvRomImageGet(&len);
  QvBenchPerFrameCopy(state, "per_frame_copy", [&] {
    QvBattleDrawHudPanel(rig.frame.data(), rig.wram.get(), &snap);
    QvBattleDrawMsgBox(rig.frame.data(), rig.ctx.get(), nullptr, rom);
  });
  QvBattleHudPanelTestReset();
  QvRenderPlotReset();
}

}  // namespace

BENCHMARK(BattleHud)->Unit(benchmark::kMicrosecond);
