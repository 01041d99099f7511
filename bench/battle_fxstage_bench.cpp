// The heaviest steps of the effect staging beside a copy of the 128 KB
// work-RAM image, in one program: the graphics step over a layer map of 24
// full chunks (every cell present, 6,144 tile words decoded) with both
// palettes, the tilemap step (the map area filled and its first kilobyte
// copied) and one graphics part (64 tiles built, flipped and mirrored, and
// copied into the tile image); and the background swap's start (five
// blocks of a set unpacked from their packets, 18 KB). Each counter is the
// step's time over one copy's; the goal is at most 650 for the heaviest.
//
//   qv_battle_fxstage_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <vector>

#include "battle/battle_wram.h"
#include "battle/bg_swap_queue.h"
#include "battle/context_none.h"
#include "battle/effect_staging.h"
#include "support/battle_frame_rig.h"
#include "support/battle_rom_fixture.h"
#include "support/effect_stage_rom.h"
#include "wram_copy_ratio.h"

namespace {

constexpr int32_t kFx = 0x40;

QvTestRom StageRom() {
  QvTestRom rom = QvTestRomMake();
  QvTestFxHeader(rom, kFx, 1, 2, 3, 4);
  const uint8_t layout[6] = {0, 0x10, 0, 0, 0x21, 16};  // chunk count 0: all 24 chunks
  QvTestFxLayout(rom, kFx, layout);
  const uint8_t pal[6] = {1, 2, 3, 4, 5, 6};
  QvTestFxPalette(rom, 3, pal);
  QvTestFxPalette(rom, 4, pal);
  QvTestFxColumnsPlain(rom);
  QvTestFxBitReverse(rom);
  for (int32_t i = 0; i < 8; i++) QvTestFxPlaneMaskA(rom, i, uint8_t(1 << i));
  for (int32_t n = 0; n < 256; n++) QvTestFxPlaneMaskB(rom, n, uint8_t(n * 37));
  std::vector<uint8_t> bitmap(32, 0xFF), tiles(256);
  for (int32_t i = 0; i < 256; i++) tiles[size_t(i)] = uint8_t(i * 13 + 5);
  for (int32_t r = 0; r < 24; r++) QvTestFxMapRecord(rom, r, uint16_t(0x2000 + 0x180 * r), 1, bitmap, tiles);
  const uint8_t tile[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  for (int32_t n = 0; n < 64; n++) QvTestFxTile(rom, 0x100 + n, tile);
  for (int32_t i = 0; i < 64; i++) QvTestFxTileWord(rom, 0x20, i, uint16_t(0x100 + i) | uint16_t((i & 3) << 14));
  QvTestFxPartDest(rom, 0, 0x5000);
  return rom;
}

struct Stage {
  QvTestBattleRomInstall rom{StageRom()};
  QvBattleFrameRig rig{3, 3};
  QvBattleContext* c = rig.ctx.get();
  Stage() {
    QvBattleNoneValues(c);
    QvBfxLoadHeader(c, kFx);
  }
  // The header step's layout back, so every pass decodes all 24 chunks.
  void Relayout() {
    QvBattleWr8(rig.w, 0xC9FC, 0);
    QvBattleWr8(rig.w, 0xC9FD, 0x10);
    QvBattleWr16(rig.w, 0xC9FE, 0);
  }
};

void BM_GraphicsStepBesideImageCopy(benchmark::State& state) {
  Stage s;
  QvBenchPerWramCopy(state, "graphics_per_copy", [&] {
    s.Relayout();
    QvBfxLoadGraphics(s.c);
  });
}
BENCHMARK(BM_GraphicsStepBesideImageCopy);

void BM_TilemapStepBesideImageCopy(benchmark::State& state) {
  Stage s;
  QvBenchPerWramCopy(state, "tilemap_per_copy", [&] { QvBfxLoadTilemap(s.c); });
}
BENCHMARK(BM_TilemapStepBesideImageCopy);

void BM_PartStepBesideImageCopy(benchmark::State& state) {
  Stage s;
  QvBattleWr8(s.rig.w, 0xC9FD, 0x20);  // map number 0x20: part 0 is graphics part 0x20
  QvBenchPerWramCopy(state, "part_per_copy", [&] { QvBfxLoadPart(s.c, 0); });
}
BENCHMARK(BM_PartStepBesideImageCopy);

void BM_SwapStartBesideImageCopy(benchmark::State& state) {
  QvTestRom rom = QvTestRomMake();
  QvTestBgSetFull(rom, 0);
  QvTestBattleRomInstall image(rom);
  QvBattleFrameRig rig{3, 3};
  QvBattleContext* c = rig.ctx.get();
  QvBattleNoneValues(c);
  QvBfxStateReset();
  QvBenchPerWramCopy(state, "swapstart_per_copy", [&] {
    QvBfxStateReset();
    QvBattleWr8(rig.w, 0xCE11, 0);
    QvBattleWr8(rig.w, 0xCD43, 0);
    QvBattleWr8(rig.w, 0xCD44, 1);
    QvBfxBgSwapQueue(c);
  });
  QvBfxStateReset();
}
BENCHMARK(BM_SwapStartBesideImageCopy);

void BM_WramCopy128K(benchmark::State& state) { QvBenchWramCopy128K(state); }
BENCHMARK(BM_WramCopy128K);

}  // namespace
