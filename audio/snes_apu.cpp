#include "audio/snes_apu.h"

#include <cstdlib>
#include <cstring>

#include "audio/dsp_steps.h"
#include "audio/snes_spc_exec.h"
#include "audio/state_buf.h"
#include "oracle/snes.h"

static QvSnesApuHooks g_hooks;

QvSnesApuHooks* QvSnesApuHooksGet() { return &g_hooks; }

void QvSnesApuHooksTestReset() { g_hooks = QvSnesApuHooks{}; }

// Stands in for a console when the creator gives none: the S-DSP reads only
// its region flag, and a zeroed record is the default timing.
static const QvSnes g_noConsole{};

QvSnesApu* QvSnesApuCreate(const QvSnes* owner) {
  auto* apu = static_cast<QvSnesApu*>(calloc(1, sizeof(QvSnesApu)));
  if (!apu) return nullptr;
  apu->owner = owner ? owner : &g_noConsole;
  apu->processor = QvSnesSpcCreate(apu, QvSnesApuBusRead, QvSnesApuBusWrite, QvSnesApuBusIdle);
  apu->dsp = QvSnesDspCreate(apu);
  if (!apu->processor || !apu->dsp) {
    QvSnesApuFree(apu);
    return nullptr;
  }
  return apu;
}

void QvSnesApuFree(QvSnesApu* apu) {
  if (!apu) return;
  if (apu->processor) QvSnesSpcFree(apu->processor);
  if (apu->dsp) QvSnesDspFree(apu->dsp);
  free(apu);
}

void QvSnesApuReset(QvSnesApu* apu) {
  QvSnesSpcReset(apu->processor, 1);
  QvSnesDspReset(apu->dsp);
  memset(apu->ram, 0, sizeof apu->ram);
  apu->romMapped = 1;
  apu->dspAddress = 0;
  apu->cycles = 0;
  memset(apu->inputs, 0, sizeof apu->inputs);
  memset(apu->outputs, 0, sizeof apu->outputs);
  for (QvSnesApuTimer& t : apu->timers) t = QvSnesApuTimer{};
}

// A running timer's step: a target of 0 is met when the divider wraps, after
// 256 steps.
static void StepTimer(QvSnesApuTimer& t) {
  t.divider = uint8_t(t.divider + 1);
  if (t.divider == t.target) {
    t.divider = 0;
    t.counter = uint8_t((t.counter + 1) & 15);
  }
}

// One cycle of the three timers: a countdown at 0 reloads and steps its
// timer, then every countdown goes down by one.
static void StepTimers(QvSnesApu* apu) {
  QvSnesApuTimer* ts = apu->timers;
  // The common case, no countdown at 0: nothing but the three decrements.
  if (ts[0].countdown != 0 && ts[1].countdown != 0 && ts[2].countdown != 0) {
    ts[0].countdown = uint8_t(ts[0].countdown - 1);
    ts[1].countdown = uint8_t(ts[1].countdown - 1);
    ts[2].countdown = uint8_t(ts[2].countdown - 1);
    return;
  }
  for (int i = 0; i < 3; ++i) {
    QvSnesApuTimer& t = ts[i];
    if (t.countdown == 0) {
      t.countdown = i == 2 ? 16 : 128;
      if (t.enabled) StepTimer(t);
    }
    t.countdown = uint8_t(t.countdown - 1);
  }
}

void QvSnesApuCycle(QvSnesApu* apu) {
  if ((apu->cycles & 31) == 0) QvSnesDspStep(apu->dsp);
  StepTimers(apu);
  apu->cycles += 1;
}

// RAM, not a register at $F0-$FF and not the mapped boot ROM.
static inline bool PlainRam(const QvSnesApu* apu, uint16_t address) {
  return (address & 0xFFF0) != 0x00F0 && (address < 0xFFC0 || !apu->romMapped);
}

static inline uint8_t ModuleRead(QvSnesApu* apu, uint16_t address) {
  if (PlainRam(apu, address)) return apu->ram[address];
  return QvSnesApuRead(apu, address);
}

