// The sound machine: the game's sound driver as native code with the sound
// processor's timing. Its sound RAM holds the driver's variables at their
// SPC700 addresses; the driver reaches the hardware only through the
// operations table and advances the clock only through the cost step.
#pragma once

#include <cstddef>
#include <cstdint>

#include "audio/snd_dsp.h"

struct QvSndtCost;
struct QvSoundMachineSnap;
struct QvSoundMachineEvent;
struct QvFiber;

struct QvSoundMachineOps {
  void* context;  // the machine
  void (*dspWrite)(void* context, uint8_t reg, uint8_t value);
  uint8_t (*dspRead)(void* context, uint8_t reg);
  uint8_t (*portRead)(void* context, int port);
  void (*portWrite)(void* context, int port, uint8_t value);
  uint8_t (*timerRead)(void* context, int timer);
  void (*controlWrite)(void* context, uint8_t reg, uint8_t value);
  void (*ramWrite)(void* context, uint16_t address, uint8_t value);
  void (*idle)(void* context);  // never returns
};

struct QvSoundMachineTimer {
  uint8_t enabled;
  uint8_t stage;   // ticks counted towards the target
  uint8_t target;  // 0 means 256
  uint8_t output;  // 4-bit count
  uint8_t reserved[4];
  uint64_t nextTick;  // the cycle of its next tick
};
static_assert(sizeof(QvSoundMachineTimer) == 16);

struct QvSoundMachine {
  uint8_t ram[65536];
  QvSoundMachineOps ops;
  const QvSndtCost* costRecords;  // 65,536, shared, not owned
  uint64_t cycles;                // since the last reset
  uint16_t pc;                    // where the driver's code stands
  uint64_t budget;                // the cycle count at which the fiber yields
  void (*yieldFn)(void* ctx);
  void* yieldCtx;
  uint64_t accessCycle;  // stamp of the hardware access being made
  uint64_t instrStart;
  uint16_t instrPc;
  uint32_t pathError;  // 0 none, 1 cost walk, 2 unrecorded access, 3 bad boot entry
  uint16_t pathFrom, pathTo;
  void (*stepHook)(void* ctx, uint16_t address, uint64_t cycles);
  void* stepCtx;
  void (*joinFn)(void* ctx);
  void* joinCtx;
  uint32_t mode;  // 1 boot code, 2 main loop, 3 reset
  void* restartPoint;
  QvSndDsp dsp;
  QvSoundMachineTimer timers[3];
  uint8_t portsIn[4];
  uint8_t portsOut[4];
  uint8_t iplRom;
  uint64_t samplesMade;
  int16_t ring[1024][2];
  uint32_t ringIndex;
  void (*sampleSink)(void* ctx, const int16_t* frames, int count);
  void* sampleCtx;
  uint32_t singleSample;
  uint32_t heard;
  QvFiber* fiber;
  void (*eventSink)(void* ctx, int kind, uint8_t reg, uint8_t value, uint64_t accessCycle);
  void (*ramWriteHook)(void* ctx, uint16_t address, uint8_t value, uint64_t accessCycle);
  void* eventCtx;
  QvSoundMachineSnap* snap;
  QvSoundMachineEvent* events;
  int32_t eventCount, eventCapacity;
  uint32_t replaying;
};

// One entry of the port-event log: 'R' a run (cycle = its target), 'W' a
// CPU-to-SPC port write (cycle 0).
struct QvSoundMachineEvent {
  uint64_t cycle;
  uint8_t kind;
  uint8_t port;
  uint8_t value;
  uint8_t reserved[5];
};
static_assert(sizeof(QvSoundMachineEvent) == 16);

inline constexpr uint8_t kQvSoundMachineEventRun = 'R';
inline constexpr uint8_t kQvSoundMachineEventPortWrite = 'W';

