// The sound machine's costs. Playback: a made-up song of eight voices with
// echo, loaded through the host into the machine whose native driver then
// plays it for 60 s of sound in frame-sized runs as the game runs it (a
// sample sink, no event sink), beside its S-DSP copy alone making as many
// frames over the same RAM and registers (what the driver and the fiber add
// reads as the ratio), and a copy of as many sample frames. The two playback
// figures also report "copies": their time in copies of the same sample
// frames, timed beside them on the thread's own clock. Memory: the bytes one
// machine holds, with its create/free beside a calloc/free of as many bytes.
// Fiber: one enter and leave beside an indirect call.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "audio/audio_host.h"
#include "audio/snd_dsp.h"
#include "audio/sndt.h"
#include "audio/song_load.h"
#include "audio/sound_machine.h"
#include "platform/fiber.h"
#include "support/song_load_rig.h"
#include "support/sound_track_data.h"

namespace {

constexpr int64_t kCyclesPerSecond = 1024000;
constexpr int kSeconds = 60;
constexpr int64_t kSlice = 17088;  // one video frame of sound
constexpr int64_t kSlices = kSeconds * kCyclesPerSecond / kSlice;
constexpr int64_t kFramesPerRun = kSlices * kSlice / 32;

// The song's header word: its own base, so that base + pointer = pointer.
constexpr uint16_t kSongBase = 0x2024;
constexpr uint16_t kTrack0 = 0x2024;
constexpr uint16_t kTrackBytes = 24;

// One looping 9-byte sample block: range 11, filter 0, end and loop flags;
// a square-ish wave.
std::vector<uint8_t> SampleRecord() {
  std::vector<uint8_t> r = {0x00, 0x10, 0xB3};
  for (int i = 0; i < 8; i++) r.push_back(i < 4 ? 0x77 : 0x99);
  return r;
}

// Track t: tempo (track 0), instrument 0, echo on, volume, then eight notes
// of semitone t and 2..9 ticks and a jump back to the first note.
std::vector<uint8_t> Track(int t) {
  const uint16_t at = uint16_t(kTrack0 + t * kTrackBytes);
  std::vector<uint8_t> s;
  if (t == 0) s.insert(s.end(), {0xF0, 0x60});
  else s.insert(s.end(), {0xC4, 0xE0});
  s.insert(s.end(), {0xDC, 0x20, 0xD4, 0xC4, 0xC0});  // instrument $20: the first sample slot
  const uint16_t loop = uint16_t(at + s.size());
  for (int n = 0; n < 8; n++) s.push_back(uint8_t((t % 12) * 14 + 1 + n));
  s.insert(s.end(), {0xF6, uint8_t(loop), uint8_t(loop >> 8)});  // base 0: the address itself
  s.resize(kTrackBytes, 0xC6);  // unused; never reached
  return s;
}

QvTestContainer EightVoiceSong() {
  QvTestContainer c = QvTestSongContainer({QvTestSongRecord({1}, 0, 0x40)});
  QvTestContainerAdd(c, 30, 1, SampleRecord());
  // Loop word 0 (the block itself), tuning 0, and ADSR $8F/$E0: a full
  // attack that sustains.
  QvTestContainerAdd(c, 31, 1, {0, 0, 0, 0, 0x8F, 0xE0});
  std::vector<uint8_t> seq = {uint8_t(kSongBase), uint8_t(kSongBase >> 8), 0xFF, 0xFE};
  for (int set = 0; set < 2; set++)
    for (int t = 0; t < 8; t++) {
      const uint16_t p = uint16_t(kTrack0 + t * kTrackBytes);
      seq.push_back(uint8_t(p));
      seq.push_back(uint8_t(p >> 8));
    }
  for (int t = 0; t < 8; t++) {
    const std::vector<uint8_t> track = Track(t);
    seq.insert(seq.end(), track.begin(), track.end());
  }
  std::vector<uint8_t> record;
  record.reserve(seq.size() + 5);
  record.push_back(0x00);
  record.push_back(0x30);
  for (uint8_t b : seq) record.push_back(b);
  for (int i = 0; i < 3; i++) record.push_back(0xC6);
  QvTestContainerAdd(c, 29, 0, record);
  return c;
}

// Costs timed by the SPC700 core over a made-up program of RETs: every
// address holds a one-byte stop of 5 cycles, so each cost step of the driver
// charges the one record where its code last stood (the walk follows no
// flow a made-up program could give it). The made-up code touches no I/O
// register, so each record also lists the accesses whose moment the
// driver's waits depend on (timer reads, control and DSP writes), stamped
// on its last cycle.
std::vector<QvSndtCost> WalkedCosts() {
  std::vector<uint8_t> image(65536, 0x6F);
  std::vector<QvSndtCost> costs(kQvSndtRecordCount);
  if (!QvSndtWalk(costs.data(), image.data(), 0x0000, 0xFFC0) || !QvSndtWalk(costs.data(), image.data(), 0xFFC0, 0))
    return {};
  static constexpr uint8_t kRegs[4] = {0xFD, 0xFE, 0xF1, 0xF3};
  static constexpr uint8_t kWrite[4] = {0, 0, 1, 1};
  for (QvSndtCost& r : costs) {
    if (r.length == 0) continue;
    r.ioCount = 4;
    for (int k = 0; k < 4; k++) {
      r.ioCycle[k] = uint8_t(r.cycles ? r.cycles - 1 : 0);
      r.ioReg[k] = kRegs[k];
      r.ioWrite[k] = kWrite[k];
    }
  }
  return costs;
}

// The tick's register table at $1700 (17 registers) and $1711 (the RAM each
// is written from, a direct-page address), with made-up constants at $E0
// (a page the driver leaves alone): key-off and key-on, the
// echo, noise and modulation masks, echo writes on, main and echo volumes,
// feedback, an echo buffer of 4 KB at $8000, the directory page $1E and a
// one-tap filter.
void DspTable(QvSoundMachine* m) {
  static constexpr uint8_t kRegs[17] = {0x5C, 0x4C, 0x4D, 0x3D, 0x2D, 0x6C, 0x0C, 0x1C, 0x2C,
                                        0x3C, 0x0D, 0x6D, 0x7D, 0x5D, 0x0F, 0x1F, 0x2F};
  static constexpr uint8_t kFrom[17] = {0x23, 0x22, 0x89, 0x8A, 0x8B, 0xE0, 0xE1, 0xE1, 0xE2,
                                        0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE8};
  static constexpr uint8_t kConstants[9] = {0x00, 0x60, 0x30, 0x40, 0x80, 0x02, 0x1E, 0x7F, 0x00};
  for (int k = 0; k < 17; k++) {
    m->ram[0x1700 + k] = kRegs[k];
    m->ram[0x1711 + k] = kFrom[k];
  }
  for (int k = 0; k < 9; k++) m->ram[0xE0 + k] = kConstants[k];
}

// The thread's processor time in seconds.
double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

// The reference: a copy of 60 s of sample frames (left and right, 16 bits
// each) in the machine's runs of 256.
double FramesCopySeconds() {
  static int16_t from[256][2], to[256][2];
  const double start = ThreadSeconds();
  for (int64_t left = kFramesPerRun; left > 0; left -= 256) {
    memcpy(to, from, size_t(left < 256 ? left : 256) * sizeof to[0]);
    benchmark::DoNotOptimize(to);
    benchmark::ClobberMemory();
  }
  return ThreadSeconds() - start;
}

// A timed pass and its reference, summed over the iterations.
struct Beside {
  double working = 0, copying = 0, since = 0;
  void Start() { since = ThreadSeconds(); }
  void Stop(benchmark::State& state) {
    working += ThreadSeconds() - since;
    state.PauseTiming();
    copying += FramesCopySeconds();
    state.ResumeTiming();
  }
  void Report(benchmark::State& state) const {
    state.counters["copies"] = copying > 0 ? working / copying : 0;
  }
};

struct Heard {
  int64_t keyOns = 0;
  int64_t loudFrames = 0;
};

void CountKeyOns(void* ctx, int kind, uint8_t reg, uint8_t value, uint64_t) {
  if (kind == 'D' && reg == 0x4C && value != 0) static_cast<Heard*>(ctx)->keyOns++;
}

void CountLoud(void* ctx, const int16_t* frames, int count) {
  for (int i = 0; i < 2 * count; i++)
    if (frames[i] != 0) {
      static_cast<Heard*>(ctx)->loudFrames += count;
      return;
    }
}

// The rig with the song loaded and playing, or null with the reason.
struct Playing {
  QvTestSongMachine rig{EightVoiceSong()};
  std::vector<QvSndtCost> walked = WalkedCosts();
  const char* why = nullptr;
  QvSoundMachine* m = nullptr;

