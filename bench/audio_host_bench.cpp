// One video frame of sound through the audio host, as a real-time factor
// (frames a second / 60), on each side: the reference sound processor running
// a small program that keeps a noise voice sounding, and the sound machine in
// its boot code with the same voice keyed on in its S-DSP. Beside each, the
// same cycles run directly on the side without the host (the reference in
// slices of 16,000 cycles with its ring read after each, the machine into a
// sink that only counts), so the host's share reads as the ratio.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "audio/audio_host.h"
#include "audio/snes_apu.h"
#include "audio/snes_dsp.h"
#include "audio/snes_spc.h"
#include "audio/sndt.h"
#include "audio/sound_machine.h"
#include "support/host_sound_data.h"

namespace {

constexpr uint16_t kProgramAt = 0x0400;
constexpr int32_t kSlice = 16000;
// The APU cycles of two console frames, alternating as the host asks them.
constexpr int64_t kFrameCycles[2] = {17088, 17087};

void Report(benchmark::State& state) {
  state.counters["realtime_x"] = benchmark::Counter(double(state.iterations()) / 60.0, benchmark::Counter::kIsRate);
}

void BusyReference(QvSnesApu* apu) {
  apu->processor->resetPending = 0;
  apu->processor->pc = kProgramAt;
  QvTestBusyDspProgram(apu->ram, kProgramAt);
}

void BusyMachine(QvSoundMachine* m) {
  QvSoundMachineRun(m, 64);  // past the reset, into the boot code's wait
  m->accessCycle = m->cycles;
  for (const QvTestDspWrite& w : QvTestBusyDspWrites()) QvSoundMachineOpDspWrite(m, w.reg, w.value);
}

QvAudioHost* MakeHost(const char* side, const QvTestSoundAssets& assets) {
  setenv("QV_AUDIO_SPC", side, 1);
  QvAudioHostTestReset();
  return QvAudioCreateInstant(nullptr, 0, &assets.container);
}

void BM_HostFrameReference(benchmark::State& state) {
  QvTestSoundAssets assets({});
  QvAudioHost* h = MakeHost("ref", assets);
  BusyReference(h->reference);
  for (auto _ : state) {
    QvAudioRunFrame(h);
    h->fifoFill = 0;  // the audio service takes the frame
  }
  Report(state);
  QvAudioFree(h);
}

void BM_DirectReference(benchmark::State& state) {
  QvSnesApu* apu = QvSnesApuCreate(nullptr);
  QvSnesApuReset(apu);
  BusyReference(apu);
  static int16_t frames[1024][2];
  uint16_t taken = apu->dsp->ringPosition;
  int parity = 0;
  for (auto _ : state) {
    int64_t left = kFrameCycles[parity];
    parity ^= 1;
    while (left > 0) {
      left -= QvSnesApuRun(apu, int32_t(left < kSlice ? left : kSlice));
      const uint16_t now = apu->dsp->ringPosition;
      for (uint16_t k = taken; k != now; k++) {
        frames[k & 1023][0] = apu->dsp->ring[k & 1023][0];
        frames[k & 1023][1] = apu->dsp->ring[k & 1023][1];
      }
      taken = now;
    }
    benchmark::DoNotOptimize(frames);
  }
  Report(state);
  QvSnesApuFree(apu);
}

void BM_HostFrameMachine(benchmark::State& state) {
  QvTestSoundAssets assets({});
  QvAudioHost* h = MakeHost("machine", assets);
  if (!h || !h->machine) {
    state.SkipWithError("no sound machine");
    QvAudioFree(h);
    return;
  }
  BusyMachine(h->machine);
  for (auto _ : state) {
    QvAudioRunFrame(h);
    h->fifoFill = 0;
  }
  Report(state);
  QvAudioFree(h);
}

void CountFrames(void* ctx, const int16_t*, int count) { *static_cast<int64_t*>(ctx) += count; }

void BM_DirectMachine(benchmark::State& state) {
  QvTestSoundAssets assets({});
  uint32_t size = 0;
  const uint8_t* image = QvAssetFind(&assets.container, 35, 0, &size);
  std::vector<QvSndtCost> costs(kQvSndtRecordCount);
  QvSndtLoad(costs.data(), image, size);
  QvSoundMachine* m = QvSoundMachineCreate(costs.data());
  int64_t made = 0;
  QvSoundMachineSetSampleSink(m, CountFrames, &made);
  m->heard = 1;
  BusyMachine(m);
  int parity = 0;
  for (auto _ : state) {
    QvSoundMachineRun(m, kFrameCycles[parity]);
    parity ^= 1;
  }
  benchmark::DoNotOptimize(made);
  Report(state);
  QvSoundMachineFree(m);
}

BENCHMARK(BM_HostFrameReference)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DirectReference)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HostFrameMachine)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DirectMachine)->Unit(benchmark::kMicrosecond);

}  // namespace
