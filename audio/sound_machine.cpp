// The sound machine's host side: the record's life, runs of the driver's
// fiber, the hardware operations the driver calls, the samples, the port-event
// log and the QVSM state image with its replay.
#include "audio/sound_machine.h"

#include <bit>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "audio/driver_cost.h"
#include "audio/sound_driver_entry.h"
#include "base/env_switch.h"
#include "base/le.h"
#include "base/note.h"
#include "platform/fiber.h"

// Runs the sound driver on a fiber against a cycle clock and keeps the DSP, timers and ports in
// step with it. A run sets a budget and enters the fiber; each hardware operation works at the
// access stamp, and DSP accesses first render the frames due by then. Frames still missing at the
// end of the run are made after the fiber yields. Port writes and runs are logged after the latest
// snapshot, so that snapshot plus log rebuilds the present state by replay. Every reset, join or
// adopted snapshot must therefore take a new snapshot and empty the log together.
static_assert(std::endian::native == std::endian::little, "the snapshot is stored as it lies in memory");

static QvEnvSwitch g_voiceMaskSwitch{"QV_DSP_VOICEMASK"};
static QvEnvSwitch g_konTraceSwitch{"QV_DSP_KONTRACE"};

static constexpr uint16_t kBootEntry = 0xFFC0;
static constexpr uint16_t kMainLoopEntry = 0x0299;
// Bounds the stack buffer in the sample maker and the largest count a sample sink is handed at
// once.
static constexpr int kChunkFrames = 256;
static constexpr int kFirstEventCapacity = 256;
// The join point leaves a shorter log alone, so that the large snapshot copy is not made on every
// pass.
static constexpr int kJoinPointEvents = 64;

static QvSoundMachine* Machine(void* machine) { return static_cast<QvSoundMachine*>(machine); }

void QvSoundMachineTestReset() {
  QvEnvForget(&g_voiceMaskSwitch);
  QvEnvForget(&g_konTraceSwitch);
}

// The low eight bits of the hexadecimal setting, so a negative one masks by
// its low byte.
static void ApplyVoiceMask(QvSoundMachine* m) {
  if (QvEnvOn(&g_voiceMaskSwitch)) m->dsp.voiceMask = uint8_t(strtol(QvEnvValue(&g_voiceMaskSwitch), nullptr, 16));
}

// The stamp is whatever accessCycle holds, so it must be set before the operation that reports.
static void Event(QvSoundMachine* m, int kind, uint8_t reg, uint8_t value) {
  if (m->eventSink) m->eventSink(m->eventCtx, kind, reg, value, m->accessCycle);
}

// Value initialisation leaves the fiber, log, sinks and hooks null or zero, which the reset below
// relies on when it frees the old fiber.
QvSoundMachine* QvSoundMachineCreate(const QvSndtCost* costRecords) {
  QvSoundMachine* m = new (std::nothrow) QvSoundMachine{};
  if (!m) return nullptr;
  m->ops.context = m;
  m->ops.dspWrite = QvSoundMachineOpDspWrite;
  m->ops.dspRead = QvSoundMachineOpDspRead;
  m->ops.portRead = QvSoundMachineOpPortRead;
  m->ops.portWrite = QvSoundMachineOpPortWrite;
  m->ops.timerRead = QvSoundMachineOpTimerRead;
  m->ops.controlWrite = QvSoundMachineOpControlWrite;
  m->ops.ramWrite = QvSoundMachineOpRamWrite;
  m->ops.idle = QvSoundMachineIdle;
  m->costRecords = costRecords;
  // A failed allocation here is tolerated: the machine still runs, snapshots do nothing and saving
  // returns 0.
  m->snap = new (std::nothrow) QvSoundMachineSnap{};
  QvSoundMachineReset(m);
  return m;
}

