// The reference model of the console's sound module: the SPC700, the S-DSP,
// 64 KB of sound RAM, the boot ROM, three timers and the ports, all driven by
// one counter of SPC700 cycles (every bus cycle advances the module by one).
#pragma once

#include <cstdint>

#include "audio/snes_dsp.h"
#include "audio/snes_spc.h"

struct QvSnes;
struct QvStateBuf;

struct QvSnesApuTimer {
  uint8_t countdown;  // cycles to the next step: 128 (timers 0, 1) or 16 (timer 2)
  uint8_t divider;
  uint8_t target;  // 0 acts as 256
  uint8_t counter;  // 4 bits, read and cleared at $FD-$FF
  uint8_t enabled;
};

struct QvSnesApu {
  const QvSnes* owner;  // read only for its region flag
  QvSnesSpc* processor;
  QvSnesDsp* dsp;
  uint8_t ram[65536];
  uint8_t romMapped;   // the boot ROM answers $FFC0-$FFFF (control bit 7)
  uint8_t dspAddress;  // last byte written to $F2
  uint32_t cycles;     // since the reset; wraps at 2^32
  uint8_t inputs[6];   // 0-3: CPU-to-SPC ports ($F4-$F7); 4-5: $F8, $F9
  uint8_t outputs[4];  // SPC-to-CPU ports
  QvSnesApuTimer timers[3];
};

// Process-wide watch points; a later user that must keep an earlier one
// stores it and calls it first.
struct QvSnesApuHooks {
  void (*opcode)(QvSnesApu* apu, uint16_t pc);
  void (*read)(QvSnesApu* apu, uint16_t address, uint8_t value);
  void (*write)(QvSnesApu* apu, uint16_t address, uint8_t value);
  void (*secondWrite)(QvSnesApu* apu, uint16_t address, uint8_t value);
  void (*dspRead)(QvSnesApu* apu, uint8_t reg, uint8_t value);
  void (*dspWrite)(QvSnesApu* apu, uint8_t reg, uint8_t value);
  void (*sample)(QvSnesDsp* dsp, int16_t left, int16_t right);
};
QvSnesApuHooks* QvSnesApuHooksGet();
void QvSnesApuHooksTestReset();

// The 64-byte boot program mapped at $FFC0; its last two bytes are the reset
// vector, $FFC0.
const uint8_t* QvSnesIplRom();

QvSnesApu* QvSnesApuCreate(const QvSnes* owner);
void QvSnesApuFree(QvSnesApu* apu);
void QvSnesApuReset(QvSnesApu* apu);
// Whole instructions until at least cycles have passed; gives the cycles run.
int32_t QvSnesApuRun(QvSnesApu* apu, int32_t cycles);
// 66,264 bytes: the module, its RAM, the processor and the S-DSP.
void QvSnesApuState(QvSnesApu* apu, QvStateBuf* b);

void QvSnesApuCycle(QvSnesApu* apu);
uint8_t QvSnesApuRead(QvSnesApu* apu, uint16_t address);
void QvSnesApuWrite(QvSnesApu* apu, uint16_t address, uint8_t value);

// The processor's callbacks (owner = the module). Code that drives the
// processor through callbacks of its own calls these to keep the module's
// behaviour.
uint8_t QvSnesApuBusRead(void* apu, uint16_t address);
void QvSnesApuBusWrite(void* apu, uint16_t address, uint8_t value);
void QvSnesApuBusIdle(void* apu, int waiting);
