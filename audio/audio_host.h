// The one object through which the program makes sound: it owns the sound
// side (the sound machine with the game's driver as native code, the
// reference sound processor running the driver's own code, or both in
// lockstep), keeps the carry of APU cycles between calls so the side runs
// exactly 0.0478162566318193 APU cycles per master cycle, and collects the
// side's samples in its FIFO.
#pragma once

#include <cstdint>

#include "audio/cpu_timeline.h"

struct QvAssetContainer;
struct QvSnes;
struct QvSnesApu;
struct QvSoundMachine;

inline constexpr int32_t kQvAudioFifoFrames = 65536;

struct QvAudioHost {
  const uint8_t* rom;  // may be absent
  int32_t romLength;
  QvSnes* consoleStub;         // zero-filled owner of the reference APU
  QvSnesApu* reference;        // always made, whatever the side
  QvSoundMachine* machine;     // or none
  int32_t sideMode;            // 0 reference, 1 machine, 2 lockstep
  int32_t referenceStandsIn;   // machine mode: the reference runs until the machine can join
  int32_t uploaded;            // port commands, song loads and waits are refused while 0
  double carry;                // APU cycles owed (positive) or run ahead (negative)
  uint32_t frameParity;        // 1 at creation, flips every frame
  // The timeline's settings and the last call's figures: call mode, start
  // line, call point, NMI length, actual start, NMI off, rule off, call trim,
  // IRQ line, HDMA block and extra, last NMIs, return line, cycles and polls.
  QvAudioCallSettings call;
  int32_t frameMuted;          // the last frame's run was under one APU cycle
  int16_t fifo[kQvAudioFifoFrames][2];
  int32_t fifoRead;            // a 16-bit index
  uint32_t fifoFill;           // 0 .. 65,536
  uint16_t refRingPosition;    // taken up to here from the reference S-DSP's ring
  int32_t fifoDropped;
  uint16_t blockRomOffset[6];  // inside ROM bank $C7 (ROM source only)
  uint16_t blockDestination[6];
  uint16_t blockLength[6];
  const uint8_t* blockBytes[6];  // inside the ROM image or the container
  const QvAssetContainer* container;
  int32_t sampleCount;         // consecutive kind-30 entries from index 1
};

// ---- Creation and teardown ----
QvAudioHost* QvAudioCreate(const uint8_t* rom, int32_t romLength, const QvAssetContainer* container, int instant);
QvAudioHost* QvAudioCreateInstant(const uint8_t* rom, int32_t romLength, const QvAssetContainer* container);
QvAudioHost* QvAudioCreateUpload(const uint8_t* rom, int32_t romLength, const QvAssetContainer* container);
void QvAudioFree(QvAudioHost* host);
int32_t QvAudioSpcMode();  // QV_AUDIO_SPC: "ref" 0, "lockstep" 2, else 1; read once
int QvAudioPortTrace();     // QV_AUDIO_PORTTRACE is set (empty included); read once
// The sound machine's cost table (65,536 records), made once per process.
const struct QvSndtCost* QvAudioCostTable(QvAudioHost* host, const uint8_t* rom, int32_t romLength);

// ---- Running the side ----
void QvAudioRunFrame(QvAudioHost* host);
void QvAudioRunMaster(QvAudioHost* host, int64_t master);
void QvAudioRunTo(QvAudioHost* host, uint64_t apuCycle);
void QvAudioSkipMaster(QvAudioHost* host, int64_t master);
int64_t QvAudioRunApu(QvAudioHost* host, int64_t apuCycles);
void QvAudioRunQuantum(QvAudioHost* host);
int32_t QvAudioQuantum();  // QV_AUDIO_QUANTUM, default 16, read once