void QvSoundMachineFree(QvSoundMachine* m) {
  if (!m) return;
  // The log grows by realloc and so goes back through free; the snapshot and the record come from
  // new.
  QvFiberFree(m->fiber);
  delete m->snap;
  free(m->events);
  delete m;
}

// Sinks, hooks and the heard and singleSample settings survive a reset; only the emulated state,
// clock and log start over.
void QvSoundMachineReset(QvSoundMachine* m) {
  if (!m) return;
  memset(m->ram, 0, sizeof m->ram);
  QvSndDspReset(&m->dsp, m->ram);
  ApplyVoiceMask(m);
  memset(m->timers, 0, sizeof m->timers);
  memset(m->portsIn, 0, sizeof m->portsIn);
  memset(m->portsOut, 0, sizeof m->portsOut);
  m->iplRom = 1;
  m->samplesMade = 0;
  memset(m->ring, 0, sizeof m->ring);
  m->ringIndex = 0;
  QvSoundMachineRestart(m, kQvSoundMachineModeReset, 0, kBootEntry);
  // Taken after the restart, which sets the clock to 0, so that the image carries the cleared
  // state with its matching cycle count.
  QvSoundMachineSnapshot(m, 0);
  m->eventCount = 0;
}

// The result includes any overshoot: from cycle 1000 with n = 500 the budget is 1500, and a driver
// that yields at 1503 gives 503.
uint32_t QvSoundMachineRun(QvSoundMachine* m, int64_t n) {
  if (!m || n <= 0) return 0;
  const uint64_t start = m->cycles;
  m->budget = start + uint64_t(n);
  // Logged before the fiber is entered, because a join point inside the run keeps the last event
  // as the run in progress.
  QvSoundMachineLogEvent(m, kQvSoundMachineEventRun, 0, 0, m->budget);
  QvFiberEnter(m->fiber);
  QvSoundMachineCatchUp(m);
  return uint32_t(m->cycles - start);
}

uint64_t QvSoundMachineCycles(const QvSoundMachine* m) { return m ? m->cycles : 0; }

void QvSoundMachineWritePort(QvSoundMachine* m, int port, uint8_t value) {
  if (!m) return;
  m->portsIn[port & 3] = value;
  // The event needs no cycle of its own: its place between the run events tells a replay when the
  // write happened.
  QvSoundMachineLogEvent(m, kQvSoundMachineEventPortWrite, uint8_t(port & 3), value, 0);
}

uint8_t QvSoundMachineReadPort(const QvSoundMachine* m, int port) { return m ? m->portsOut[port & 3] : 0; }

void QvSoundMachineRecentSamples(const QvSoundMachine* m, int16_t* out, int n) {
  if (!m || !out || n <= 0) return;
  if (n > 1024) n = 1024;
  for (int i = 0; i < n; i++) {
    // The unsigned subtraction may wrap, which is harmless since 1024 divides 2^32: with ringIndex
    // 5 and n = 10 the first slot is 1019 and the last is 4.
    const uint32_t slot = (m->ringIndex + uint32_t(i) - uint32_t(n)) & 1023;
    out[2 * i] = m->ring[slot][0];
    out[2 * i + 1] = m->ring[slot][1];
  }
}

void QvSoundMachineCatchUp(QvSoundMachine* m) {
  if (m) QvSoundMachineMakeSamples(m, QvSoundMachineFramesDue(m->cycles));
}

int QvSoundMachineVoiceCount(const QvSoundMachine* m) {
  if (!m) return 0;
  int count = 0;
  // Counts voices whose envelope is not zero, so a voice still fading out after its release is
  // included.
  for (const QvSnesDspVoice& v : m->dsp.voices) count += v.envelope != 0;
  return count;
}

void QvSoundMachineSetEventSink(QvSoundMachine* m,
                                void (*fn)(void* ctx, int kind, uint8_t reg, uint8_t value, uint64_t accessCycle),
                                void* ctx) {
  if (!m) return;
  m->eventSink = fn;
  m->eventCtx = ctx;
}