// ---- The unwatched run ----
// With no hook installed and the processor on the module's own callbacks, a
// run gives the processor the module's memory map inline: a cycle is a count
// and one compare against the next sample's cycle, a RAM byte one load. The
// timers are left as they were at a known cycle and brought up to date only
// where they can be seen (a read of $FD-$FF, a write of $F1 or $FA-$FC, the
// run's end): a countdown runs the same whether or not its timer does, down
// to 0 and then once every period, so the steps a running timer took since
// then follow from the cycle counts. The DSP's voices likewise stay in lanes
// from sample to sample and go back to its record only when the processor
// reaches its registers ($F3) and at the run's end. Nothing but a hook looks
// at the module during a run, and nothing but a hook can install one.

static uint32_t Period(int timer) { return timer == 2 ? 16 : 128; }

// A countdown elapsed cycles on: it goes down to 0, and each cycle that
// starts at 0 reloads it to the period before the decrement.
static uint8_t CountdownAfter(uint8_t countdown, uint32_t period, uint32_t elapsed) {
  if (elapsed <= countdown) return uint8_t(countdown - elapsed);
  uint32_t sinceReload = (elapsed - countdown - 1) & (period - 1);  // periods are powers of two
  return uint8_t(period - 1 - sinceReload);
}

// n steps of a running timer at once: the divider meets its target (0 acts
// as 256, and a divider past the target wraps round to it) and restarts from
// 0, the counter going up by one at each meeting.
static void StepTimerTimes(QvSnesApuTimer& t, uint32_t n) {
  const uint32_t toTarget = uint32_t((t.target - t.divider - 1) & 255) + 1;
  if (n < toTarget) {
    t.divider = uint8_t(t.divider + n);
    return;
  }
  n -= toTarget;
  const uint32_t period = t.target ? t.target : 256;
  t.counter = uint8_t((t.counter + 1 + n / period) & 15);
  t.divider = uint8_t(n % period);
}

// The cycle at whose start the timers' fields are exact, and the DSP's
// voices held between the run's samples.
struct TimerSync {
  QvSnesApu* apu;
  uint32_t synced;
  QvDspHeld* held;
};

// The timers as of the start of the cycle now: a running timer steps at
// every cycle that starts with its countdown at 0.
static void CatchUpTimers(TimerSync* sync, uint32_t now) {
  const uint32_t elapsed = now - sync->synced;
  for (int i = 0; i < 3; ++i) {
    QvSnesApuTimer& t = sync->apu->timers[i];
    const uint32_t period = Period(i);
    if (t.enabled && elapsed > t.countdown) StepTimerTimes(t, (elapsed - t.countdown - 1) / period + 1);
    t.countdown = CountdownAfter(t.countdown, period, elapsed);
  }
  sync->synced = now;
}

// A register or the boot ROM; after is the cycle after the read's own, whose
// timer step the read sees.
// $F3 reaches the DSP's registers: its held voices go back first.
__attribute__((noinline)) static uint8_t RunIoRead(TimerSync* sync, uint16_t address, uint32_t after) {
  if (address >= 0xFD && address <= 0xFF) CatchUpTimers(sync, after);
  if (address == 0xF3) QvSnesDspRelease(sync->apu->dsp, sync->held);
  return QvSnesApuRead(sync->apu, address);
}

// Timers start, stop and take their targets only after the write's own cycle.
__attribute__((noinline)) static void RunIoWrite(TimerSync* sync, uint16_t address, uint8_t value, uint32_t after) {
  if (address == 0xF1 || (address >= 0xFA && address <= 0xFC)) CatchUpTimers(sync, after);
  if (address == 0xF3) QvSnesDspRelease(sync->apu->dsp, sync->held);
  QvSnesApuWrite(sync->apu, address, value);
}

__attribute__((noinline)) static void RunSample(TimerSync* sync) { QvSnesDspStepHeld(sync->apu->dsp, sync->held); }

// The module as the processor's bus during an unwatched run. Only the run's
// own frame holds it, so its counts stay in registers.
struct ModuleBus {
  QvSnesApu* apu;
  TimerSync* sync;
  uint32_t c;       // the cycle counter
  uint32_t sample;  // the next cycle that starts with a sample (a multiple of 32)

