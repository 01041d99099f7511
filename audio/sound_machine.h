// The sound machine: the game's sound driver as native code with the sound
// processor's timing. Its sound RAM holds the driver's variables at their
// SPC700 addresses; the driver reaches the hardware only through the
// operations table and advances the clock only through the cost step.
#pragma once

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