void QvSoundMachineSetSampleSink(QvSoundMachine* m, void (*fn)(void* ctx, const int16_t* frames, int count),
                                 void* ctx) {
  if (!m) return;
  m->sampleSink = fn;
  m->sampleCtx = ctx;
}

void QvSoundMachineSetStepHook(QvSoundMachine* m, void (*fn)(void* ctx, uint16_t address, uint64_t cycles),
                               void* ctx) {
  if (!m) return;
  m->stepHook = fn;
  m->stepCtx = ctx;
}

// Does nothing when due is already reached, so callers may ask repeatedly. ringIndex runs freely
// and is masked only on use, while samplesMade ties the output to the clock.
void QvSoundMachineMakeSamples(QvSoundMachine* m, uint64_t due) {
  int16_t wrapped[kChunkFrames * 2];
  while (m->samplesMade < due) {
    const uint64_t left = due - m->samplesMade;
    const int k = m->singleSample ? 1 : int(left < uint64_t(kChunkFrames) ? left : uint64_t(kChunkFrames));
    // A chunk is made in the ring where it fits before the ring's end.
    const uint32_t slot = m->ringIndex & 1023;
    const int16_t* frames = &m->ring[slot][0];
    // With slot 900 and k = 256 the chunk would end at 1156, past the ring, so it is rendered
    // aside and copied frame by frame with the index masked.
    if (slot + uint32_t(k) <= 1024) {
      QvSndDspRender(&m->dsp, &m->ring[slot][0], k);
      m->ringIndex += uint32_t(k);
    } else {
      QvSndDspRender(&m->dsp, wrapped, k);
      for (int i = 0; i < k; i++) {
        m->ring[m->ringIndex & 1023][0] = wrapped[2 * i];
        m->ring[m->ringIndex & 1023][1] = wrapped[2 * i + 1];
        m->ringIndex++;
      }
      frames = wrapped;
    }
    // A replay renders the same frames again to rebuild the DSP state; they must not be heard or
    // counted twice.
    if (m->heard && !m->replaying) {
      QvSnesDspSampleCountAdd(uint64_t(k));
      for (int i = 0; i < k; i++) QvSnesDspRawPcm(frames[2 * i], frames[2 * i + 1]);
    }
    if (m->sampleSink) m->sampleSink(m->sampleCtx, frames, k);
    m->samplesMade += uint64_t(k);
  }
}

// ---- The hardware operations of the driver ----

void QvSoundMachineOpDspWrite(void* machine, uint8_t reg, uint8_t value) {
  QvSoundMachine* m = Machine(machine);
  // Frames before the access are rendered with the old register value; writing first would let the
  // change reach back into them.
  QvSoundMachineMakeSamples(m, QvSoundMachineFramesDue(m->accessCycle));
  const uint8_t used = QvSndDspWrite(&m->dsp, reg, value);
  if (used == 0x4C && value != 0 && m->heard && !m->replaying && QvEnvSet(&g_konTraceSwitch))
    QvSnesDspKeyOnTrace(m->dsp.voices, value);
  Event(m, 'D', used, value);
}

uint8_t QvSoundMachineOpDspRead(void* machine, uint8_t reg) {
  QvSoundMachine* m = Machine(machine);
  // Rendering can change what a register reads, so the DSP is brought up to the access first.
  QvSoundMachineMakeSamples(m, QvSoundMachineFramesDue(m->accessCycle));
  const uint8_t value = QvSndDspRead(&m->dsp, reg);
  Event(m, 'd', uint8_t(reg & 0x7F), value);
  return value;
}

uint8_t QvSoundMachineOpPortRead(void* machine, int port) {
  QvSoundMachine* m = Machine(machine);
  const uint8_t value = m->portsIn[port & 3];
  Event(m, 'p', uint8_t(port & 3), value);
  return value;
}

