// Song-load speed: two synthetic songs with disjoint samples loaded in turn
// through the host on the sound machine's side (every unit a port handshake
// with the native driver, every step charged to the CPU timeline), against a
// plain copy of the same bytes to the same audio-RAM addresses. The ratio of
// the two bytes-per-second figures is what the handshake model costs.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "audio/song_load.h"
#include "support/song_load_rig.h"

namespace {

constexpr int kSamples = 4;
constexpr uint32_t kSampleLength = 900;
constexpr uint32_t kSequenceLength = 3000;

// Song s lists samples 4s+1 .. 4s+4.
QvTestContainer TwoSongs() {
  std::vector<uint16_t> a, b;
  for (int i = 1; i <= kSamples; i++) {
    a.push_back(uint16_t(i));
    b.push_back(uint16_t(kSamples + i));
  }
  QvTestContainer c = QvTestSongContainer({QvTestSongRecord(a, 0, 0x40), QvTestSongRecord(b, 0, 0x40)});
  for (uint32_t id = 1; id <= 2 * kSamples; id++) {
    QvTestContainerAdd(c, 30, id, QvTestSoundRecord(uint16_t(0x1000 * id), kSampleLength, uint8_t(id)));
    QvTestContainerAdd(c, 31, id, {0, 0, uint8_t(id), 0, uint8_t(id), 0});
  }
  for (uint32_t song = 0; song < 2; song++)
    QvTestContainerAdd(c, 29, song, QvTestSoundRecord(0x2000, kSequenceLength, 0xC0, {0, 0, 0}));
  return c;
}

// What one load puts into audio RAM.
constexpr int64_t kBytesPerLoad = kSamples * kSampleLength + 64 + 32 + 32 + kSequenceLength + 36;

void BM_SongLoadOnTheMachine(benchmark::State& state) {
  QvTestSongMachine rig(TwoSongs());
  if (!rig.booted) {
    state.SkipWithError("the driver did not boot");
    return;
  }
  rig.wram[0x1E60] = 0x00;
  rig.wram[0x1E61] = 0x30;
  rig.wram[0x1EF2] = 0xF1;
  rig.wram[0x1E05] = 0xE0;
  int song = 0;
  int64_t loads = 0;
  for (auto _ : state) {
    if (rig.Call(QvAudioSongLoad, song, 0x10) != 1) {
      state.SkipWithError("a load failed");
      return;
    }
    song ^= 1;
    loads++;
  }
  state.counters["bytes_per_second"] = benchmark::Counter(double(loads * kBytesPerLoad), benchmark::Counter::kIsRate);
}

void BM_PlainCopyOfTheSameBytes(benchmark::State& state) {
  std::vector<uint8_t> aram(65536, 0);
  std::vector<uint8_t> samples(kSamples * kSampleLength, 0x11), tables(128, 0x22), sequence(kSequenceLength, 0x33),
      percussion(36, 0x44);
  int64_t loads = 0;
  for (auto _ : state) {
    memcpy(&aram[0x3000], samples.data(), samples.size());
    memcpy(&aram[0x1E80], tables.data(), 64);
    memcpy(&aram[0x1F40], tables.data() + 64, 32);
    memcpy(&aram[0x1FC0], tables.data() + 96, 32);
    memcpy(&aram[0x2000], sequence.data(), sequence.size());
    memcpy(&aram[0xF120], percussion.data(), percussion.size());
    benchmark::DoNotOptimize(aram.data());
    benchmark::ClobberMemory();
    loads++;
  }
  state.counters["bytes_per_second"] = benchmark::Counter(double(loads * kBytesPerLoad), benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_SongLoadOnTheMachine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainCopyOfTheSameBytes);
