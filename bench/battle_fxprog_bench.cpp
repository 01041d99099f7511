// The effect programs' tick with both slots stepping every frame, each
// through a busy frame of ops before its wait: a sprite insert of sixteen
// templates, the palette swap, a line ramp, a wave set-up, a window bar and
// the sixteen-bit line lowering of 212 entries. Beside it, in the same loop, a
// copy of the 128 KB work-RAM image; the counter is the tick's time over the
// copy's (the goal: at most 13).
//
//   qv_battle_fxprog_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include "battle/battle_wram.h"
#include "battle/effect_programs.h"
#include "support/battle_rom_fixture.h"
#include "support/effect_program_rom.h"
#include "wram_copy_ratio.h"

namespace {

QvTestRom ProgramRom() {
  QvTestRom rom = QvTestRomMake();
  for (int32_t k = 0; k < 256; k++) QvTestRomPut8(rom, 0x0EF48E + k, uint8_t(k));  // a made-up magnitude ramp
  // Each frame: 80 09, E1, EC, 8F, E8, 80 16, then the wait, and back.
  for (int32_t id : {1, 2}) {
    const uint16_t at = uint16_t(0x2000 + 0x100 * id);
    const uint8_t lo = uint8_t((at + 1) & 0xFF), hi = uint8_t((at + 1) >> 8);
    QvTestBfxProgram(rom, id, at, 0x01,
                     {0x80, 0x09, 0xE1, 0xEC, 0x00, 0x8F, 0x00, 0x40, 0x81, 0xE8, 0x01, 0x80, 0x16, 0x7F, 0xCA, lo, hi});
  }
  return rom;
}

void BM_FxProgTickPerCopy(benchmark::State& state) {
  const QvTestRom rom = ProgramRom();
  QvTestBattleRomInstall image(rom);
  QvTestBfxRig r(1, 2);
  QvBfxProgArm(r.ctx.get(), 7);
  r.Tick();  // the stand-ins behind the ops say their note before the timing
  QvBenchPerWramCopy(state, "copies_per_tick", [&] {
    QvBfxProgTick(r.ctx.get());
    r.ctx->frame++;
  });
  state.counters["running"] = double(r.Get(kQvBfxSlotA) + r.Get(kQvBfxSlotA + 16));
}
BENCHMARK(BM_FxProgTickPerCopy)->Unit(benchmark::kMicrosecond);

}  // namespace
