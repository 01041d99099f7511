// The action runner in the middle of a party tech: eleven damage numbers
// rising from the ROM's table, the bounce running, the script's palette
// flash scan, the effect id read from the tech's record. Beside it a copy of
// the 128 KB work-RAM image, so the figure reads as a ratio (the goal: a
// runner step costs at most 7 such copies); the third figure times both in
// the same loop and reports that ratio as a counter.
#include <benchmark/benchmark.h>

#include "base/note.h"
#include "battle/action_runner.h"
#include "battle/battle_wram.h"
#include "battle/context_none.h"
#include "data/table_registry.h"
#include "field/wram.h"
#include "support/action_rom.h"
#include "support/battle_frame_rig.h"
#include "support/battle_rom_fixture.h"
#include "wram_copy_ratio.h"

namespace {

void Quiet(void*, const char*) {}

QvTestRom ActionRom() {
  QvTestRom rom = QvTestRomMake();
  QvTestActionRomRecord(rom, kQvTestActionTech, 7, 4, 50);
  // A rise without its end mark: every step of the bounce reads on.
  for (int32_t k = 0; k < 57; k++) {
    QvTestRomPut8(rom, kQvTestRiseTable + k, 0xFF);
    QvTestRomPut8(rom, kQvTestRiseTable2 + k, 0x01);
  }
  return rom;
}

// A party tech at rel 40: past the lead, its script armed, a long way
// from its end.
struct Action {
  QvTestBattleRomInstall rom{ActionRom()};
  QvBattleFrameRig rig{3, 3};
  QvBattleContext* c;
  int32_t lifetime = QV_FX_LIFETIME;
  Action() {
    QvNoteSinkSet(Quiet, nullptr);  // the stand-ins' notes
    c = rig.ctx.get();
    QvBattleNoneValues(c);
    QV_FX_LIFETIME = 1 << 30;
    c->actionLive = 1;
    c->actor = 0;
    c->target = c->targets[0] = 4;
    c->actionIsTech = 1;
    c->actionTechId = 7;
    c->actionStart = 1000;
    c->actionSpan = 0x7FFF;
    c->strikeDone = c->damageShown = 1;
    c->weaponSfxState = 2;
    c->scriptArmed = c->ascArmed = 1;
    for (int32_t s = 0; s < 11; s++) c->dmgSlots[s].active = 1;
    rig.Set(0xA013, 1);
    rig.Set(0x993C + 7, 8);
    for (uint32_t i = 0; i < 11; i += 2) rig.Set(0xA0DC + i, 1);
  }
  ~Action() {
    QV_FX_LIFETIME = lifetime;
    QvNoteSinkSet(nullptr, nullptr);
  }
  void Step() {
    c->frame = c->actionStart + 40;
    rig.Set(0xAC5A, 1);
    rig.Set(0xA3D2, 20);
    QvBattleActionRun(c);
  }
};

void BM_ActionRunMidTech(benchmark::State& state) {
  Action a;
  for (auto _ : state) {
    a.Step();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ActionRunMidTech)->Unit(benchmark::kNanosecond);

void BM_WramCopy128K(benchmark::State& state) { QvBenchWramCopy128K(state); }
BENCHMARK(BM_WramCopy128K)->Unit(benchmark::kNanosecond);

void BM_ActionRunPerCopy(benchmark::State& state) {
  Action a;
  QvBenchPerWramCopy(state, "copies_per_run", [&] { a.Step(); });
}
BENCHMARK(BM_ActionRunPerCopy)->Unit(benchmark::kMicrosecond);

}  // namespace
