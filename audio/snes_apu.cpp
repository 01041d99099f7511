#include "audio/snes_apu.h"

#include <cstdlib>
#include <cstring>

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

// A run with no hook installed and the processor on the module's own
// callbacks. While it lasts the processor's owner is this record and a cycle
// costs one compare against the next event: a sample, or a cycle that starts
// with a running timer's countdown at 0. A countdown runs the same whether or
// not its timer does, down to 0 and then once every period, so its field is
// left as it was when the run began and brought up to date when the run ends;
// a running timer's steps fall on cycles known in advance. Everything else
// (dividers, counters, the cycle counter) stays exact.
struct FastRun {
  QvSnesApu* apu;
  uint32_t synced;    // the cycle at whose start the countdown fields are exact
  uint32_t due[3];    // the next cycle that starts with timer i's countdown at 0
  uint8_t running;    // bit i: timer i runs, so due[i] is an event
  uint32_t timerDue;  // the earliest due[i] of a running timer
  uint32_t next;      // the earlier of timerDue and the next sample's cycle
};

static uint32_t Period(int timer) { return timer == 2 ? 16 : 128; }

// A countdown elapsed cycles on: it goes down to 0, and each cycle that
// starts at 0 reloads it to the period before the decrement.
static uint8_t CountdownAfter(uint8_t countdown, uint32_t period, uint32_t elapsed) {
  if (elapsed <= countdown) return uint8_t(countdown - elapsed);
  uint32_t sinceReload = (elapsed - countdown - 1) & (period - 1);  // periods are powers of two
  return uint8_t(period - 1 - sinceReload);
}

// The next event from the cycle now on: the soonest running timer's or the
// next sample's (a multiple of 32), compared as distances across the wrap.
static void PickNext(FastRun* r, uint32_t now) {
  uint32_t toSample = ((now + 31) & ~31u) - now;
  uint32_t toTimer = UINT32_MAX;
  for (int i = 0; i < 3; ++i) {
    if ((r->running >> i) & 1 && r->due[i] - now < toTimer) toTimer = r->due[i] - now;
  }
  r->timerDue = now + toTimer;  // meaningful while a timer runs
  r->next = now + (toTimer < toSample ? toTimer : toSample);
}

// The timers that run from the cycle now on, with their next steps.
static void FindRunning(FastRun* r, uint32_t now) {
  const QvSnesApuTimer* ts = r->apu->timers;
  r->running = 0;
  for (int i = 0; i < 3; ++i) {
    if (!ts[i].enabled) continue;
    r->running = uint8_t(r->running | (1 << i));
    r->due[i] = now + CountdownAfter(ts[i].countdown, Period(i), now - r->synced);
  }
}

// The countdown fields as of the start of the cycle now.
static void CatchUpCountdowns(FastRun* r, uint32_t now) {
  QvSnesApuTimer* ts = r->apu->timers;
  for (int i = 0; i < 3; ++i) ts[i].countdown = CountdownAfter(ts[i].countdown, Period(i), now - r->synced);
  r->synced = now;
}

__attribute__((noinline)) static void FastEvent(FastRun* r, uint32_t c) {
  QvSnesApu* apu = r->apu;
  if ((c & 31) == 0) QvSnesDspStep(apu->dsp);
  if (r->running && c == r->timerDue) {
    for (int i = 0; i < 3; ++i) {
      if (!((r->running >> i) & 1) || r->due[i] != c) continue;
      StepTimer(apu->timers[i]);
      r->due[i] = c + Period(i);
    }
  }
  PickNext(r, c + 1);
}

// RAM, not a register at $F0-$FF and not the mapped boot ROM.
static inline bool PlainRam(const QvSnesApu* apu, uint16_t address) {
  return (address & 0xFFF0) != 0x00F0 && (address < 0xFFC0 || !apu->romMapped);
}

static inline uint8_t ModuleRead(QvSnesApu* apu, uint16_t address) {
  if (PlainRam(apu, address)) return apu->ram[address];
  return QvSnesApuRead(apu, address);
}

