// One gauge scan plus one battle input pass, and one item-list build, beside
// a 128 KB copy of the work-RAM image, in one program. The scan looks at a
// ready seat whose gauge ran out (its ready flags refreshed, the cancel
// check and the turn settle); the input pass holds that seat in Attack's
// target selection and moves the cursor every pass (the ready queue, the
// pending-item merge, the decode, the target refresh and the cursor step);
// the build fills all 256 entries from a full inventory of battle items.
// The counters give the nanoseconds of each beside the copy's and their
// ratios (the goals: the scan and input pass at most 7 copies, the build at
// most 13).
//
//   qv_battle_input_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "battle/atb_gauges.h"
#include "battle/battle_context.h"
#include "battle/battle_input.h"
#include "battle/battle_items.h"
#include "battle/battle_wram.h"
#include "battle/context_none.h"
#include "field/wram.h"
#include "support/battle_rom_fixture.h"

namespace {

constexpr int kPass = 64;  // calls a timing pass

struct Rig {
  std::unique_ptr<QvWram> w{new QvWram{}};
  std::unique_ptr<QvBattleContext> ctx{new QvBattleContext{}};
  Rig() {
    ctx->wram = w.get();
    ctx->wram7f = w->bytes + 0x10000;
    QvBattleNoneValues(ctx.get());
    // Seat 0 the turn list's only entry, its gauge run out and its command
    // record marked ready and queued.
    ctx->turnEntries = 1;
    QvBattleWr8(w.get(), 0xAEC7, 1);
    QvBattleWr8(w.get(), 0xB163, 0);
    QvBattleWr8(w.get(), 0xB03A, 0x81);
    QvBattleWr8(w.get(), 0x93EE, 0x81);
    QvBattleWr8(w.get(), 0x95D6, 0);
    QvBattleWr8(w.get(), 0x95DA, 1);
    QvBattleWr8(w.get(), 0xA6D9, 0);
    QvBattleWr8(w.get(), 0xA6DA, 0xFF);
    QvBattleWr8(w.get(), 0xA6DB, 0xFF);
    QvBattleWr8(w.get(), 0xA6DD, 0);
    QvBattleWr8(w.get(), 0x95D5, 0);
    for (uint32_t k = 0; k < 8; k++) {
      QvBattleWr8(w.get(), 0xAEC9 + k, 0x10 + k);
      QvBattleWr8(w.get(), 0x96F8 + k, 1);
    }
    QvBattleWr8(w.get(), 0x9609, 1);
    QvBattleWr8(w.get(), 0x960D, 7);
    for (uint32_t s = 0; s < 256; s++) {
      QvBattleWr8(w.get(), 0x2400 + s, uint8_t(0xBC + s % 0x44));
      QvBattleWr8(w.get(), 0x2500 + s, 5);
    }
  }
};

void BM_ScanInputPassAndItemListBesideCopy(benchmark::State& state) {
  QvTestRom rom = QvTestRomMake();
  for (int32_t id = 0xBC; id < 0x100; id++) QvTestBattleRomItem(rom, id, 0x81, 7);
  QvTestBattleRomInstall install(rom);
  Rig rig;
  // The copy's target sits 64 bytes in, off the source's offset in its page
  // (a copy between buffers at the same page offset runs many times slower).
  std::vector<uint8_t> dst(kQvWramSize + 64);
  double inputNs = 0, buildNs = 0, copyNs = 0;
  int64_t sum = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kPass; i++) {
      QvBattleAtbScan(rig.ctx.get());
      QvBattleWr8(rig.w.get(), 0x00EF, 0x04);  // Down
      QvBattleInputFrame(rig.ctx.get(), 0, "live");
      sum += QvBattleRd8(rig.w.get(), 0xA62D) + QvBattleRd8(rig.w.get(), 0xB188);
    }
    auto t1 = std::chrono::steady_clock::now();
    for (int i = 0; i < kPass; i++) {
      QvBattleItemListBuild(rig.ctx.get());
      sum += QvBattleRd8(rig.w.get(), kQvBattleItemList + 5 * (i & 0xFF));
    }
    auto t2 = std::chrono::steady_clock::now();
    for (int i = 0; i < kPass; i++) {
      memcpy(dst.data() + 64, rig.w->bytes, kQvWramSize);
      benchmark::ClobberMemory();
      sum += dst[size_t(i) * 997 % kQvWramSize];
    }
    auto t3 = std::chrono::steady_clock::now();
    const double input = std::chrono::duration<double, std::nano>(t1 - t0).count();
    inputNs += input;
    buildNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
    copyNs += std::chrono::duration<double, std::nano>(t3 - t2).count();
    state.SetIterationTime(input * 1e-9);
  }
  benchmark::DoNotOptimize(sum);
  const double calls = double(state.iterations()) * kPass;
  state.counters["scan_input_ns"] = calls > 0 ? inputNs / calls : 0;
  state.counters["itemlist_ns"] = calls > 0 ? buildNs / calls : 0;
  state.counters["copy128k_ns"] = calls > 0 ? copyNs / calls : 0;
  state.counters["scan_input_ratio"] = copyNs > 0 ? inputNs / copyNs : 0;
  state.counters["itemlist_ratio"] = copyNs > 0 ? buildNs / copyNs : 0;
}

BENCHMARK(BM_ScanInputPassAndItemListBesideCopy)->UseManualTime();

}  // namespace
