// A script frame beside a copy of the 128 KB work-RAM image, in one program:
// a party script with all sixteen tracks armed and running (tracks 5-7 are
// skipped by the interpreter, as the game's are), each track stepping over
// long runs of ops whose handlers are scanned in the ROM at every op: a
// chaining op, then ops of two and three bytes, each handler with twenty
// bytes of code before its length load. The reference copies the whole
// image once. Each iteration times a pass of each; the counters give the
// nanoseconds of one script frame and of one copy and their ratio, frame
// over copy. The goal is at most 20. The reported time is the frame's.
//
//   qv_asc_run_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "battle/asc_arm.h"
#include "battle/asc_run.h"
#include "battle/battle_wram.h"
#include "support/asc_script_rom.h"
#include "support/battle_rom_fixture.h"

namespace {

constexpr int kFrames = 1 << 10;  // script frames a pass
constexpr int kCopies = 16;       // copies a pass
constexpr size_t kImage = 128 * 1024;
constexpr int32_t kTrackOps = 240;  // bytes of ops a track

// An op whose handler does twenty bytes of work ("LDA $1234" repeated)
// before it loads its length and jumps to the common advance.
void BusyOp(QvTestRom& rom, int32_t op, uint16_t handler, int32_t length, bool chains) {
  std::vector<uint8_t> code;
  for (int i = 0; i < 6; i++) code.insert(code.end(), {0xAD, 0x34, 0x12});
  code.insert(code.end(), {0xEA, 0xEA});
  if (chains) code.insert(code.end(), {0xEE, 0x0F, 0xA0});
  code.insert(code.end(), {0xA9, uint8_t(length), 0x4C, 0xBB, 0x75});
  QvTestAscOpHandler(rom, op, handler);
  QvTestRomPutBlock(rom, 0x010000 + handler, code);
}

QvTestRom ScriptRom() {
  QvTestRom rom = QvTestRomMake();
  QvTestAscOpSet(rom);
  // Op bytes without a case of their own (inert), so the frame is the
  // interpreter's scan and dispatch.
  BusyOp(rom, 0x56, 0xA000, 1, true);
  BusyOp(rom, 0x57, 0xA100, 2, false);
  BusyOp(rom, 0x58, 0xA200, 3, false);
  std::vector<uint16_t> starts;
  for (int32_t t = 0; t < 16; t++) {
    const uint16_t at = uint16_t(0x2000 + 0x100 * t);
    starts.push_back(at);
    std::vector<uint8_t> ops;
    while (int32_t(ops.size()) < kTrackOps) ops.insert(ops.end(), {0x56, 0x57, 0, 0x58, 0, 0});
    ops.push_back(kQvTestOpEnd);
    QvTestRomPutBlock(rom, kQvTestAscPartyBank | at, ops);
  }
  QvTestAscScript(rom, kQvTestAscPartyTechs, 5, kQvTestAscPartyBank, 0x1000, 0xFFFF, 0, starts);
  return rom;
}

void BM_ScriptFrameBesideImageCopy(benchmark::State& state) {
  const QvTestRom rom = ScriptRom();
  QvTestBattleRomInstall image(rom);
  QvTestAscRig rig;
  QvBattleContext* ctx = rig.ctx.get();
  rig.Set(0xAE9A, 0xF0);  // a target list: tracks 4-7 have roles
  QvAscArm(ctx, 5, 1, 1);
  QvAscRun(ctx, 0);  // the stand-ins behind the frame say their note before the timing
  // The copy's target sits 64 bytes in, off the source's offset in its page
  // (a copy between buffers at the same page offset runs many times slower).
  std::vector<uint8_t> src(kImage), dst(kImage + 64);
  for (size_t i = 0; i < kImage; i++) src[i] = uint8_t(i * 31 + 7);
  double frameNs = 0, copyNs = 0;
  int32_t rel = 1;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kFrames; i++) {
      // Two frames step over three ops; rewind before the tracks end.
      if (ctx->ascTrackIp[0] >= (kQvTestAscPartyBank | 0x2000) + kTrackOps - 8) {
        for (int32_t t = 0; t < 16; t++) ctx->ascTrackIp[t] = kQvTestAscPartyBank | (0x2000 + 0x100 * t);
      }
      QvAscRun(ctx, rel++);
      ctx->frame++;
    }
    auto t1 = std::chrono::steady_clock::now();
    for (int i = 0; i < kCopies; i++) {
      src[size_t(i) & (kImage - 1)] ^= 1;
      memcpy(dst.data() + 64, src.data(), kImage);
      benchmark::ClobberMemory();
    }
    auto t2 = std::chrono::steady_clock::now();
    const double run = std::chrono::duration<double, std::nano>(t1 - t0).count();
    frameNs += run;
    copyNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
    state.SetIterationTime(run * 1e-9);
  }
  if (!ctx->ascArmed) state.SkipWithError("the script ended during the timing");
  benchmark::DoNotOptimize(dst.data());
  const double frames = double(state.iterations()) * kFrames, copies = double(state.iterations()) * kCopies;
  const double perFrame = frames > 0 ? frameNs / frames : 0, perCopy = copies > 0 ? copyNs / copies : 0;
  state.counters["frame_ns"] = perFrame;
  state.counters["copy128k_ns"] = perCopy;
  state.counters["ratio"] = perCopy > 0 ? perFrame / perCopy : 0;
  state.SetItemsProcessed(int64_t(frames));
}

BENCHMARK(BM_ScriptFrameBesideImageCopy)->UseManualTime();

}  // namespace
