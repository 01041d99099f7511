// The reference sound processor as a whole, as a real-time factor against the
// chip's 1,024,000 cycles a second: a loop of mixed SPC700 instructions on the
// module while the S-DSP plays eight looping voices with echo and FIR, beside
// the same program on the processor alone over a plain 64 KB bus (the module's
// share is what the S-DSP, the timers and the I/O map add). The module runs
// with its timers stopped and with timers 0 and 2 running (a timer event
// every 16 cycles), and, as a reference for the same work done cycle by
// cycle, with a watch point installed (the path every hook takes). Beside
// them, on the same scale (a sample is 32 cycles): the module's S-DSP alone
// making the samples of a slice with the same voices, and a copy of as many
// sample frames. Each timed slice also reports "copies": its time in copies
// of the slice's sample frames, timed beside it on the thread's own clock, so
// that the figure reads the same on a loaded machine.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>

#include "audio/snes_apu.h"
#include "audio/snes_dsp.h"
#include "audio/snes_spc.h"
#include "support/dsp_fixture.h"

namespace {

// $0200: MOV A,#$37; MOV $10,A; INC $10; MOV X,$10; MOVW YA,$10; ADDW YA,$12;
// MOV $F4,A; MUL YA; BRA $0200.
const uint8_t kLoop[] = {0xE8, 0x37, 0xC4, 0x10, 0xAB, 0x10, 0xF8, 0x10, 0xBA, 0x10,
                         0x7A, 0x12, 0xC4, 0xF4, 0xCF, 0x2F, 0xEF};
constexpr int32_t kSlice = 16000;  // the audio host runs the module in slices of at most this

void Voices(QvSnesApu* apu) {
  QvSnesDsp* d = apu->dsp;
  auto w = [&](uint8_t reg, uint8_t v) { QvSnesDspWrite(d, reg, v); };
  for (const QvTestDspWrite& x : QvTestDspUnmute(0x00)) w(x.reg, x.value);
  std::mt19937 rng(7);
  for (int s = 0; s < 8; s++) {
    uint16_t start = uint16_t(0x2000 + s * 0x400);
    for (int b = 0; b < 16; b++) {
      int8_t nibbles[16];
      for (int8_t& n : nibbles) n = int8_t(int(rng() % 16) - 8);
      QvTestBrrBlock(apu->ram, uint16_t(start + 9 * b), QvTestBrrHeader(9, b == 0 ? 0 : 1 + b % 3, true, b == 15),
                     nibbles);
    }
    QvTestDspDirEntry(apu->ram, 0x01, uint8_t(s), start, uint16_t(start + 9));
  }
  w(0x5D, 0x01);
  w(0x6D, 0x80);
  w(0x7D, 0x04);
  w(0x2C, 0x30);
  w(0x3C, 0xD0);
  w(0x0D, 0x40);
  w(0x4D, 0xFF);
  w(0x0F, 0x7F);
  for (int v = 0; v < 8; v++) {
    uint8_t x = uint8_t(v * 16);
    uint16_t pitch = uint16_t(0x0800 + v * 0x230);
    w(x, 40);
    w(uint8_t(x + 1), 40);
    w(uint8_t(x + 2), uint8_t(pitch));
    w(uint8_t(x + 3), uint8_t(pitch >> 8));
    w(uint8_t(x + 4), uint8_t(v));
    w(uint8_t(x + 5), 0x8F);
    w(uint8_t(x + 6), 0xF0);
  }
  w(0x4C, 0xFF);
}

// The thread's processor time in seconds.
double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

// The reference: a copy of a slice's sample frames (left and right, 16 bits
// each), timed over 64 copies of warm bytes against the clock's cost.
double SliceFramesCopySeconds() {
  static int16_t from[kSlice / 32][2], to[kSlice / 32][2];
  constexpr int kCopies = 64;
  memcpy(to, from, sizeof to);
  const double start = ThreadSeconds();
  for (int k = 0; k < kCopies; k++) {
    memcpy(to, from, sizeof to);
    benchmark::DoNotOptimize(to);
    benchmark::ClobberMemory();
  }
  return (ThreadSeconds() - start) / kCopies;
}

// A timed slice and its reference, summed over the iterations.
struct Beside {
  double working = 0, copying = 0, since = 0;
  void Start() { since = ThreadSeconds(); }
  void Stop(benchmark::State& state) {
    working += ThreadSeconds() - since;
    state.PauseTiming();
    copying += SliceFramesCopySeconds();
    state.ResumeTiming();
  }
};

void Report(benchmark::State& state, double cycles, const Beside& beside) {
  state.counters["realtime_x"] = benchmark::Counter(cycles / 1024000.0, benchmark::Counter::kIsRate);
  state.counters["copies"] = beside.copying > 0 ? beside.working / beside.copying : 0;
}

enum Module { kTimersStopped, kTimersRunning, kWatched };

void BM_ApuWhole(benchmark::State& state, Module kind) {
  QvSnesApuHooksTestReset();
  QvSnesApu* apu = QvSnesApuCreate(nullptr);
  QvSnesApuReset(apu);
  memcpy(apu->ram + 0x0200, kLoop, sizeof kLoop);
  apu->processor->resetPending = 0;
  apu->processor->pc = 0x0200;
  Voices(apu);
  if (kind == kTimersRunning) {
    QvSnesApuWrite(apu, 0xFA, 80);
    QvSnesApuWrite(apu, 0xFC, 4);
    QvSnesApuWrite(apu, 0xF1, 0x05);
  }
  if (kind == kWatched) QvSnesApuHooksGet()->read = [](QvSnesApu*, uint16_t, uint8_t) {};
  double cycles = 0;
  Beside beside;
  for (auto _ : state) {
    beside.Start();
    cycles += QvSnesApuRun(apu, kSlice);
    beside.Stop(state);
  }
  QvSnesApuHooksTestReset();
  bool heard = false;
  for (int i = 0; i < 1024 && !heard; i++) heard = apu->dsp->ring[i][0] != 0 || apu->dsp->ring[i][1] != 0;
  if (!heard) state.SkipWithError("the voices are not heard");
  Report(state, cycles, beside);
  QvSnesApuFree(apu);
}

// The reference: the same program on the processor alone.
struct PlainBus {
  uint8_t ram[65536];
  uint32_t cycles;
};
uint8_t PlainRead(void* o, uint16_t a) {
  auto* b = static_cast<PlainBus*>(o);
  b->cycles++;
  return b->ram[a];
}
void PlainWrite(void* o, uint16_t a, uint8_t v) {
  auto* b = static_cast<PlainBus*>(o);
  b->cycles++;
  b->ram[a] = v;
}
void PlainIdle(void* o, int) { static_cast<PlainBus*>(o)->cycles++; }

void BM_ProcessorAlone(benchmark::State& state) {
  auto* bus = static_cast<PlainBus*>(calloc(1, sizeof(PlainBus)));
  memcpy(bus->ram + 0x0200, kLoop, sizeof kLoop);
  QvSnesSpc* spc = QvSnesSpcCreate(bus, PlainRead, PlainWrite, PlainIdle);
  QvSnesSpcReset(spc, 1);
  spc->resetPending = 0;
  spc->pc = 0x0200;
  double cycles = 0;
  Beside beside;
  for (auto _ : state) {
    beside.Start();
    const uint32_t start = bus->cycles;
    while (bus->cycles - start < uint32_t(kSlice)) QvSnesSpcStep(spc);
    cycles += bus->cycles - start;
    beside.Stop(state);
  }
  Report(state, cycles, beside);
  QvSnesSpcFree(spc);
  free(bus);
}

// The module's S-DSP alone: the samples of a slice, with the same voices.
void BM_DspAlone(benchmark::State& state) {
  QvSnesApuHooksTestReset();
  QvSnesApu* apu = QvSnesApuCreate(nullptr);
  QvSnesApuReset(apu);
  Voices(apu);
  double cycles = 0;
  Beside beside;
  for (auto _ : state) {
    beside.Start();
    for (int i = 0; i < kSlice / 32; i++) QvSnesDspStep(apu->dsp);
    benchmark::DoNotOptimize(apu->dsp->ring[0][0]);
    cycles += kSlice;
    beside.Stop(state);
  }
  bool heard = false;
  for (int i = 0; i < 1024 && !heard; i++) heard = apu->dsp->ring[i][0] != 0 || apu->dsp->ring[i][1] != 0;
  if (!heard) state.SkipWithError("the voices are not heard");
  Report(state, cycles, beside);
  QvSnesApuFree(apu);
}

// A copy of the sample frames of a slice (left and right, 16 bits each).
void BM_FramesCopy(benchmark::State& state) {
  static int16_t from[kSlice / 32][2], to[kSlice / 32][2];
  for (int i = 0; i < kSlice / 32; i++) from[i][0] = from[i][1] = int16_t(i);
  double cycles = 0;
  for (auto _ : state) {
    memcpy(to, from, sizeof to);
    benchmark::DoNotOptimize(to);
    benchmark::ClobberMemory();
    cycles += kSlice;
  }
  state.counters["realtime_x"] = benchmark::Counter(cycles / 1024000.0, benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK_CAPTURE(BM_ApuWhole, timers_stopped, kTimersStopped)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ApuWhole, timers_running, kTimersRunning)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ApuWhole, watched, kWatched)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ProcessorAlone)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DspAlone)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FramesCopy)->Unit(benchmark::kMicrosecond);