void QvSoundMachineOpPortWrite(void* machine, int port, uint8_t value) {
  QvSoundMachine* m = Machine(machine);
  m->portsOut[port & 3] = value;
  Event(m, 'P', uint8_t(port & 3), value);
}

// Counts only ticks strictly before c, so a tick at c itself is seen by a later access. Timers 0
// and 1 tick every 128 cycles, timer 2 every 16.
void QvSoundMachineTimerAdvance(QvSoundMachine* m, int t, uint64_t c) {
  if (t < 0 || t > 2) return;
  QvSoundMachineTimer& timer = m->timers[t];
  const uint64_t period = t < 2 ? 128 : 16;
  if (timer.nextTick >= c) return;
  // Rounds up to the first grid point not before c: nextTick 128 and c = 300 give two periods, so
  // 384.
  if (!timer.enabled) {
    // The grid is kept: a timer enabled later ticks on the same phase.
    timer.nextTick += (c - timer.nextTick + period - 1) / period * period;
    return;
  }
  while (timer.nextTick < c) {
    timer.stage = uint8_t(timer.stage + 1);  // a target of 0 is reached after 256 ticks
    // The test is for equality, so a target lowered below the present stage is met only after the
    // stage has wrapped through 255.
    if (timer.stage == timer.target) {
      timer.output = uint8_t((timer.output + 1) & 0x0F);
      timer.stage = 0;
    }
    timer.nextTick += period;
  }
}

uint8_t QvSoundMachineOpTimerRead(void* machine, int t) {
  QvSoundMachine* m = Machine(machine);
  if (t < 0 || t > 2) return 0;
  QvSoundMachineTimerAdvance(m, t, m->accessCycle);
  const uint8_t value = m->timers[t].output;
  // Reading consumes the count. As it has four bits, 16 target hits between two reads look like
  // none.
  m->timers[t].output = 0;
  Event(m, 't', uint8_t(t), value);
  return value;
}

void QvSoundMachineOpControlWrite(void* machine, uint8_t reg, uint8_t value) {
  QvSoundMachine* m = Machine(machine);
  // Ticks before the write must count under the old enable bits and targets, so all three timers
  // are settled before either changes.
  for (int t = 0; t < 3; t++) QvSoundMachineTimerAdvance(m, t, m->accessCycle);
  if (reg == 0xF1) {
    for (int t = 0; t < 3; t++) {
      const uint8_t on = (value >> t) & 1;
      // Only a change from off to on clears the counts; writing 1 to a running timer leaves its
      // stage and output alone.
      if (!m->timers[t].enabled && on) {
        m->timers[t].stage = 0;
        m->timers[t].output = 0;
      }
      m->timers[t].enabled = on;
    }
    // These clears are not logged, since a replay runs the same driver code and makes them again.
    if (value & 0x10) m->portsIn[0] = m->portsIn[1] = 0;
    if (value & 0x20) m->portsIn[2] = m->portsIn[3] = 0;
    m->iplRom = (value >> 7) & 1;
  } else if (reg >= 0xFA && reg <= 0xFC) {
    m->timers[reg - 0xFA].target = value;
  }
  Event(m, 'C', reg, value);
}

void QvSoundMachineOpRamWrite(void* machine, uint16_t address, uint8_t value) {
  QvSoundMachine* m = Machine(machine);
  // The byte is not stored here. The DSP shares this RAM, so the store has to come after this call
  // for earlier frames to use the old contents.
  QvSoundMachineMakeSamples(m, QvSoundMachineFramesDue(m->accessCycle));
  if (m->ramWriteHook) m->ramWriteHook(m->eventCtx, address, value, m->accessCycle);
}

void QvSoundMachineIdle(void* machine) {
  QvSoundMachine* m = Machine(machine);
  for (;;) {
    // Each time the fiber is resumed the whole budget is used up at once, so the caller's clock
    // still advances although no driver code runs.
    if (m->cycles < m->budget) m->cycles = m->budget;
    QvSoundMachineYield(m);
  }
}

