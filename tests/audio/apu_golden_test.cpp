// Bit-for-bit guards for the sound module: a fixed program and a fixed set of
// voices run for a few hundred thousand cycles, and hashes of the saved state,
// the sample ring and every hook call must match the values recorded from the
// straightforward per-cycle model. Any change that moves a single sample, state
// byte, hook call or cycle shows here.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "audio/dsp_steps.h"
#include "audio/snd_dsp.h"
#include "audio/snes_apu.h"
#include "audio/snes_dsp.h"
#include "audio/state_buf.h"
#include "base/hash.h"
#include "support/apu_state.h"
#include "support/dsp_fixture.h"

namespace {

uint64_t Fnv(uint64_t h, const void* p, size_t n) { return QvFnv1a64(h, static_cast<const uint8_t*>(p), n); }

uint64_t StateHash(QvSnesApu* apu) {
  const std::vector<uint8_t> state = QvTestApuSave(apu);
  return Fnv(kQvFnvBasis, state.data(), state.size());
}

uint64_t RingHash(const QvSnesDsp* d) {
  uint64_t h = Fnv(kQvFnvBasis, d->ring, sizeof d->ring);
  return Fnv(h, &d->ringPosition, sizeof d->ringPosition);
}

// The program at $0200: reads the three timer counters, the ports and ENDX,
// writes the ports, $F8, a pitch and ENDX every pass; every 32nd pass it flips
// timers 0 and 2 at $F1 (clearing ports 0-1), sets timer 0's target to
// 0-14 (0 counting 256 steps) and writes KON and KOF.
std::vector<uint8_t> Program() {
  std::vector<uint8_t> p = {
      0xE4, 0xFD,        // MOV A,$FD
      0x60,              // CLRC
      0x84, 0x30,        // ADC A,$30
      0xC4, 0x30,        // MOV $30,A
      0xE4, 0xFE,        // MOV A,$FE
      0xC4, 0xF4,        // MOV $F4,A
      0xE4, 0xFF,        // MOV A,$FF
      0xC4, 0xF5,        // MOV $F5,A
      0xE4, 0xF4,        // MOV A,$F4
      0xC4, 0xF6,        // MOV $F6,A
      0xE4, 0xF8,        // MOV A,$F8
      0xBC,              // INC A
      0xC4, 0xF8,        // MOV $F8,A
      0xAB, 0x22,        // INC $22
      0xE4, 0x22,        // MOV A,$22
      0x8F, 0x02, 0xF2,  // MOV $F2,#$02
      0xC4, 0xF3,        // MOV $F3,A
      0x8F, 0x7C, 0xF2,  // MOV $F2,#$7C
      0xE4, 0xF3,        // MOV A,$F3
      0xC4, 0x23,        // MOV $23,A
      0xC4, 0xF3,        // MOV $F3,A
      0xE4, 0x22,        // MOV A,$22
      0x28, 0x1F,        // AND A,#$1F
      0xD0, 0x00,        // BNE $0200
      0xE4, 0x24,        // MOV A,$24
      0x48, 0x05,        // EOR A,#$05
      0xC4, 0x24,        // MOV $24,A
      0xC4, 0xF1,        // MOV $F1,A
      0xE4, 0x22,        // MOV A,$22
      0x5C, 0x5C,        // LSR A; LSR A
      0x5C, 0x5C,        // LSR A; LSR A
      0xC4, 0xFA,        // MOV $FA,A
      0x8F, 0x4C, 0xF2,  // MOV $F2,#$4C
      0xC4, 0xF3,        // MOV $F3,A
      0x8F, 0x5C, 0xF2,  // MOV $F2,#$5C
      0x28, 0x81,        // AND A,#$81
      0xC4, 0xF3,        // MOV $F3,A
      0x2F, 0x00,        // BRA $0200
  };
  // Both branches go back to the start.
  for (size_t i = 0; i + 1 < p.size(); ++i) {
    if ((p[i] == 0xD0 || p[i] == 0x2F) && p[i + 1] == 0x00) p[i + 1] = uint8_t(-int(i + 2));
  }
  return p;
}

// Eight sources over every shift and filter, the last one without a loop.
void Sources(uint8_t* ram) {
  std::mt19937 rng(1234);
  for (int s = 0; s < 8; s++) {
    uint16_t start = uint16_t(0x2000 + s * 0x200);
    for (int b = 0; b < 12; b++) {
      int8_t nibbles[16];
      for (int8_t& n : nibbles) n = int8_t(int(rng() % 16) - 8);
      int shift = (s * 5 + b) % 16;
      QvTestBrrBlock(ram, uint16_t(start + 9 * b), QvTestBrrHeader(shift, (s + b) % 4, s != 7, b == 11), nibbles);
    }
    QvTestDspDirEntry(ram, 0x06, uint8_t(s), start, uint16_t(start + 9 * (s % 3)));
  }
}

// Every envelope kind: ADSR, the four GAIN modes and direct GAIN.
struct VoiceSetup {
  uint8_t adsr1, adsr2, gain;
};
constexpr VoiceSetup kVoices[8] = {{0x8F, 0xF0, 0x00}, {0xBA, 0x2C, 0x00}, {0x00, 0x00, 0x9C}, {0x00, 0x00, 0xDF},
                                   {0x00, 0x00, 0xFF}, {0x00, 0x00, 0x40}, {0x00, 0x00, 0xB4}, {0xFF, 0x05, 0x00}};

void Voices(QvSnesDsp* d) {
  auto w = [&](uint8_t reg, uint8_t v) { QvSnesDspWrite(d, reg, v); };
  const int8_t fir[8] = {0x40, -0x20, 0x10, 0x08, -0x08, 0x04, 0x20, 0x30};
  for (int k = 0; k < 8; k++) w(uint8_t(k * 16 + 0x0F), uint8_t(fir[k]));
  w(0x6C, 0x1A);  // noise rate 26, echo writes on
  w(0x0C, 0x60);
  w(0x1C, 0xA0);
  w(0x5D, 0x06);
  w(0x6D, 0x80);
  w(0x7D, 0x02);
  w(0x2C, 0x50);
  w(0x3C, 0xC0);
  w(0x0D, 0x50);
  w(0x4D, 0xEF);
  w(0x3D, 0x24);
  w(0x2D, 0x0A);
  for (int v = 0; v < 8; v++) {
    uint8_t x = uint8_t(v * 16);
    uint16_t pitch = uint16_t(0x0600 + v * 0x2F1);
    w(x, uint8_t(30 + 9 * v));
    w(uint8_t(x + 1), uint8_t(-20 - 7 * v));
    w(uint8_t(x + 2), uint8_t(pitch));
    w(uint8_t(x + 3), uint8_t(pitch >> 8));
    w(uint8_t(x + 4), uint8_t(v));
    w(uint8_t(x + 5), kVoices[v].adsr1);
    w(uint8_t(x + 6), kVoices[v].adsr2);
    w(uint8_t(x + 7), kVoices[v].gain);
  }
  w(0x4C, 0xFF);
}

struct Module {
  QvSnesApu* apu;
  Module() {
    apu = QvSnesApuCreate(nullptr);
    QvSnesApuReset(apu);
    std::vector<uint8_t> p = Program();
    memcpy(apu->ram + 0x0200, p.data(), p.size());
    Sources(apu->ram);
    apu->ram[0x24] = 0x13;
    apu->processor->resetPending = 0;
    apu->processor->pc = 0x0200;
    apu->processor->sp = 0xEF;
    QvSnesApuWrite(apu, 0xFB, 3);
    QvSnesApuWrite(apu, 0xFC, 7);
    QvSnesApuWrite(apu, 0xF1, 0x13);
    Voices(apu->dsp);
  }
  ~Module() { QvSnesApuFree(apu); }
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;