  QV_SPC_INLINE void Cycle() {
    const uint32_t now = c++;
    if (__builtin_expect(now == sample, 0)) {
      RunSample(sync);
      sample += 32;
    }
  }
  // The ports ($F4-$F9) and the DSP's address ($F2) are plain bytes of the
  // module that a driver polls and writes all the time: they take no call.
  QV_SPC_INLINE uint8_t Read(uint16_t a) {
    Cycle();
    if (__builtin_expect(uint16_t(a - 0xF0) < 16 || (a >= 0xFFC0 && apu->romMapped), 0)) {
      if (uint16_t(a - 0xF4) < 6) return apu->inputs[a - 0xF4];
      if (a == 0xF2) return apu->dspAddress;
      return RunIoRead(sync, a, c);
    }
    return apu->ram[a];
  }
  QV_SPC_INLINE void Write(uint16_t a, uint8_t v) {
    Cycle();
    if (__builtin_expect(uint16_t(a - 0xF0) < 16, 0)) {
      // Every write also lands in RAM, under the registers too.
      if (uint16_t(a - 0xF4) < 4) {
        apu->outputs[a - 0xF4] = v;
      } else if (uint16_t(a - 0xF8) < 2) {
        apu->inputs[a - 0xF4] = v;
      } else if (a == 0xF2) {
        apu->dspAddress = v;
      } else {
        RunIoWrite(sync, a, v, c);
        return;
      }
      apu->ram[a] = v;
    } else {
      apu->ram[a] = v;
    }
  }
  QV_SPC_INLINE void Idle(int /*waiting*/) { Cycle(); }
  // A sample among them is made on its own cycle.
  QV_SPC_INLINE void Idles(int k) {
    if (__builtin_expect(sample - c < uint32_t(k), 0)) {
      for (int i = 0; i < k; ++i) Cycle();
    } else {
      c += uint32_t(k);
    }
  }
};

static bool AnyHook() {
  const QvSnesApuHooks& h = g_hooks;
  return h.opcode || h.read || h.write || h.secondWrite || h.dspRead || h.dspWrite || h.sample;
}

static int32_t UnwatchedRun(QvSnesApu* apu, int32_t cycles) {
  QvDspHeld held;
  held.loaded = false;
  TimerSync sync{apu, apu->cycles, &held};
  ModuleBus bus{apu, &sync, apu->cycles, (apu->cycles + 31) & ~31u};
  // The processor's registers in the run's own frame: nothing else reads
  // them during the run.
  QvSnesSpc regs = *apu->processor;
  QvSpcExec<ModuleBus> core{&regs, bus};
  const uint32_t start = bus.c;
  const uint32_t end = start + uint32_t(cycles);
  // The run overshoots its end by less than an instruction (at most 12
  // cycles), so the distance to the end stays well within 31 bits.
  do {
    core.Step();
  } while (int32_t(bus.c - end) < 0);
  QvSnesDspRelease(apu->dsp, &held);
  *apu->processor = regs;
  apu->cycles = bus.c;
  CatchUpTimers(&sync, bus.c);
  const uint32_t ran = bus.c - start;
  return ran > uint32_t(INT32_MAX) ? INT32_MAX : int32_t(ran);
}

int32_t QvSnesApuRun(QvSnesApu* apu, int32_t cycles) {
  QvSnesSpc* p = apu->processor;
  if (cycles <= 0) return 0;
  if (!AnyHook() && p->owner == apu && p->read == QvSnesApuBusRead && p->write == QvSnesApuBusWrite &&
      p->idle == QvSnesApuBusIdle)
    return UnwatchedRun(apu, cycles);
  // 64 bits: a request near the i32 limit may overshoot it by an instruction.
  int64_t sum = 0;
  while (sum < cycles) {
    if (g_hooks.opcode && !p->resetPending) g_hooks.opcode(apu, p->pc);
    uint32_t before = apu->cycles;
    QvSnesSpcStep(p);
    sum += int64_t(uint32_t(apu->cycles - before));
  }
  return sum > INT32_MAX ? INT32_MAX : int32_t(sum);
}