// ---- Join point, snapshot and the event log ----

void QvSoundMachineJoinPoint(void* machine) {
  QvSoundMachine* m = Machine(machine);
  // During a replay the log is being rebuilt on top of the loaded snapshot, and folding it would
  // move that base.
  if (m->eventCount < kJoinPointEvents || m->replaying) return;
  QvSoundMachineCatchUp(m);
  // Kind 1 is resumed at the main loop's entry with a fresh native stack, so RAM, DSP, timers and
  // ports must hold all the driver needs at this point.
  QvSoundMachineSnapshot(m, 1);
  // The run in progress stays, so that a replay reaches this run's end.
  m->events[0] = m->events[m->eventCount - 1];
  m->eventCount = 1;
}

void QvSoundMachineRepeatIdlePass(QvSoundMachine* m, uint64_t from, uint64_t portAt, uint64_t timerAt) {
  // The shortcut copies the effects of the standard operations and join point only; with others
  // installed, or a step hook watching, every pass has to run for real.
  if (m->stepHook || m->joinFn != QvSoundMachineJoinPoint || m->joinCtx != m || m->ops.context != m ||
      m->ops.portRead != QvSoundMachineOpPortRead || m->ops.timerRead != QvSoundMachineOpTimerRead)
    return;
  // Guards the division below against a pass of zero length and the subtraction against a budget
  // already reached.
  if (m->cycles <= from || m->budget <= m->cycles) return;
  const uint64_t pass = m->cycles - from;
  // A pass that starts at s charges nothing at s + pass or later: none of
  // these yields.
  uint64_t n = (m->budget - m->cycles) / pass;
  // The ports change only between runs; timer 0 counts at the tick where its
  // stage meets the target, and a read after that tick sees it.
  const QvSoundMachineTimer& t = m->timers[0];
  if (t.enabled) {
    // Ticks still needed, from 1 to 256: target 16 at stage 10 gives 6, and target 0 at stage 0
    // gives 256. The first of them falls at nextTick, hence ticks - 1 periods more.
    const uint64_t ticks = uint64_t((t.target - t.stage - 1) & 0xFF) + 1;
    const uint64_t meets = t.nextTick + (ticks - 1) * 128;
    // A read exactly at the meeting tick still sees 0, so rounding down is enough: meets 2000,
    // timerAt 1030 and pass 40 allow 24 passes, the last reading at 1990.
    const uint64_t quiet = meets >= timerAt ? (meets - timerAt) / pass : 0;
    if (quiet < n) n = quiet;
  }
  if (n == 0) return;
  // Without a sink the loop has no lasting effect, as accessCycle is set to its final value below.
  if (m->eventSink) {
    for (uint64_t j = 1; j <= n; j++) {
      m->accessCycle = portAt + j * pass;
      Event(m, 'p', 0, m->portsIn[0]);
      m->accessCycle = timerAt + j * pass;
      Event(m, 't', 0, 0);
    }
  }
  m->cycles += n * pass;
  m->instrStart += n * pass;
  m->accessCycle = timerAt + n * pass;
  // Moves the stage on to the last skipped read; the limit on n keeps the target from being met,
  // so the output stays 0.
  QvSoundMachineTimerAdvance(m, 0, m->accessCycle);
}