  Playing() {
    if (!rig.booted) {
      why = "the driver did not boot";
      return;
    }
    if (walked.empty()) {
      why = "the cost walk failed";
      return;
    }
    m = rig.host->machine;
    QvSndTrackTables(m);
    DspTable(m);
    rig.wram[0x1E60] = 0x00;
    rig.wram[0x1E61] = 0x30;
    rig.wram[0x1EF2] = 0xF1;
    rig.wram[0x1E05] = 0xE0;
    if (rig.Call(QvAudioSongLoad, 0, 0x10) != 1) {
      why = "the song did not load";
      return;
    }
    if (m->ram[0x53] != 0xFF) {
      why = "the driver did not start eight tracks";
      return;
    }
    for (int f = 0; f < 20; f++) QvAudioRunFrame(rig.host);
    // From here on the machine runs alone on the walked table.
    memcpy(rig.costs.data(), walked.data(), walked.size() * sizeof(QvSndtCost));
    QvSoundMachineSetSampleSink(m, nullptr, nullptr);
  }
};

void BM_MachinePlaysEightVoicesWithEcho(benchmark::State& state) {
  Playing p;
  if (p.why) {
    state.SkipWithError(p.why);
    return;
  }
  QvSoundMachine* m = p.m;
  // The key-ons are counted over 10 s before the timed runs, which run the
  // machine as the game does, with no event sink.
  Heard heard;
  QvSoundMachineSetEventSink(m, CountKeyOns, &heard);
  for (int64_t s = 0; s < kSlices / 6; s++) QvSoundMachineRun(m, kSlice);
  QvSoundMachineSetEventSink(m, nullptr, nullptr);
  const int64_t keyOns = heard.keyOns;
  QvSoundMachineSetSampleSink(m, CountLoud, &heard);
  Beside beside;
  for (auto _ : state) {
    beside.Start();
    for (int64_t s = 0; s < kSlices; s++) QvSoundMachineRun(m, kSlice);
    beside.Stop(state);
  }
  const int64_t frames = int64_t(state.iterations()) * kFramesPerRun;
  if (keyOns < 8 || heard.loudFrames < frames / 2) {
    state.SkipWithError("the song did not play (too few key-ons or silent samples)");
    return;
  }
  if (m->dsp.registers[0x4D] != 0xFF || (m->dsp.registers[0x6C] & 0x20)) {
    state.SkipWithError("the echo is not on for all eight voices");
    return;
  }
  state.counters["realtime_x"] =
      benchmark::Counter(double(state.iterations()) * kSeconds, benchmark::Counter::kIsRate);
  beside.Report(state);
  state.counters["key_ons_10s"] = double(keyOns);
  state.counters["voices"] = QvSoundMachineVoiceCount(m);
}

void BM_DspCopyAloneMakesTheSameFrames(benchmark::State& state) {
  Playing p;
  if (p.why) {
    state.SkipWithError(p.why);
    return;
  }
  QvSoundMachine* m = p.m;
  for (int64_t s = 0; s < 120; s++) QvSoundMachineRun(m, kSlice);  // the voices sounding
  static int16_t out[256][2];
  Beside beside;
  for (auto _ : state) {
    beside.Start();
    for (int64_t left = kFramesPerRun; left > 0; left -= 256) {
      QvSndDspRender(&m->dsp, &out[0][0], int(left < 256 ? left : 256));
      benchmark::DoNotOptimize(out);
    }
    beside.Stop(state);
  }
  beside.Report(state);
  state.counters["realtime_x"] =
      benchmark::Counter(double(state.iterations()) * kSeconds, benchmark::Counter::kIsRate);
}

// A copy of 60 s of sample frames (left and right, 16 bits each), in the
// machine's runs of 256.
void BM_CopyOfTheSameFrames(benchmark::State& state) {
  static int16_t from[256][2], to[256][2];
  for (int i = 0; i < 256; i++) from[i][0] = from[i][1] = int16_t(i);
  for (auto _ : state) {
    for (int64_t left = kFramesPerRun; left > 0; left -= 256) {
      memcpy(to, from, size_t(left < 256 ? left : 256) * sizeof to[0]);
      benchmark::DoNotOptimize(to);
      benchmark::ClobberMemory();
    }
  }
  state.counters["realtime_x"] =
      benchmark::Counter(double(state.iterations()) * kSeconds, benchmark::Counter::kIsRate);
}

// What one machine holds: the record, the snapshot buffer, the event log at
// its first capacity and the fiber's stack.
constexpr size_t kFirstEventCapacity = 256;
constexpr size_t kMachineBytes = sizeof(QvSoundMachine) + sizeof(QvSoundMachineSnap) +
                                 kFirstEventCapacity * sizeof(QvSoundMachineEvent) + kQvFiberStackSize;

void MemoryCounters(benchmark::State& state) {
  state.counters["machine_bytes"] = double(sizeof(QvSoundMachine));
  state.counters["snapshot_bytes"] = double(sizeof(QvSoundMachineSnap));
  state.counters["event_log_bytes"] = double(kFirstEventCapacity * sizeof(QvSoundMachineEvent));
  state.counters["fiber_stack_bytes"] = double(kQvFiberStackSize);
  state.counters["total_bytes"] = double(kMachineBytes);
}

std::vector<QvSndtCost>& StopCosts() {
  static std::vector<QvSndtCost> costs = [] {
    std::vector<QvSndtCost> c(kQvSndtRecordCount);
    for (QvSndtCost& r : c) {
      r.kind = kQvSndtStop;
      r.length = 1;
      r.cycles = r.cyclesTaken = 2;
    }
    return c;
  }();
  return costs;
}

void BM_MachineCreateAndFree(benchmark::State& state) {
  QvSoundMachineTestReset();
  for (auto _ : state) {
    QvSoundMachine* m = QvSoundMachineCreate(StopCosts().data());
    if (!m || !m->fiber || !m->snap) {
      state.SkipWithError("no machine");
      QvSoundMachineFree(m);
      return;
    }
    benchmark::DoNotOptimize(m);
    QvSoundMachineFree(m);
  }
  MemoryCounters(state);
}

void BM_CallocAndFreeOfTheSameBytes(benchmark::State& state) {
  for (auto _ : state) {
    void* a = calloc(1, sizeof(QvSoundMachine));
    void* b = calloc(1, sizeof(QvSoundMachineSnap));
    void* c = calloc(kFirstEventCapacity, sizeof(QvSoundMachineEvent));
    void* d = calloc(1, kQvFiberStackSize);
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(b);
    benchmark::DoNotOptimize(c);
    benchmark::DoNotOptimize(d);
    free(d);
    free(c);
    free(b);
    free(a);
  }
  MemoryCounters(state);
}

QvFiber* gBounce = nullptr;

void Bounce(void*) {
  for (;;) QvFiberLeave(gBounce);
}

void BM_FiberRoundTrip(benchmark::State& state) {
  gBounce = QvFiberCreate(Bounce, nullptr);
  if (!gBounce) {
    state.SkipWithError("no fiber");
    return;
  }
  for (auto _ : state) QvFiberEnter(gBounce);
  QvFiberFree(gBounce);
  gBounce = nullptr;
}

int gCalls = 0;
__attribute__((noinline)) void Count(void*) { gCalls = gCalls + 1; }

void BM_IndirectCall(benchmark::State& state) {
  void (*volatile fn)(void*) = Count;
  for (auto _ : state) {
    fn(nullptr);
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(gCalls);
}

}  // namespace

BENCHMARK(BM_MachinePlaysEightVoicesWithEcho)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DspCopyAloneMakesTheSameFrames)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyOfTheSameFrames)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MachineCreateAndFree);
BENCHMARK(BM_CallocAndFreeOfTheSameBytes);
BENCHMARK(BM_FiberRoundTrip);
BENCHMARK(BM_IndirectCall);
