// The audio output's own cost per game frame: one 800-frame block made from
// the FIFO's 534 side frames (QvAudioPcmOut) and then scaled and resampled on
// the display clock (QvAudioResampleQueue), or scaled on the program clock,
// beside a plain copy of the same 3,200-byte block; and the volume scale
// beside the same scale done one sample at a time.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstring>
#include <vector>

#include "audio/audio_host.h"
#include "audio/audio_output.h"
#include "support/host_sound_data.h"

namespace {

constexpr int32_t kN = 800;

// A reference-side host whose FIFO holds a frame of a made-up wave.
struct Bench {
  QvTestSoundAssets assets{QvTestSoundAssetsPlan{}};
  QvAudioHost* host = nullptr;
  std::vector<int16_t> block = std::vector<int16_t>(2 * kN, 0);
  Bench() {
    setenv("QV_AUDIO_SPC", "ref", 1);
    QvAudioHostTestReset();
    QvAudioOutputTestReset();
    // The PCM slot is filled so that the output says nothing.
    QvAudioOutputHooks hooks{};
    hooks.pcmFrame = [](void*, const int16_t*, int32_t) {};
    QvAudioOutputHooksSet(&hooks);
    host = QvAudioCreateInstant(nullptr, 0, &assets.container);
    for (int i = 0; i < kQvAudioSideFrames; i++) {
      host->fifo[i][0] = int16_t((i * 97) % 20000 - 10000);
      host->fifo[i][1] = int16_t(-host->fifo[i][0]);
    }
  }
  ~Bench() { QvAudioFree(host); }
  // The same frame again for the next pass.
  void Refill() {
    host->fifoRead = 0;
    host->fifoFill = kQvAudioSideFrames;
  }
};

void DisplayClock(benchmark::State& state) {
  Bench b;
  const QvAudioOutputSettings s{80, 0, 1000.0 / 60.0 * 1.0005, 0};
  int32_t frame = 0;
  for (auto _ : state) {
    b.Refill();
    QvAudioPcmOut(b.host, b.block.data(), kN);
    benchmark::DoNotOptimize(QvAudioResampleQueue(0, b.block.data(), kN, 16 * kN, frame++, &s));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kN * 4);
  state.SetLabel("PcmOut + ResampleQueue, 800 frames");
}

void ProgramClock(benchmark::State& state) {
  Bench b;
  const QvAudioOutputSettings s{80, 0, 1000.0 / 60.0, 0};
  for (auto _ : state) {
    b.Refill();
    QvAudioPcmOut(b.host, b.block.data(), kN);
    QvAudioVolumeScale(b.block.data(), 2 * kN, &s);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kN * 4);
  state.SetLabel("PcmOut + volume, 800 frames");
}

// The yardstick: copying the block once.
void PlainCopy(benchmark::State& state) {
  std::vector<int16_t> from(2 * kN, 0x1234), to(2 * kN, 0);
  for (auto _ : state) {
    memcpy(to.data(), from.data(), sizeof(int16_t) * 2 * kN);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kN * 4);
  state.SetLabel("memcpy of the block");
}

// The volume scale on its own, eight samples at a time, beside the same
// arithmetic one sample at a time.
void VolumeScale(benchmark::State& state) {
  std::vector<int16_t> block(2 * kN, 0x1234);
  const QvAudioOutputSettings s{80, 0, 1000.0 / 60.0, 0};
  for (auto _ : state) {
    QvAudioVolumeScale(block.data(), 2 * kN, &s);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kN * 4);
  state.SetLabel("QvAudioVolumeScale, 1,600 samples");
}

void VolumeOneByOne(benchmark::State& state) {
  std::vector<int16_t> block(2 * kN, 0x1234);
  int32_t v = 80;
  benchmark::DoNotOptimize(v);
  for (auto _ : state) {
    for (int32_t i = 0; i < 2 * kN; i++) {
      block[size_t(i)] = int16_t(int32_t(block[size_t(i)]) * v / 100);
      benchmark::DoNotOptimize(block[size_t(i)]);
    }
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kN * 4);
  state.SetLabel("the same scale one sample at a time");
}

BENCHMARK(DisplayClock);
BENCHMARK(ProgramClock);
BENCHMARK(PlainCopy);
BENCHMARK(VolumeScale);
BENCHMARK(VolumeOneByOne);

}  // namespace
