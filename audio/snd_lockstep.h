// The driver lockstep: the reference sound processor runs the driver's own
// SPC700 code and the sound machine its native translation over the same
// spans; the checker matches every instruction with its cycle, every access
// to the chip's registers, ports and timers, every store to the driver's data
// RAM, every sample, the ports at the end of each run and, at fixed points of
// the main loop, the whole RAM. On the first disagreement it reports, stops
// comparing, and reloads the machine from the reference at the next pass of
// the main-loop head ($0299).
#pragma once

#include <cstddef>
#include <cstdint>

struct QvSnesApu;
struct QvSoundMachine;

// One event of either side. cycle: SPC700 cycles of the side that made it (an
// 'O' before the opcode fetch, an access after the access's own cycle).
struct QvSndLockstepEvent {
  uint8_t kind;  // 'O' 'R' 'D' 'd' 'p' 'P' 't' 'C'; 'B' 'Q' 'M' 'S' for reports
  uint8_t a;
  uint8_t b;
  uint16_t address;
  uint32_t cycle;
};

struct QvSndLockstepSamples {
  int16_t (*frames)[2];
  uint8_t* taint;
  int32_t start, count, capacity;
  uint64_t total;  // the sample index of the first queued sample
};

struct QvSndLockstepSnapshot {
  uint32_t cycle;
  uint8_t* ram;  // 64 KB, allocated on first use and kept
};

inline constexpr int kQvSndLockstepHistory = 24;
inline constexpr int kQvSndLockstepSnapshots = 8;
inline constexpr int kQvSndLockstepCheckers = 8;

struct QvSndLockstep {
  QvSnesApu* apu;  // empty: the record is free
  QvSoundMachine* machine;
  int active;
  int joinPending;
  uint16_t currentPc;
  QvSndLockstepEvent* events;
  int32_t eventStart, eventCount, eventCapacity;
  QvSndLockstepSamples refSamples, machineSamples;
  QvSndLockstepEvent historyRef[kQvSndLockstepHistory];
  QvSndLockstepEvent historyMachine[kQvSndLockstepHistory];
  int historyHead;   // the slot of the next pair
  int historyCount;  // pairs held, at most 24
  uint64_t joinCycle;
  int runLengthArmed;
  QvSndLockstepSnapshot snapshots[kQvSndLockstepSnapshots];
  int snapshotHead, snapshotCount;
};

// The exit summary's counters.
struct QvSndLockstepCounters {
  long instructions, accesses, samples, runs, ramChecks, joins, mismatches, taintedDifferences;
};

// ---- Called by the audio host ----
void QvSndLockstepOpen(QvSnesApu* apu, QvSoundMachine* machine, int startActive);
void QvSndLockstepArmRunLength(QvSnesApu* apu);
// firstIndex: the sample index of samples[0] (left, right pairs).
void QvSndLockstepRefSamples(QvSnesApu* apu, const int16_t* samples, int count, uint64_t firstIndex);
int QvSndLockstepActive(QvSnesApu* apu);
void QvSndLockstepRun(QvSnesApu* apu, int64_t refCycles, int64_t machineCycles);
void QvSndLockstepRejoin(QvSnesApu* apu);
void QvSndLockstepFree(QvSnesApu* apu);
void QvSndLockstepNote(QvSnesApu* apu);
// The machine takes the reference's whole state: RAM, S-DSP, timers, ports,
// the sample ring. The reference's driver stands at its main-loop head.
void QvSoundMachineAdoptApu(QvSoundMachine* machine, QvSnesApu* apu);

// ---- Not called by the program ----
long QvSndLockstepMismatches();
int QvSndLockstepSelected();  // QV_AUDIO_SPC is "lockstep"
const QvSndLockstepCounters* QvSndLockstepCountersGet();
QvSndLockstep* QvSndLockstepFind(const QvSnesApu* apu);

// ---- The hooks (reference side, then the machine's) ----
void QvSndLockstepOnOpcode(QvSnesApu* apu, uint16_t pc);
void QvSndLockstepOnRead(QvSnesApu* apu, uint16_t address, uint8_t value);
void QvSndLockstepOnWrite(QvSnesApu* apu, uint16_t address, uint8_t value);
void QvSndLockstepOnDspWrite(QvSnesApu* apu, uint8_t reg, uint8_t value);
void QvSndLockstepOnMachineStep(void* checker, uint16_t address, uint64_t cycle);
void QvSndLockstepOnMachineEvent(void* checker, int kind, uint8_t a, uint8_t b, uint64_t cycle);
void QvSndLockstepOnMachineRamWrite(void* checker, uint16_t address, uint8_t value, uint64_t cycle);
void QvSndLockstepOnMachineSamples(void* checker, const int16_t* frames, int count);

// ---- The checks ----
void QvSndLockstepMatch(QvSndLockstep* c, const QvSndLockstepEvent* machineEvent);
void QvSndLockstepCompareRam(QvSndLockstep* c, const QvSndLockstepSnapshot* snapshot, uint32_t cycle);
void QvSndLockstepCompareSamples(QvSndLockstep* c);
// ref or machine may be null (no event on that side).
void QvSndLockstepMismatch(QvSndLockstep* c, const char* message, const QvSndLockstepEvent* ref,
                           const QvSndLockstepEvent* machine);
void QvSndLockstepJoin(QvSndLockstep* c);
// 1 when the machine's current voices or echo buffer read outside the RAM the
// two sides share ($0200-$F15E).
int QvSndLockstepTaint(const QvSoundMachine* m);

// A report line to standard output and, when open, to the report file.
void QvSndLockstepPrint(const char* line);
// The report file's name with the first "%d" replaced by pid.
void QvSndLockstepFileName(const char* pattern, long pid, char* out, size_t size);
// Closes the report file (the exit handler, after the summary).
void QvSndLockstepCloseFile();

void QvSndLockstepTestReset();  // the checkers, hooks, counters, switches, file
