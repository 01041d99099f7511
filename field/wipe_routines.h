// The wipe family of the game's window effects, ported onto the console's
// 24-bit map (banks $7E/$7F the work RAM, addresses below $2000 the low work
// RAM, ROM addresses through the guarded readers; writes outside the work RAM
// are dropped): the set-up C6/E241, the step C6/E27E and the step C3/01E4
// they share, with the random step it calls.
#pragma once

#include <cstdint>

struct QvWram;

// Runs $C6:E241 or $C6:E27E (routine as a 24-bit address) on the image: 0, or
// -1 for another routine or missing data.
int QvRenderWipeCall(const uint8_t* rom, int32_t romLen, QvWram* w, uint32_t routine);
// One step of C3/01E4 with the X value and the trace bank: 0 when it ran, -1
// when it could not (no ROM or image, a table bank it cannot address).
int QvRenderWipeStep(const uint8_t* rom, int32_t romLen, QvWram* w, uint16_t x, uint8_t traceBank);
// The same with the random step's trace held off.
int QvRenderWipeStepTraced(const uint8_t* rom, int32_t romLen, QvWram* w, uint16_t x, uint8_t traceBank);

// What the random step reads and writes: the console's 24-bit map over the
// work RAM and the ROM.
struct QvSeedAccess {
  QvWram* w;
  const uint8_t* rom;
  int32_t romLen;
  int32_t quiet;  // the seed trace held off
};
// The game's random step (A, carry, X in the given bank): the new byte, also
// stored at $0386.
uint8_t QvRenderSeedStep(QvSeedAccess* access, uint8_t a, int carry, uint16_t x, uint8_t bank);

// The console's 24-bit map as the wipe routines see it: banks $7E/$7F the
// work RAM, $0000-$1FFF of banks $00-$3F and $80-$BF the low work RAM,
// $2000-$7FFF of those banks nothing (0, writes dropped), every other address
// the ROM (read only).
uint8_t QvSeedRead8(const QvSeedAccess* access, uint32_t addr);
void QvSeedWrite8(QvSeedAccess* access, uint32_t addr, uint8_t value);

// Test-only: the seed trace switch is read again.
void QvRenderWipeTestReset();