// The machine's state at one moment: at a reset (kind 0) or a join (kind 1).
// Stored byte for byte in the QVSM image, little-endian.
struct QvSoundMachineSnap {
  uint32_t kind;
  uint32_t reserved4;
  uint64_t cycles;
  uint64_t samplesMade;
  uint8_t ram[65536];
  uint8_t dsp[712];  // the S-DSP image; its 8-byte RAM link written as zero
  QvSoundMachineTimer timers[3];
  uint8_t portsIn[4];
  uint8_t portsOut[4];
  uint8_t iplRom;
  uint8_t reserved66329;
  int16_t ring[1024][2];
  uint8_t reserved70426[2];
  uint32_t ringIndex;
};
static_assert(sizeof(QvSoundMachineSnap) == 70432);
static_assert(offsetof(QvSoundMachineSnap, cycles) == 8);
static_assert(offsetof(QvSoundMachineSnap, samplesMade) == 16);
static_assert(offsetof(QvSoundMachineSnap, ram) == 24);
static_assert(offsetof(QvSoundMachineSnap, dsp) == 65560);
static_assert(offsetof(QvSoundMachineSnap, timers) == 66272);
static_assert(offsetof(QvSoundMachineSnap, portsIn) == 66320);
static_assert(offsetof(QvSoundMachineSnap, portsOut) == 66324);
static_assert(offsetof(QvSoundMachineSnap, iplRom) == 66328);
static_assert(offsetof(QvSoundMachineSnap, ring) == 66330);
static_assert(offsetof(QvSoundMachineSnap, ringIndex) == 70428);

// The QVSM image: "QVSM", u32 version 1, the snapshot, u32 event count n,
// the n events, u64 cycle count at saving. 70,452 + 16 n bytes.
inline constexpr char kQvSoundMachineMagic[4] = {'Q', 'V', 'S', 'M'};
inline constexpr uint32_t kQvSoundMachineVersion = 1;
inline constexpr size_t kQvSoundMachineSnapAt = 8;
inline constexpr size_t kQvSoundMachineCountAt = 8 + sizeof(QvSoundMachineSnap);  // 70,440
inline constexpr size_t kQvSoundMachineEventsAt = kQvSoundMachineCountAt + 4;    // 70,444
inline constexpr size_t kQvSoundMachineStateMin = kQvSoundMachineEventsAt + 8;   // 70,452

// What the lockstep hands over at a join: the reference's clock, ports,
// boot-ROM flag and timers.
struct QvSoundMachineJoinRecord {
  uint64_t cycles;
  uint8_t portsIn[4];
  uint8_t portsOut[4];
  uint8_t iplRom;
  uint8_t reserved[7];
  QvSoundMachineTimer timers[3];
};
static_assert(sizeof(QvSoundMachineJoinRecord) == 72);

// Where the fiber's code stands when the fiber starts.
inline constexpr uint32_t kQvSoundMachineModeBoot = 1;
inline constexpr uint32_t kQvSoundMachineModeMainLoop = 2;
inline constexpr uint32_t kQvSoundMachineModeReset = 3;

// Stereo frames due at cycle count c: one per 32 cycles, rounded up.
inline uint64_t QvSoundMachineFramesDue(uint64_t c) { return (c + 31) / 32; }

// Null when the record cannot be allocated. costRecords: 65,536, not owned.
QvSoundMachine* QvSoundMachineCreate(const QvSndtCost* costRecords);
void QvSoundMachineFree(QvSoundMachine* m);
void QvSoundMachineReset(QvSoundMachine* m);
// Runs the driver for at least n cycles; gives the cycles run (0 for no
// machine or n of 0 or less).
uint32_t QvSoundMachineRun(QvSoundMachine* m, int64_t n);
uint64_t QvSoundMachineCycles(const QvSoundMachine* m);
void QvSoundMachineWritePort(QvSoundMachine* m, int port, uint8_t value);
uint8_t QvSoundMachineReadPort(const QvSoundMachine* m, int port);
// The last n frames made (n at most 1,024), oldest first, left and right.
void QvSoundMachineRecentSamples(const QvSoundMachine* m, int16_t* out, int n);
void QvSoundMachineCatchUp(QvSoundMachine* m);
int QvSoundMachineVoiceCount(const QvSoundMachine* m);
void QvSoundMachineSetEventSink(QvSoundMachine* m,
                                void (*fn)(void* ctx, int kind, uint8_t reg, uint8_t value, uint64_t accessCycle),
                                void* ctx);