static inline void ModuleWrite(QvSnesApu* apu, uint16_t address, uint8_t value) {
  if ((address & 0xFFF0) == 0x00F0) {
    QvSnesApuWrite(apu, address, value);
  } else {
    apu->ram[address] = value;
  }
}

// Timers start and stop at $F1 (the cycle of the write is already counted):
// the schedule follows the new set of running timers.
static void FastControlWrite(FastRun* r, uint8_t value) {
  QvSnesApu* apu = r->apu;
  QvSnesApuWrite(apu, 0xF1, value);
  FindRunning(r, apu->cycles);
  PickNext(r, apu->cycles);
}

static inline void FastModuleWrite(FastRun* r, uint16_t address, uint8_t value) {
  if (address == 0xF1) {
    FastControlWrite(r, value);
  } else {
    ModuleWrite(r->apu, address, value);
  }
}

// The bus callbacks count the cycle before its event: no part of an event
// reads the cycle counter. The event's path is a call of its own, so the
// common path (a compare and the access) saves no registers.
__attribute__((noinline)) static uint8_t FastReadAfterEvent(FastRun* r, uint32_t c, uint16_t address) {
  FastEvent(r, c);
  return ModuleRead(r->apu, address);
}

__attribute__((noinline)) static void FastWriteAfterEvent(FastRun* r, uint32_t c, uint16_t address, uint8_t value) {
  FastEvent(r, c);
  FastModuleWrite(r, address, value);
}

static uint8_t FastRead(void* owner, uint16_t address) {
  auto* r = static_cast<FastRun*>(owner);
  uint32_t c = r->apu->cycles++;
  if (__builtin_expect(c == r->next, 0)) return FastReadAfterEvent(r, c, address);
  return ModuleRead(r->apu, address);
}

static void FastWrite(void* owner, uint16_t address, uint8_t value) {
  auto* r = static_cast<FastRun*>(owner);
  uint32_t c = r->apu->cycles++;
  if (__builtin_expect(c == r->next, 0)) return FastWriteAfterEvent(r, c, address, value);
  FastModuleWrite(r, address, value);
}

static void FastIdle(void* owner, int waiting) {
  (void)waiting;
  auto* r = static_cast<FastRun*>(owner);
  uint32_t c = r->apu->cycles++;
  if (__builtin_expect(c == r->next, 0)) FastEvent(r, c);
}

static bool AnyHook() {
  const QvSnesApuHooks& h = g_hooks;
  return h.opcode || h.read || h.write || h.secondWrite || h.dspRead || h.dspWrite || h.sample;
}

int32_t QvSnesApuRun(QvSnesApu* apu, int32_t cycles) {
  QvSnesSpc* p = apu->processor;
  // 64 bits: a request near the i32 limit may overshoot it by an instruction.
  int64_t sum = 0;
  // Nothing but a hook can look at the module during a run, and nothing but a
  // hook can install one.
  if (!AnyHook() && p->owner == apu && p->read == QvSnesApuBusRead && p->write == QvSnesApuBusWrite &&
      p->idle == QvSnesApuBusIdle) {
    FastRun r{apu, apu->cycles, {0, 0, 0}, 0, 0, 0};
    FindRunning(&r, apu->cycles);
    PickNext(&r, apu->cycles);
    p->owner = &r;
    p->read = FastRead;
    p->write = FastWrite;
    p->idle = FastIdle;
    while (sum < cycles) {
      uint32_t before = apu->cycles;
      QvSnesSpcStep(p);
      sum += int64_t(uint32_t(apu->cycles - before));
    }
    p->owner = apu;
    p->read = QvSnesApuBusRead;
    p->write = QvSnesApuBusWrite;
    p->idle = QvSnesApuBusIdle;
    CatchUpCountdowns(&r, apu->cycles);
  } else {
    while (sum < cycles) {
      if (g_hooks.opcode && !p->resetPending) g_hooks.opcode(apu, p->pc);
      uint32_t before = apu->cycles;
      QvSnesSpcStep(p);
      sum += int64_t(uint32_t(apu->cycles - before));
    }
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
