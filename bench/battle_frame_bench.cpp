// One battle frame of three party seats against three enemy slots, timed
// frame by frame from the same saved state (the work RAM and the context put
// back before each frame, not timed): waiting in the battle proper, and in
// the middle of a party action. Then a whole headless battle of 600 frames
// from its start. Beside each, the 128 KB work-RAM copy timed in the same
// loop, so the figures read as ratios: "p99_copies" (the goal: at most 65)
// and "copies_per_frame" (the goal: at most 110 on average).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "base/note.h"
#include "battle/battle_context.h"
#include "battle/battle_module.h"
#include "battle/battle_wram.h"
#include "field/wram.h"
#include "support/battle_frame_rig.h"

namespace {

void Quiet(void*, const char*) {}

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// A warm copy of the work-RAM image, the reference of every figure.
double CopySeconds(std::vector<uint8_t>& from, std::vector<uint8_t>& to) {
  constexpr int kCopies = 4;
  memcpy(to.data() + 64, from.data(), from.size());
  const Clock::time_point t0 = Clock::now();
  for (int k = 0; k < kCopies; k++) {
    memcpy(to.data() + 64, from.data(), from.size());
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  return Seconds(Clock::now() - t0) / kCopies;
}

// The saved state of one battle frame.
struct Saved {
  QvBattleFrameRig rig{3, 3};
  std::vector<uint8_t> wram;
  std::unique_ptr<QvBattleContext> ctx{new QvBattleContext{}};
  explicit Saved(int midAction) {
    QvNoteSinkSet(Quiet, nullptr);  // the stand-ins' notes
    rig.Init();
    rig.StepTo(rig.AfterSettle() + 8);
    if (midAction) {
      QvBattleContext* c = rig.ctx.get();
      c->actionLive = 1;
      c->actor = 0;
      c->target = c->targets[0] = 4;
      c->targetCount = 1;
      c->actionIsTech = 1;
      c->actionTechId = 7;
      c->actionStart = c->frame - 40;
      c->actionSpan = 0x7FFF;
      c->strikeDone = c->damageShown = 1;
      c->weaponSfxState = 2;
      for (int32_t s = 0; s < 11; s++) c->dmgSlots[s].active = 1;
      rig.Set(0xA013, 1);
    }
    wram.assign(rig.w->bytes, rig.w->bytes + kQvWramSize);
    memcpy(ctx.get(), rig.ctx.get(), sizeof(QvBattleContext));
  }
  ~Saved() { QvNoteSinkSet(nullptr, nullptr); }
  void Restore() {
    memcpy(rig.w->bytes, wram.data(), wram.size());
    memcpy(rig.ctx.get(), ctx.get(), sizeof(QvBattleContext));
  }
};

void FrameFigures(benchmark::State& state, int midAction) {
  Saved s(midAction);
  // The copy's target sits 64 bytes in, off the source's offset in its page
  // (a copy between buffers at the same page offset runs many times slower).
  std::vector<uint8_t> from(kQvWramSize, 0x5A), to(kQvWramSize + 64);
  std::vector<double> times;
  double copying = 0;
  for (auto _ : state) {
    s.Restore();
    const Clock::time_point t0 = Clock::now();
    s.rig.Step();
    benchmark::ClobberMemory();
    const double t = Seconds(Clock::now() - t0);
    times.push_back(t);
    copying += CopySeconds(from, to);
    state.SetIterationTime(t);
  }
  const double copy = copying / double(times.size());
  std::sort(times.begin(), times.end());
  const double p99 = times[size_t(std::ceil(0.99 * double(times.size()))) - 1];
  state.counters["copy_us"] = 1e6 * copy;
  state.counters["p99_us"] = 1e6 * p99;
  state.counters["p99_copies"] = copy > 0 ? p99 / copy : 0;
}

void BM_BattleFrameWaiting(benchmark::State& state) { FrameFigures(state, 0); }
BENCHMARK(BM_BattleFrameWaiting)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_BattleFrameMidAction(benchmark::State& state) { FrameFigures(state, 1); }
BENCHMARK(BM_BattleFrameMidAction)->UseManualTime()->Unit(benchmark::kMicrosecond);

// A headless battle from its start: 600 frames, or fewer when it ends. The
// enemies fall at the first down sweep, so the frames take in the victory,
// its results lines and the exit machine up to the HUD close (the window
// lines that answer it stand in yet).
void BM_BattleWhole600(benchmark::State& state) {
  // The copy's target sits 64 bytes in, off the source's offset in its page
  // (a copy between buffers at the same page offset runs many times slower).
  std::vector<uint8_t> from(kQvWramSize, 0x5A), to(kQvWramSize + 64);
  QvNoteSinkSet(Quiet, nullptr);
  double running = 0, copying = 0;
  int64_t frames = 0, ended = 0;
  for (auto _ : state) {
    QvBattleFrameRig rig{3, 3};
    const Clock::time_point t0 = Clock::now();
    rig.Init();
    rig.ctx->cmbPlaced = 1;
    for (int c = 3; c < 6; c++) QvBattleWr16(rig.w, QvBattleCmbOffset(c) + 0x03, 0);
    rig.ctx->rewardXp = 150;
    rig.ctx->rewardGold = 77;
    int32_t r = 0, n = 0;
    while (n < 600 && !r) {
      r = rig.Step();
      n++;
    }
    const double t = Seconds(Clock::now() - t0);
    running += t;
    frames += n;
    ended += r ? 1 : 0;
    for (int i = 0; i < 8; i++) copying += CopySeconds(from, to) * double(n) / 8.0;
    state.SetIterationTime(t);
  }
  QvNoteSinkSet(nullptr, nullptr);
  state.counters["frames"] = double(frames) / double(state.iterations());
  state.counters["ended"] = double(ended) / double(state.iterations());
  state.counters["copies_per_frame"] = copying > 0 ? running / copying : 0;
}
BENCHMARK(BM_BattleWhole600)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