void QvSoundMachineSetSampleSink(QvSoundMachine* m, void (*fn)(void* ctx, const int16_t* frames, int count),
                                 void* ctx);
void QvSoundMachineSetStepHook(QvSoundMachine* m, void (*fn)(void* ctx, uint16_t address, uint64_t cycles),
                               void* ctx);
// 1 and a new QVSM image (the caller frees it with free), or 0.
int QvSoundMachineSave(const QvSoundMachine* m, uint8_t** image, size_t* size);
// 1 when the image loaded and replayed to its saved cycle count; 0 for an
// image refused (nothing changed) or one whose replay ends elsewhere (the
// machine is put back as it was before the load).
int QvSoundMachineLoad(QvSoundMachine* m, const uint8_t* image, size_t size);
// Takes over the reference's RAM and S-DSP state (in the copy's layout).
void QvSoundMachineJoin(QvSoundMachine* m, const uint8_t* ram, const QvSndDsp* dsp,
                        const QvSoundMachineJoinRecord* record);

// Makes frames until due have been made.
void QvSoundMachineMakeSamples(QvSoundMachine* m, uint64_t due);
void QvSoundMachineTimerAdvance(QvSoundMachine* m, int t, uint64_t c);
void QvSoundMachineJoinPoint(void* machine);
// The main loop's idle pass (port 0 read as 0 at portAt, timer 0 read as 0 at
// timerAt) has just run whole from the cycle count from, within one run: the
// passes after it that read the same and end within the budget are made at
// once, with their events, clock and timer as if each had run. Nothing for a
// machine watched step by step or on other operations or join point.
void QvSoundMachineRepeatIdlePass(QvSoundMachine* m, uint64_t from, uint64_t portAt, uint64_t timerAt);
void QvSoundMachineSnapshot(QvSoundMachine* m, uint32_t kind);
void QvSoundMachineLogEvent(QvSoundMachine* m, uint8_t kind, uint8_t port, uint8_t value, uint64_t cycle);
// A new fiber that starts in mode at the cycle count, with pc = address.
void QvSoundMachineRestart(QvSoundMachine* m, uint32_t mode, uint64_t cycles, uint16_t address);
void QvSoundMachineYield(void* machine);
// The driver's way back to the restart point: mode 1 the boot code, 2 the
// main loop; the fiber's native stack below the body is dropped.
[[noreturn]] void QvSoundMachineJumpToRestart(QvSoundMachine* m, int mode);
// The fiber's body: the restart point, then the code that mode names.
void QvSndDrvFiberBody(void* machine);

// The operations table the machine installs (context: the machine).
void QvSoundMachineOpDspWrite(void* machine, uint8_t reg, uint8_t value);
uint8_t QvSoundMachineOpDspRead(void* machine, uint8_t reg);
uint8_t QvSoundMachineOpPortRead(void* machine, int port);
void QvSoundMachineOpPortWrite(void* machine, int port, uint8_t value);
uint8_t QvSoundMachineOpTimerRead(void* machine, int timer);
void QvSoundMachineOpControlWrite(void* machine, uint8_t reg, uint8_t value);
void QvSoundMachineOpRamWrite(void* machine, uint16_t address, uint8_t value);
[[noreturn]] void QvSoundMachineIdle(void* machine);

void QvSoundMachineTestReset();  // the cached switches