// ---- Ports (0-3: $2140-$2143 on the console, $F4-$F7 on the SPC700) ----
uint8_t QvAudioPortRead(QvAudioHost* host, int port);
uint8_t QvAudioPortReadSynced(QvAudioHost* host, int port);
void QvAudioPortWriteRaw(QvAudioHost* host, int port, uint8_t value);
void QvAudioPortWriteTimed(QvAudioHost* host, int port, uint8_t value);
void QvAudioWritePort(QvAudioHost* host, int port, uint8_t value);
void QvAudioReadPorts(QvAudioHost* host, uint8_t in[4], uint8_t out[4]);

// ---- Queries ----
int QvAudioMachineActive(const QvAudioHost* host);
uint64_t QvAudioApuCycles(const QvAudioHost* host);
uint8_t* QvAudioAram(QvAudioHost* host);
uint32_t QvAudioAramHash(QvAudioHost* host);
int QvAudioVoiceCount(const QvAudioHost* host);
int QvAudioIsUploaded(const QvAudioHost* host);
int QvAudioHasContainer(const QvAudioHost* host);

// ---- The sample FIFO ----
void QvAudioFifoPush(void* host, const int16_t* frames, int count);  // the machine's sample sink shape
void QvAudioFifoReset(QvAudioHost* host);
void QvAudioRefSamplesTake(QvAudioHost* host);
// The reference's run in slices of at most 16,000 cycles, its samples taken
// after each (reference and lockstep modes).
int64_t QvAudioRefRun(QvAudioHost* host, int64_t apuCycles);

// ---- Counters of the process ----
int64_t QvAudioFramesRun();      // frames run by QvAudioRunFrame
uint64_t QvAudioApuRunTotal();   // APU cycles run by every side
uint64_t QvAudioApuRunOutside(); // of those, the quanta run off the timeline

// The song-load model's counter of APU cycles, which the timeline's catch-ups
// raise while this host is its side; null for none.
void QvAudioSetLoadRunCounter(QvAudioHost* host, int64_t* counter);

// ---- Families the host reaches through slots ----
// An empty slot calls its family itself: the captures' slots the sound
// diagnostics (QvAudioDiagInit, QvAudioMixerStart, QvAudioMixerRelease,
// QvAudioDspLogAttach, QvAudioPortTraceInstall), the lockstep's the driver
// lockstep, and the join QvSoundMachineAdoptApu. A filled slot replaces that
// call (a test plugs observers in).
struct QvAudioHostHooks {
  void* user;
  // The sound diagnostics: set up once per process at the first creation.
  void (*diagInit)(void* user);
  // The mixer capture: follow this APU from its present state; write the
  // pending hash record when it follows this APU.
  void (*mixerStart)(void* user, QvSnesApu* apu);
  void (*mixerFlush)(void* user, const QvSnesApu* apu);
  // The DSP log: install its writer as the machine's event sink when open.
  void (*dspLogAttach)(void* user, QvSoundMachine* m);
  // The reference SPC700's port traces, chained through its bus callbacks.
  void (*portTraceInstall)(void* user, QvSnesApu* apu);
  // The driver lockstep; empty slots call it itself (a test plugs observers).
  void (*lockstepOpen)(void* user, QvSnesApu* apu, QvSoundMachine* m, int active);
  void (*lockstepFree)(void* user);
  void (*lockstepNote)(void* user);
  void (*lockstepArmRunLength)(void* user, int64_t apuCycles);
  int (*lockstepActive)(void* user);
  void (*lockstepRun)(void* user, QvSnesApu* apu, int64_t refRan, int64_t machineRan);
  void (*lockstepRefSamples)(void* user, const int16_t* frames, int count, int64_t firstIndex);
  // The machine takes the reference's whole state at $0299; 1 when it did
  // (empty: QvSoundMachineAdoptApu).
  int (*adoptApu)(void* user, QvSoundMachine* m, QvSnesApu* apu);
};
// Replaces the process-wide slots (null empties them all).
void QvAudioHostHooksSet(const QvAudioHostHooks* hooks);

void QvAudioHostTestReset();  // the cached switches, the cost table, the counters, the slots