  // One slice as the CPU side gives it: new port bytes, then 16,000 cycles.
  void Slice(int i) {
    for (int k = 0; k < 4; k++) apu->inputs[k] = uint8_t(i * 37 + k * 11);
    QvSnesApuRun(apu, 16000);
  }
};

constexpr int kSlices = 30;
constexpr int kCheckAt[4] = {3, 10, 20, 30};  // slices run at each check point

struct Check {
  uint64_t state;
  uint64_t ring;
  uint32_t cycles;
};
constexpr Check kRecorded[4] = {
    {0x32b694d41e7403cfull, 0x951cc273a0f8b2ebull, 48002u},
    {0x53dfcb95b335cb35ull, 0x3d52c16fe8c5d9bbull, 160008u},
    {0x08626b7b9fad58b8ull, 0x58b531deccf5d506ull, 320021u},
    {0xe9feb2534047443bull, 0xa3853dcd5a2b6b80ull, 480035u},
};

std::vector<Check> RunChecks(Module& m) {
  std::vector<Check> got;
  int next = 0;
  for (int i = 1; i <= kSlices; i++) {
    m.Slice(i);
    if (next < 4 && i == kCheckAt[next]) {
      got.push_back({StateHash(m.apu), RingHash(m.apu->dsp), m.apu->cycles});
      next++;
    }
  }
  return got;
}

void ExpectRecorded(const std::vector<Check>& got) {
  ASSERT_EQ(got.size(), 4u);
  for (int k = 0; k < 4; k++) {
    EXPECT_EQ(got[k].cycles, kRecorded[k].cycles) << "check point " << k;
    EXPECT_EQ(got[k].state, kRecorded[k].state) << "check point " << k;
    EXPECT_EQ(got[k].ring, kRecorded[k].ring) << "check point " << k;
  }
}

TEST(ApuGolden, TheModuleRunsBitForBitAsRecorded) {
  QvSnesApuHooksTestReset();
  Module m;
  ExpectRecorded(RunChecks(m));
}

// Every hook call in order, with its arguments and the cycle it came on.
uint64_t g_hookHash;
QvSnesApu* g_hooked;
void Log(uint8_t kind, uint32_t a, uint32_t b) {
  uint32_t cycles = g_hooked ? g_hooked->cycles : 0;
  uint8_t rec[13] = {kind};
  memcpy(rec + 1, &a, 4);
  memcpy(rec + 5, &b, 4);
  memcpy(rec + 9, &cycles, 4);
  g_hookHash = Fnv(g_hookHash, rec, sizeof rec);
}

TEST(ApuGolden, EveryHookCallComesInItsOrderOnItsCycle) {
  QvSnesApuHooksTestReset();
  g_hookHash = kQvFnvBasis;
  Module m;
  g_hooked = m.apu;
  QvSnesApuHooks* h = QvSnesApuHooksGet();
  h->opcode = [](QvSnesApu*, uint16_t pc) { Log(1, pc, 0); };
  h->read = [](QvSnesApu*, uint16_t a, uint8_t v) { Log(2, a, v); };
  h->write = [](QvSnesApu*, uint16_t a, uint8_t v) { Log(3, a, v); };
  h->secondWrite = [](QvSnesApu*, uint16_t a, uint8_t v) { Log(4, a, v); };
  h->dspRead = [](QvSnesApu*, uint8_t r, uint8_t v) { Log(5, r, v); };
  h->dspWrite = [](QvSnesApu*, uint8_t r, uint8_t v) { Log(6, r, v); };
  h->sample = [](QvSnesDsp*, int16_t l, int16_t r) { Log(7, uint16_t(l), uint16_t(r)); };
  std::vector<Check> got = RunChecks(m);
  QvSnesApuHooksTestReset();
  g_hooked = nullptr;
  ExpectRecorded(got);  // watching changes nothing
  EXPECT_EQ(g_hookHash, 0xcf4d695cc7790c10ull);
}

// A module loaded from a state saved mid-run goes on exactly as the one saved.
TEST(ApuGolden, AModuleLoadedFromAMidRunStateGoesOnIdentically) {
  QvSnesApuHooksTestReset();
  Module a;
  for (int i = 1; i <= 7; i++) a.Slice(i);
  QvSnesApuRun(a.apu, 333);  // off the slice and sample grid
  const std::vector<uint8_t> saved = QvTestApuSave(a.apu);
  Module b;
  QvTestApuLoad(b.apu, saved);
  memcpy(b.apu->dsp->ring, a.apu->dsp->ring, sizeof a.apu->dsp->ring);
  b.apu->dsp->ringPosition = a.apu->dsp->ringPosition;
  ASSERT_EQ(QvTestApuSave(b.apu), saved);
  for (int i = 8; i <= 14; i++) {
    a.Slice(i);
    b.Slice(i);
    ASSERT_EQ(StateHash(b.apu), StateHash(a.apu)) << "slice " << i;
  }
  EXPECT_EQ(RingHash(b.apu->dsp), RingHash(a.apu->dsp));
}

// Countdowns past their period (a loaded state), timers stopped and running:
// a run nobody watches (which may keep the countdowns behind) ends in the
// same state as a watched one (which steps every cycle as it comes), for run
// lengths on and off the timers' periods.
struct OddTimers {
  uint8_t countdown[3];
  uint8_t enabled[3];
  int32_t cycles;
};
constexpr OddTimers kOddTimers[] = {
    {{200, 255, 17}, {0, 0, 0}, 1},      {{200, 255, 17}, {0, 0, 0}, 5000},  {{0, 0, 0}, {1, 1, 1}, 127},
    {{0, 0, 0}, {1, 0, 1}, 4097},        {{255, 1, 200}, {1, 0, 0}, 300},    {{129, 128, 16}, {0, 1, 0}, 12345},
    {{3, 77, 250}, {0, 0, 1}, 99999},   {{1, 2, 3}, {1, 1, 0}, 16},
};

TEST(ApuGolden, ARunNobodyWatchesEndsAsAWatchedOneFromOddTimerStates) {
  for (const OddTimers& c : kOddTimers) {
    QvSnesApuHooksTestReset();
    Module fast, watched;
    for (Module* m : {&fast, &watched}) {
      QvSnesApuWrite(m->apu, 0xF1, uint8_t(c.enabled[0] | c.enabled[1] << 1 | c.enabled[2] << 2 | 0x10));
      for (int i = 0; i < 3; i++) m->apu->timers[i].countdown = c.countdown[i];
      m->apu->ram[0x24] = uint8_t(0x10 | c.enabled[0] | c.enabled[1] << 1 | c.enabled[2] << 2);
    }
    int32_t ranFast = QvSnesApuRun(fast.apu, c.cycles);
    QvSnesApuHooksGet()->read = [](QvSnesApu*, uint16_t, uint8_t) {};
    int32_t ranWatched = QvSnesApuRun(watched.apu, c.cycles);
    QvSnesApuHooksTestReset();
    EXPECT_EQ(ranFast, ranWatched) << c.cycles;
    EXPECT_EQ(StateHash(fast.apu), StateHash(watched.apu)) << "a run of " << c.cycles;
    for (int i = 0; i < 3; i++) EXPECT_EQ(fast.apu->timers[i].countdown, watched.apu->timers[i].countdown);
  }
}

// Dividers at, below and past their targets (a target lowered under a running
// divider wraps it through 255), and targets of 0 (256 steps): the steps an
// unwatched run makes at once from the cycle counts match a watched run's,
// over run lengths that end before, on and after a counter step.
struct TimerSteps {
  uint8_t divider[3];
  uint8_t target[3];
  uint8_t counter[3];
  int32_t cycles;
};
constexpr TimerSteps kTimerSteps[] = {
    {{5, 200, 0}, {5, 3, 0}, {15, 0, 7}, 3000},        {{9, 1, 255}, {4, 0, 1}, {0, 14, 0}, 70000},
    {{0, 0, 0}, {1, 1, 1}, {0, 0, 0}, 129},           {{255, 254, 3}, {0, 255, 2}, {3, 3, 3}, 33000},
    {{100, 100, 100}, {99, 101, 100}, {1, 2, 15}, 12800}, {{7, 7, 7}, {0, 0, 0}, {0, 0, 0}, 1},
};

TEST(ApuGolden, ARunNobodyWatchesStepsDividersPastTheirTargetsAsAWatchedOne) {
  for (const TimerSteps& c : kTimerSteps) {
    QvSnesApuHooksTestReset();
    Module fast, watched;
    for (Module* m : {&fast, &watched}) {
      QvSnesApuWrite(m->apu, 0xF1, 0x17);
      m->apu->ram[0x24] = 0x17;  // the program's own flips keep all three running
      for (int i = 0; i < 3; i++) {
        m->apu->timers[i].divider = c.divider[i];
        m->apu->timers[i].target = c.target[i];
        m->apu->timers[i].counter = c.counter[i];
      }
    }
    const int32_t ranFast = QvSnesApuRun(fast.apu, c.cycles);
    QvSnesApuHooksGet()->read = [](QvSnesApu*, uint16_t, uint8_t) {};
    const int32_t ranWatched = QvSnesApuRun(watched.apu, c.cycles);
    QvSnesApuHooksTestReset();
    EXPECT_EQ(ranFast, ranWatched) << c.cycles;
    EXPECT_EQ(StateHash(fast.apu), StateHash(watched.apu)) << "a run of " << c.cycles;
    for (int i = 0; i < 3; i++) {
      EXPECT_EQ(fast.apu->timers[i].divider, watched.apu->timers[i].divider) << "timer " << i;
      EXPECT_EQ(fast.apu->timers[i].counter, watched.apu->timers[i].counter) << "timer " << i;
    }
  }
}

// Between its samples an unwatched run keeps the voices in lanes, so what
// the processor reads from the DSP's registers must be as of the sample
// before, and what it writes must count from the next sample on, as in a
// watched run. Two programs: one reads voice 0's ENVX and OUTX and ENDX into
// $1000-$12FF on every pass; one writes voice 1's pitch, KON and KOF and
// then waits, reading nothing, so samples fall between its writes and its
// next access.
const std::vector<uint8_t> kRegisterReader = {
    0x8F, 0x08, 0xF2,  // MOV $F2,#$08
    0xE4, 0xF3,        // MOV A,$F3
    0xD6, 0x00, 0x10,  // MOV !$1000+Y,A
    0x8F, 0x09, 0xF2,  // MOV $F2,#$09
    0xE4, 0xF3,        // MOV A,$F3
    0xD6, 0x00, 0x11,  // MOV !$1100+Y,A
    0x8F, 0x7C, 0xF2,  // MOV $F2,#$7C
    0xE4, 0xF3,        // MOV A,$F3
    0xD6, 0x00, 0x12,  // MOV !$1200+Y,A
    0xFC,              // INC Y
    0x2F, 0xE5,        // BRA $0200
};
// MOV dp,dp writes $F3 without reading it first (a store reads its address
// before it writes), so the writer's writes are the run's only DSP accesses.
const std::vector<uint8_t> kRegisterWriter = {
    0x8F, 0x12, 0xF2,  // MOV $F2,#$12
    0xAB, 0x30,        // INC $30
    0xFA, 0x30, 0xF3,  // MOV $F3,$30: voice 1's pitch
    0x8F, 0x5C, 0xF2,  // MOV $F2,#$5C
    0xE4, 0x30,        // MOV A,$30
    0x28, 0x0C,        // AND A,#$0C
    0xC4, 0x31,        // MOV $31,A
    0xFA, 0x31, 0xF3,  // MOV $F3,$31: KOF
    0xE4, 0x30,        // MOV A,$30
    0x28, 0x3F,        // AND A,#$3F
    0xD0, 0x06,        // BNE $0220
    0x8F, 0x4C, 0xF2,  // MOV $F2,#$4C
    0xFA, 0x32, 0xF3,  // MOV $F3,$32: KON of voice 6 every 64th pass
    0xCD, 0x20,        // MOV X,#$20
    0x1D,              // DEC X
    0xD0, 0xFD,        // BNE $0222
    0x2F, 0xD9,        // BRA $0200
};

TEST(ApuGolden, ARunNobodyWatchesMeetsTheDspsRegistersAsAWatchedOne) {
  for (const std::vector<uint8_t>* program : {&kRegisterReader, &kRegisterWriter}) {
    QvSnesApuHooksTestReset();
    Module fast, watched;
    for (Module* m : {&fast, &watched}) {
      memcpy(m->apu->ram + 0x0200, program->data(), program->size());
      m->apu->ram[0x32] = 0x40;
    }
    for (int32_t cycles : {5, 700, 16000, 333, 40000}) {
      QvSnesApuRun(fast.apu, cycles);
      QvSnesApuHooksGet()->read = [](QvSnesApu*, uint16_t, uint8_t) {};
      QvSnesApuRun(watched.apu, cycles);
      QvSnesApuHooksTestReset();
      ASSERT_EQ(StateHash(fast.apu), StateHash(watched.apu)) << "after a run of " << cycles;
      ASSERT_EQ(RingHash(fast.apu->dsp), RingHash(watched.apu->dsp)) << "after a run of " << cycles;
    }
  }
}

// The ports and the DSP's address are the bytes a driver touches most: the
// program writes a new byte to $F4-$F9 and $F2 every pass and reads $F4,
// $F5, $F8, $F9 and $F2 back into $1000-$14FF, while the CPU side changes
// its four port bytes between runs.
const std::vector<uint8_t> kPortToucher = {
    0x3D,              // INC X
    0x7D,              // MOV A,X
    0xC4, 0xF4,        // MOV $F4,A
    0xC4, 0xF5,        // MOV $F5,A
    0xC4, 0xF6,        // MOV $F6,A
    0xC4, 0xF7,        // MOV $F7,A
    0xC4, 0xF8,        // MOV $F8,A
    0xC4, 0xF9,        // MOV $F9,A
    0xC4, 0xF2,        // MOV $F2,A
    0xE4, 0xF4,        // MOV A,$F4
    0xD5, 0x00, 0x10,  // MOV !$1000+X,A
    0xE4, 0xF5,        // MOV A,$F5
    0xD5, 0x00, 0x11,  // MOV !$1100+X,A
    0xE4, 0xF8,        // MOV A,$F8
    0xD5, 0x00, 0x12,  // MOV !$1200+X,A
    0xE4, 0xF9,        // MOV A,$F9
    0xD5, 0x00, 0x13,  // MOV !$1300+X,A
    0xE4, 0xF2,        // MOV A,$F2
    0xD5, 0x00, 0x14,  // MOV !$1400+X,A
    0x2F, 0xD5,        // BRA $0200
};

TEST(ApuGolden, ARunNobodyWatchesMeetsThePortsAsAWatchedOne) {
  QvSnesApuHooksTestReset();
  Module fast, watched;
  for (Module* m : {&fast, &watched}) memcpy(m->apu->ram + 0x0200, kPortToucher.data(), kPortToucher.size());
  int i = 0;
  for (int32_t cycles : {5, 700, 16000, 333, 40000}) {
    i++;
    for (Module* m : {&fast, &watched})
      for (int k = 0; k < 4; k++) m->apu->inputs[k] = uint8_t(i * 53 + k * 29);
    QvSnesApuRun(fast.apu, cycles);
    QvSnesApuHooksGet()->read = [](QvSnesApu*, uint16_t, uint8_t) {};
    QvSnesApuRun(watched.apu, cycles);
    QvSnesApuHooksTestReset();
    ASSERT_EQ(StateHash(fast.apu), StateHash(watched.apu)) << "after a run of " << cycles;
    ASSERT_EQ(RingHash(fast.apu->dsp), RingHash(watched.apu->dsp)) << "after a run of " << cycles;
  }
  EXPECT_NE(fast.apu->outputs[3], 0);
  EXPECT_NE(fast.apu->ram[0x1000 + fast.apu->processor->x - 1], 0);
}

// The reader above reads what the voices make, not a silent chip.
TEST(ApuGolden, TheRegisterReaderReadsSoundingVoices) {
  QvSnesApuHooksTestReset();
  Module m;
  memcpy(m.apu->ram + 0x0200, kRegisterReader.data(), kRegisterReader.size());
  QvSnesApuRun(m.apu, 60000);
  int envelopes = 0, outputs = 0;
  for (int i = 0; i < 256; i++) {
    envelopes += m.apu->ram[0x1000 + i] != 0;
    outputs += m.apu->ram[0x1100 + i] != 0;
  }
  EXPECT_GT(envelopes, 100);
  EXPECT_GT(outputs, 100);
}

// The S-DSP alone over two full turns of the rate counter, with the envelope,
// GAIN, noise rate, pitch and key bits changed every 300 samples, so every
// rate fires at every counter phase; the copy must make the same samples.
TEST(ApuGolden, TheDspAloneMakesTheRecordedSamplesOverTwoCounterTurns) {
  QvTestDspRig rig;
  Sources(rig.Ram());
  rig.Write(QvTestDspUnmute(0x1A, 100));
  {
    // The same voices as the module, through both models.
    QvSnesDsp* d = rig.ref;
    Voices(d);
    QvSndDspFromSnes(&rig.copy, d);
  }
  rig.SyncRam();
  std::mt19937 rng(77);
  uint64_t refHash = kQvFnvBasis, copyHash = kQvFnvBasis;
  const int kSamples = 2 * 30720 + 500;
  for (int i = 0; i < kSamples; i++) {
    if (i % 300 == 299) {
      int v = int(rng() % 8);
      uint8_t x = uint8_t(v * 16);
      rig.Write(uint8_t(x + 5), uint8_t(rng()));
      rig.Write(uint8_t(x + 6), uint8_t(rng()));
      rig.Write(uint8_t(x + 7), uint8_t(rng()));
      rig.Write(uint8_t(x + 2), uint8_t(rng()));
      rig.Write(0x6C, uint8_t(rng() % 32));
      rig.Write(0x4C, uint8_t(rng() & rng()));
      rig.Write(0x5C, uint8_t(rng() & rng() & rng()));
    }
    int16_t a[2], b[2];
    rig.Step(a, b);
    refHash = Fnv(refHash, a, sizeof a);
    copyHash = Fnv(copyHash, b, sizeof b);
  }
  QvStateBuf* s = QvStateBufNew(1, nullptr, 0);
  QvSnesDspState(rig.ref, s);
  uint64_t stateHash = Fnv(kQvFnvBasis, s->bytes, size_t(s->position));
  QvStateBufFree(s);
  EXPECT_EQ(refHash, copyHash);
  EXPECT_EQ(refHash, 0x38b1b72de83a7da9ull);
  EXPECT_EQ(stateHash, 0xdd7fe5b3e72f67a0ull);
  EXPECT_EQ(Fnv(kQvFnvBasis, &rig.copy.voices, sizeof rig.copy.voices),
            Fnv(kQvFnvBasis, &rig.ref->voices, sizeof rig.ref->voices));
}

// The global rate counter turns once in 30,720 samples in both models, and
// every rate fires once a period at an even pace, across the wrap too: a
// cycle one sample longer would make each rate slip a sample every turn.
TEST(ApuGolden, TheRateCounterTurnsIn30720SamplesAndEveryRateKeepsItsPace) {
  QvTestDspRig rig;
  rig.Write(QvTestDspUnmute());
  std::vector<uint16_t> seen;
  const int kSamples = 3 * 30720;
  seen.reserve(kSamples);
  for (int i = 0; i < kSamples; i++) {
    rig.Step();
    ASSERT_EQ(rig.ref->counter, rig.copy.counter) << "sample " << i;
    ASSERT_LT(rig.ref->counter, 30720) << "sample " << i;
    seen.push_back(rig.ref->counter);
  }
  for (int i = 30720; i < kSamples; i++) ASSERT_EQ(seen[i], seen[i - 30720]) << "sample " << i;
  for (int rate = 1; rate < 32; rate++) {
    int last = -1, fired = 0;
    for (int i = 0; i < kSamples; i++) {
      if (!QvDspRateDue(seen[i], rate)) continue;
      if (last >= 0) {
        ASSERT_EQ(i - last, kQvDspRatePeriod[rate]) << "rate " << rate << " at sample " << i;
      }
      last = i;
      fired++;
    }
    EXPECT_EQ(fired, kSamples / kQvDspRatePeriod[rate]) << "rate " << rate;
  }
}

// The rate test without a division agrees with the division for every
// counter a state can hold and every rate byte, out-of-range ones included.
TEST(ApuGolden, TheRateTestAgreesWithTheDivisionEverywhere) {
  int mismatches = 0, due = 0;
  for (int rate = -1; rate <= 33; rate++) {
    for (uint32_t counter = 0; counter <= 0xFFFF; counter++) {
      bool want = rate > 0 && rate < 32 && (kQvDspRateOffset[rate] + counter) % kQvDspRatePeriod[rate] == 0;
      bool got = QvDspRateDue(uint16_t(counter), rate);
      mismatches += want != got;
      due += got;
    }
  }
  EXPECT_EQ(mismatches, 0);
  EXPECT_EQ(due, 200849) << "the number of firings over all rates and counters";
}

}  // namespace