uint8_t QvSnesApuRead(QvSnesApu* apu, uint16_t address) {
  if (PlainRam(apu, address)) return apu->ram[address];
  switch (address) {
    case 0xF0:
    case 0xF1:
    case 0xFA:
    case 0xFB:
    case 0xFC:
      return 0;
    case 0xF2:
      return apu->dspAddress;
    case 0xF3: {
      uint8_t reg = uint8_t(apu->dspAddress & 0x7F);
      uint8_t value = QvSnesDspRead(apu->dsp, reg);
      if (g_hooks.dspRead) g_hooks.dspRead(apu, reg, value);
      return value;
    }
    case 0xF4:
    case 0xF5:
    case 0xF6:
    case 0xF7:
      return apu->inputs[address - 0xF4];
    case 0xF8:
    case 0xF9:
      return apu->inputs[4 + (address - 0xF8)];
    case 0xFD:
    case 0xFE:
    case 0xFF: {
      QvSnesApuTimer& t = apu->timers[address - 0xFD];
      uint8_t value = t.counter;
      t.counter = 0;
      return value;
    }
    default:
      break;
  }
  if (address >= 0xFFC0 && apu->romMapped) return QvSnesIplRom()[address - 0xFFC0];
  return apu->ram[address];
}

void QvSnesApuWrite(QvSnesApu* apu, uint16_t address, uint8_t value) {
  // Every write also lands in RAM, under the I/O registers and the ROM too.
  if ((address & 0xFFF0) != 0x00F0) {
    apu->ram[address] = value;
    return;
  }
  switch (address) {
    case 0xF1:
      for (int i = 0; i < 3; ++i) {
        QvSnesApuTimer& t = apu->timers[i];
        uint8_t on = uint8_t((value >> i) & 1);
        // Only a timer that starts now begins from zero.
        if (!t.enabled && on) {
          t.divider = 0;
          t.counter = 0;
        }
        t.enabled = on;
      }
      if (value & 0x10) apu->inputs[0] = apu->inputs[1] = 0;
      if (value & 0x20) apu->inputs[2] = apu->inputs[3] = 0;
      apu->romMapped = uint8_t((value >> 7) & 1);
      break;
    case 0xF2:
      apu->dspAddress = value;
      break;
    case 0xF3:
      // $80-$FF are read-only mirrors of the registers.
      if (apu->dspAddress < 0x80) {
        if (g_hooks.dspWrite) g_hooks.dspWrite(apu, apu->dspAddress, value);
        QvSnesDspWrite(apu->dsp, apu->dspAddress, value);
      }
      break;
    case 0xF4:
    case 0xF5:
    case 0xF6:
    case 0xF7:
      apu->outputs[address - 0xF4] = value;
      break;
    case 0xF8:
    case 0xF9:
      apu->inputs[4 + (address - 0xF8)] = value;
      break;
    case 0xFA:
    case 0xFB:
    case 0xFC:
      apu->timers[address - 0xFA].target = value;
      break;
    default:
      break;
  }
  apu->ram[address] = value;
}

uint8_t QvSnesApuBusRead(void* owner, uint16_t address) {
  auto* apu = static_cast<QvSnesApu*>(owner);
  QvSnesApuCycle(apu);
  uint8_t value = ModuleRead(apu, address);
  if (g_hooks.read) g_hooks.read(apu, address, value);
  return value;
}

void QvSnesApuBusWrite(void* owner, uint16_t address, uint8_t value) {
  auto* apu = static_cast<QvSnesApu*>(owner);
  QvSnesApuCycle(apu);
  if (g_hooks.write) g_hooks.write(apu, address, value);
  if (g_hooks.secondWrite) g_hooks.secondWrite(apu, address, value);
  QvSnesApuWrite(apu, address, value);
}

void QvSnesApuBusIdle(void* owner, int waiting) {
  (void)waiting;
  QvSnesApuCycle(static_cast<QvSnesApu*>(owner));
}

void QvSnesApuState(QvSnesApu* apu, QvStateBuf* b) {
  QvStateBufBools(b, &apu->romMapped, nullptr);
  QvStateBufBytes(b, &apu->dspAddress, &apu->inputs[0], &apu->inputs[1], &apu->inputs[2], &apu->inputs[3],
                  &apu->inputs[4], &apu->inputs[5], &apu->outputs[0], &apu->outputs[1], &apu->outputs[2],
                  &apu->outputs[3], nullptr);
  QvStateBufInts(b, &apu->cycles, nullptr);
  for (QvSnesApuTimer& t : apu->timers) {
    QvStateBufBools(b, &t.enabled, nullptr);
    QvStateBufBytes(b, &t.countdown, &t.divider, &t.target, &t.counter, nullptr);
  }
  QvStateBufByteArray(b, apu->ram, int32_t(sizeof apu->ram));
  QvSnesSpcState(apu->processor, b);
  QvSnesDspState(apu->dsp, b);
}