void QvSoundMachineSnapshot(QvSoundMachine* m, uint32_t kind) {
  QvSoundMachineSnap* s = m->snap;
  if (!s) return;
  s->kind = kind;
  // Reserved fields are written as zero so that they do not carry stray values into a saved image.
  s->reserved4 = 0;
  s->cycles = m->cycles;
  s->samplesMade = m->samplesMade;
  memcpy(s->ram, m->ram, sizeof s->ram);
  memcpy(s->dsp, &m->dsp, sizeof s->dsp);
  memset(s->dsp, 0, sizeof(void*));  // the RAM link means nothing in an image
  memcpy(s->timers, m->timers, sizeof s->timers);
  memcpy(s->portsIn, m->portsIn, 4);
  memcpy(s->portsOut, m->portsOut, 4);
  s->iplRom = m->iplRom;
  s->reserved66329 = 0;
  memcpy(s->ring, m->ring, sizeof s->ring);
  s->reserved70426[0] = s->reserved70426[1] = 0;
  s->ringIndex = m->ringIndex;
}

void QvSoundMachineLogEvent(QvSoundMachine* m, uint8_t kind, uint8_t port, uint8_t value, uint64_t cycle) {
  if (m->eventCount == m->eventCapacity) {
    const int capacity = m->eventCapacity ? m->eventCapacity * 2 : kFirstEventCapacity;
    // The old block stays valid and owned when realloc fails, because the result is checked before
    // it replaces the pointer.
    void* grown = capacity > m->eventCapacity ? realloc(m->events, size_t(capacity) * sizeof(QvSoundMachineEvent))
                                              : nullptr;
    if (!grown) return;  // dropped
    m->events = static_cast<QvSoundMachineEvent*>(grown);
    m->eventCapacity = capacity;
  }
  m->events[m->eventCount++] = QvSoundMachineEvent{cycle, kind, port, value, {}};
}

// ---- The QVSM image ----

int QvSoundMachineSave(const QvSoundMachine* m, uint8_t** image, size_t* size) {
  // The image holds the last snapshot and the events since, not the present RAM; loading has to
  // replay to get here. With 3 events it is 70,452 + 48 = 70,500 bytes.
  if (!m || !m->snap || !image || !size) return 0;
  const size_t n = size_t(m->eventCount);
  const size_t total = kQvSoundMachineStateMin + 16 * n;
  uint8_t* out = static_cast<uint8_t*>(malloc(total));
  if (!out) return 0;
  memcpy(out, kQvSoundMachineMagic, 4);
  QvPutLe32(out + 4, kQvSoundMachineVersion);
  memcpy(out + kQvSoundMachineSnapAt, m->snap, sizeof(QvSoundMachineSnap));
  QvPutLe32(out + kQvSoundMachineCountAt, uint32_t(n));
  for (size_t i = 0; i < n; i++) {
    uint8_t* e = out + kQvSoundMachineEventsAt + 16 * i;
    memset(e, 0, 16);
    QvPutLe64(e, m->events[i].cycle);
    e[8] = m->events[i].kind;
    e[9] = m->events[i].port;
    e[10] = m->events[i].value;
  }
  // The present clock closes the image, and a load compares its replay against it.
  QvPutLe64(out + kQvSoundMachineEventsAt + 16 * n, m->cycles);
  *image = out;
  *size = total;
  return 1;
}

// Takes the machine's state from a snapshot of kind 1 inside an image.
static void AdoptSnap(QvSoundMachine* m, const uint8_t* snap) {
  // Read first and handed to the restart below, which sets the clock itself.
  const uint64_t cycles = QvLe64(snap + offsetof(QvSoundMachineSnap, cycles));
  memcpy(m->ram, snap + offsetof(QvSoundMachineSnap, ram), sizeof m->ram);
  memcpy(&m->dsp, snap + offsetof(QvSoundMachineSnap, dsp), sizeof m->dsp);
  m->dsp.ram = m->ram;  // the voice mask is the stored one
  memcpy(m->timers, snap + offsetof(QvSoundMachineSnap, timers), sizeof m->timers);
  memcpy(m->portsIn, snap + offsetof(QvSoundMachineSnap, portsIn), 4);
  memcpy(m->portsOut, snap + offsetof(QvSoundMachineSnap, portsOut), 4);
  m->iplRom = snap[offsetof(QvSoundMachineSnap, iplRom)];
  m->samplesMade = QvLe64(snap + offsetof(QvSoundMachineSnap, samplesMade));
  memcpy(m->ring, snap + offsetof(QvSoundMachineSnap, ring), sizeof m->ring);
  m->ringIndex = QvLe32(snap + offsetof(QvSoundMachineSnap, ringIndex));
  QvSoundMachineRestart(m, kQvSoundMachineModeMainLoop, cycles, kMainLoopEntry);
  // Makes the adopted state the new base, so that the events logged again by the replay fit it and
  // the machine can be saved afterwards.
  QvSoundMachineSnapshot(m, 1);
  m->eventCount = 0;
}

