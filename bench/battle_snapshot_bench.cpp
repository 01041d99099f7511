// The render snapshot's cost a frame: a take (with its overlay) and the
// next vertical blank's commit. Beside it, two plain copies of the pair (the
// context and the 128 KB work-RAM image), the same bytes moved another way,
// so the figure reads as a ratio (the goal: a take and a commit cost at most
// 4 times those two copies); the third figure times both in the same loop
// and reports that ratio as a counter.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>

#include "base/note.h"
#include "battle/battle_context.h"
#include "battle/render_snapshot.h"
#include "field/wram.h"
#include "support/battle_frame_rig.h"

namespace {

void Quiet(void*, const char*) {}

// The owner at a frame of the battle proper, its frame latch and a pinned
// combatant in place, as after the action runner.
struct Snap {
  QvBattleFrameRig rig{3, 3};
  QvBattleContext* ctx = rig.ctx.get();
  Snap() {
    QvNoteSinkSet(Quiet, nullptr);
    for (uint32_t i = 0; i < kQvWramSize; i++) rig.w->bytes[i] = uint8_t(i * 13);
    QvBattleSnapOwnerSet(ctx);
    ctx->frame = 500;
  }
  ~Snap() { QvNoteSinkSet(nullptr, nullptr); }
  void Frame() {
    ctx->frame++;
    QvBattleSnapLatchEarly(ctx);
    QvBattleSnapCommit(ctx);
    QvBattleSnapLatch(ctx);
    QvBattleSnapPinPos(ctx, 4);
    QvBattleSnapTake(ctx);
    QvBattleSnapOverlay(ctx);
    benchmark::ClobberMemory();
  }
};

// Two pairs the reference copies between, as plain record copies.
struct RefPair {
  QvBattleContext ctx;
  QvWram wram;
};
struct PairCopy {
  std::unique_ptr<RefPair> from{new RefPair{}}, to{new RefPair{}};
  PairCopy() { memset(from->wram.bytes, 0x5A, sizeof from->wram.bytes); }
  void Twice() {
    for (int i = 0; i < 2; i++) {
      *to = *from;
      benchmark::ClobberMemory();
    }
  }
};

void BM_SnapTakeAndCommit(benchmark::State& state) {
  Snap s;
  for (auto _ : state) s.Frame();
}
BENCHMARK(BM_SnapTakeAndCommit)->Unit(benchmark::kMicrosecond);

void BM_PairCopyTwice(benchmark::State& state) {
  PairCopy p;
  for (auto _ : state) p.Twice();
}
BENCHMARK(BM_PairCopyTwice)->Unit(benchmark::kMicrosecond);

void BM_SnapPerPairCopies(benchmark::State& state) {
  Snap s;
  PairCopy p;
  using Clock = std::chrono::steady_clock;
  Clock::duration snap{}, copy{};
  for (auto _ : state) {
    const Clock::time_point t0 = Clock::now();
    for (int i = 0; i < 32; i++) s.Frame();
    const Clock::time_point t1 = Clock::now();
    for (int i = 0; i < 32; i++) p.Twice();
    const Clock::time_point t2 = Clock::now();
    snap += t1 - t0;
    copy += t2 - t1;
  }
  state.counters["per_two_pair_copies"] = copy.count() ? double(snap.count()) / double(copy.count()) : 0.0;
}
BENCHMARK(BM_SnapPerPairCopies)->Unit(benchmark::kMicrosecond);

}  // namespace
