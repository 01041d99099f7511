// S-DSP samples per second, as a real-time factor against the chip's 32,000
// samples a second: eight looping voices with echo and FIR through the
// reference and through the sound machine's copy, beside the same number of
// samples of an idle chip (no voice keyed, echo writes off). The echo case's
// voices sustain at rate 16 and so fade out within two seconds of sound: most
// of its run times voices that go on decoding but are silent. The held case's
// voices sustain at rate 0 and sound all through.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "audio/snd_dsp.h"
#include "audio/snes_dsp.h"
#include "support/dsp_fixture.h"

namespace {

constexpr int kFrame = 534;

enum Voices { kIdle, kFading, kHeld };

void Prepare(QvTestDspRig& rig, Voices voices) {
  rig.Write(QvTestDspUnmute(voices != kIdle ? 0x00 : 0x20));
  if (voices == kIdle) return;
  std::mt19937 rng(99);
  for (int s = 0; s < 8; s++) {
    uint16_t start = uint16_t(0x2000 + s * 0x400);
    for (int b = 0; b < 16; b++) {
      int8_t nibbles[16];
      for (int8_t& n : nibbles) n = int8_t(int(rng() % 16) - 8);
      QvTestBrrBlock(rig.Ram(), uint16_t(start + 9 * b), QvTestBrrHeader(9, b == 0 ? 0 : 1 + b % 3, true, b == 15),
                     nibbles);
    }
    QvTestDspDirEntry(rig.Ram(), 0x01, uint8_t(s), start, uint16_t(start + 9));
  }
  rig.SyncRam();
  rig.Write({{0x5D, 0x01}, {0x6D, 0x80}, {0x7D, 0x04}, {0x2C, 0x30}, {0x3C, 0xD0}, {0x0D, 0x40}, {0x4D, 0xFF}});
  const int8_t fir[8] = {0x7F, 0, 0, 0, 0, 0, 0, 0};
  for (int k = 0; k < 8; k++) rig.Write(uint8_t(k * 16 + 0x0F), uint8_t(fir[k]));
  for (int v = 0; v < 8; v++) {
    uint8_t x = uint8_t(v * 16);
    uint16_t pitch = uint16_t(0x0800 + v * 0x230);
    rig.Write({{x, 40}, {uint8_t(x + 1), 40}, {uint8_t(x + 2), uint8_t(pitch)}, {uint8_t(x + 3), uint8_t(pitch >> 8)},
               {uint8_t(x + 4), uint8_t(v)}, {uint8_t(x + 5), 0x8F},
               {uint8_t(x + 6), uint8_t(voices == kHeld ? 0xE0 : 0xF0)}});
  }
  rig.Write(0x4C, 0xFF);
}

bool Silent(const int16_t* frames, int n) {
  for (int i = 0; i < 2 * n; i++) {
    if (frames[i] != 0) return false;
  }
  return true;
}

void Report(benchmark::State& state) {
  double samples = double(state.iterations()) * kFrame;
  state.counters["realtime_x"] = benchmark::Counter(samples / 32000.0, benchmark::Counter::kIsRate);
}

void BM_SnesDsp(benchmark::State& state, Voices voices) {
  const bool busy = voices != kIdle;
  QvTestDspRig rig;
  Prepare(rig, voices);
  for (auto _ : state) {
    for (int i = 0; i < kFrame; i++) QvSnesDspStep(rig.ref);
    benchmark::DoNotOptimize(rig.ref->ring[0][0]);
  }
  if (busy && Silent(&rig.ref->ring[0][0], 1024)) state.SkipWithError("the voices are not heard");
  Report(state);
}

void BM_SndDsp(benchmark::State& state, Voices voices) {
  const bool busy = voices != kIdle;
  QvTestDspRig rig;
  Prepare(rig, voices);
  std::vector<int16_t> out(2 * kFrame);
  for (auto _ : state) {
    QvSndDspRender(&rig.copy, out.data(), kFrame);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  if (busy && Silent(out.data(), kFrame)) state.SkipWithError("the voices are not heard");
  Report(state);
}

}  // namespace

BENCHMARK_CAPTURE(BM_SnesDsp, eight_voices_echo, kFading);
BENCHMARK_CAPTURE(BM_SnesDsp, eight_voices_held, kHeld);
BENCHMARK_CAPTURE(BM_SnesDsp, idle_chip, kIdle);
BENCHMARK_CAPTURE(BM_SndDsp, eight_voices_echo, kFading);
BENCHMARK_CAPTURE(BM_SndDsp, eight_voices_held, kHeld);
BENCHMARK_CAPTURE(BM_SndDsp, idle_chip, kIdle);
