// What the driver lockstep measures and traces besides its comparisons: how
// much of the sound driver a run exercised (sequence events, command bytes,
// upload kinds, look-ahead handlers), a watch on the reference's stores, a
// dump of the machine's voices at chosen samples, a per-sample watch of four
// RAM bytes and the voice outputs on both sides, and the exit summary.
#pragma once

#include <cstdint>

struct QvSnesApu;
struct QvSnesDsp;
struct QvSoundMachine;
struct QvSndLockstep;

// The reference processor at pc while the checker is active.
void QvSndLockstepCoverageStep(const QvSnesApu* apu, uint16_t pc, uint16_t previousPc);
// Every reference store, checker active or not; pc: the checker's current PC
// or 0 without a checker.
void QvSndLockstepStoreWatch(const QvSnesApu* apu, uint16_t address, uint8_t value, uint16_t pc);
// At the first open: chains the sample hook when QV_SNDLS_RAMWATCH is >= 0.
void QvSndLockstepRamWatchSetUp();
void QvSndLockstepRamWatchClear();
void QvSndLockstepOnSample(QvSnesDsp* dsp, int16_t left, int16_t right);
// For each batch of machine samples; first: the index of frames[0].
void QvSndLockstepMachineBatch(const QvSndLockstep* c, const int16_t* frames, int count, uint64_t first,
                               int taint);

// Counts of the coverage tables (0 for a value out of range).
long QvSndLockstepEventRuns(int event);     // $C4-$FF
long QvSndLockstepCommandRuns(int command); // 0-255
long QvSndLockstepUploadRuns(int kind);     // 0-7
long QvSndLockstepHandlerRuns(int handler); // 0-6

void QvSndLockstepSummary();
void QvSndLockstepAtExit();
void QvSndLockstepCoverageTestReset();