static int LoadImage(QvSoundMachine* m, const uint8_t* image, size_t size);

// A replay that ends at another cycle count than the image saved leaves the
// machine as it was before the load: the state before is kept as an image of
// its own and loaded back.
int QvSoundMachineLoad(QvSoundMachine* m, const uint8_t* image, size_t size) {
  if (!m || !image || size < kQvSoundMachineStateMin) return 0;
  uint8_t* before = nullptr;
  size_t beforeSize = 0;
  // Fails when there is no snapshot or memory for the image; a replay that then misses its count
  // cannot be undone.
  const int kept = QvSoundMachineSave(m, &before, &beforeSize);
  const int loaded = LoadImage(m, image, size);
  if (loaded < 0 && kept) LoadImage(m, before, beforeSize);
  free(before);
  return loaded > 0 ? 1 : 0;
}

// 1 loaded and replayed to the saved count; 0 refused, nothing changed; -1
// replayed to another count.
static int LoadImage(QvSoundMachine* m, const uint8_t* image, size_t size) {
  if (!m || !image || size < kQvSoundMachineStateMin) return 0;
  // Magic, version and exact size are checked before the machine is touched, which is what lets a
  // result of 0 mean nothing changed.
  if (memcmp(image, kQvSoundMachineMagic, 4) != 0 || QvLe32(image + 4) != kQvSoundMachineVersion) return 0;
  // Held in 64 bits so that 16 * n cannot overflow for any 32-bit count.
  const uint64_t n = QvLe32(image + kQvSoundMachineCountAt);
  if (uint64_t(size) != kQvSoundMachineStateMin + 16 * n) return 0;
  const uint8_t* snap = image + kQvSoundMachineSnapAt;
  // The first word of the snapshot is its kind. For kind 0 the stored contents are not read, as a
  // reset produces the starting state.
  if (QvLe32(snap) != 0)
    AdoptSnap(m, snap);
  else
    QvSoundMachineReset(m);

  // Watchers are detached for the replay and put back after it, so they do not see old accesses as
  // new ones.
  auto* eventSink = m->eventSink;
  auto* ramWriteHook = m->ramWriteHook;
  auto* sampleSink = m->sampleSink;
  auto* stepHook = m->stepHook;
  m->eventSink = nullptr;
  m->ramWriteHook = nullptr;
  m->sampleSink = nullptr;
  m->stepHook = nullptr;
  m->replaying = 1;
  for (uint64_t i = 0; i < n; i++) {
    const uint8_t* e = image + kQvSoundMachineEventsAt + 16 * i;
    const uint64_t cycle = QvLe64(e);
    if (e[8] == kQvSoundMachineEventPortWrite) {
      // Goes through the public call, so the event is logged again and the machine's own log ends
      // up matching the image.
      QvSoundMachineWritePort(m, e[9], e[10]);
    } else if (e[8] == kQvSoundMachineEventRun && cycle > m->cycles) {
      // Run events hold absolute targets, so a run cut by a join is finished rather than repeated:
      // a snapshot at 1200 with target 1500 runs 300 more cycles. Targets already passed are
      // skipped.
      QvSoundMachineRun(m, int64_t(cycle - m->cycles));
    }
  }
  m->eventSink = eventSink;
  m->ramWriteHook = ramWriteHook;
  m->sampleSink = sampleSink;
  m->stepHook = stepHook;
  m->replaying = 0;
  return m->cycles == QvLe64(image + kQvSoundMachineEventsAt + 16 * n) ? 1 : -1;
}

void QvSoundMachineJoin(QvSoundMachine* m, const uint8_t* ram, const QvSndDsp* dsp,
                        const QvSoundMachineJoinRecord* record) {
  if (!m || !ram || !dsp || !record) return;
  memcpy(m->ram, ram, sizeof m->ram);
  m->dsp = *dsp;
  m->dsp.ram = m->ram;
  ApplyVoiceMask(m);
  memcpy(m->timers, record->timers, sizeof m->timers);
  memcpy(m->portsIn, record->portsIn, 4);
  memcpy(m->portsOut, record->portsOut, 4);
  m->iplRom = record->iplRom;
  // The record has no frame count, so it is derived from the clock; otherwise the next catch-up
  // would render every frame since cycle 0 or none for a while.
  m->samplesMade = QvSoundMachineFramesDue(record->cycles);
  QvSoundMachineRestart(m, kQvSoundMachineModeMainLoop, record->cycles, kMainLoopEntry);
  QvSoundMachineSnapshot(m, 1);
  m->eventCount = 0;
}

// ---- The fiber ----

void QvSoundMachineRestart(QvSoundMachine* m, uint32_t mode, uint64_t cycles, uint16_t address) {
  // Must be called from outside the fiber, since the stack being freed is the one its code runs
  // on.
  QvFiberFree(m->fiber);
  m->fiber = nullptr;
  // Pointed into the freed fiber's stack; the new body sets it again when it first runs.
  m->restartPoint = nullptr;
  m->cycles = cycles;
  m->budget = 0;
  m->accessCycle = 0;
  m->pathError = 0;
  m->yieldFn = QvSoundMachineYield;
  m->yieldCtx = m;
  m->joinFn = QvSoundMachineJoinPoint;
  m->joinCtx = m;
  m->pc = address;
  m->mode = mode;
  m->fiber = QvFiberCreate(QvSndDrvFiberBody, m);
}

void QvSoundMachineYield(void* machine) { QvFiberLeave(Machine(machine)->fiber); }

void QvSoundMachineJumpToRestart(QvSoundMachine* m, int mode) {
  // Only the fiber's own code can go back to its restart point.
  if (!m->restartPoint) abort();
  longjmp(*static_cast<jmp_buf*>(m->restartPoint), mode);
}

void QvSndDrvFiberBody(void* machine) {
  QvSoundMachine* m = Machine(machine);
  // Lives in the body's own frame, which stays valid for later jumps because the body ends in the
  // idle loop and never returns.
  jmp_buf point;
  m->restartPoint = &point;
  // 0 the first time; the driver comes back with 1 (the boot code) or 2 (the
  // main loop), dropping its native stack.
  const int how = setjmp(point);
  // After a jump the value passed to it wins over the mode stored at the restart. The local m is
  // not changed after setjmp, so it is still defined here.
  const uint32_t mode = how ? uint32_t(how) : m->mode;
  if (mode == kQvSoundMachineModeReset) {
    while (m->cycles >= m->budget) QvSoundMachineYield(m);
    // The reset charges its cycles only once a run has given it budget, so creating or resetting a
    // machine leaves the clock at 0.
    m->cycles += 8;
    m->pc = kBootEntry;
    QvSndDrvEntryBoot(m);
  } else if (mode == kQvSoundMachineModeBoot) {
    QvSndDrvEntryBoot(m);
  } else if (mode == kQvSoundMachineModeMainLoop) {
    QvSndDrvEntryMainLoop(m);
  }
  // Reached if a driver entry returns or the mode is none of the three; the fiber then idles
  // instead of falling off its end.
  QvSoundMachineIdle(m);
}
