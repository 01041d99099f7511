// The load signature trace (QV_COSTSIG): one line a load, a battle or the end
// with the play clock, the random byte and hashes of the party and story
// blocks of the engine work RAM, for comparing two runs load by load.
#pragma once

#include <cstdint>

struct QvWram;

// Tags: "load", "world", "loc", "battle", "end"; number is the location or
// the world. Nothing unless QV_COSTSIG is set (read once).
void QvCostSigPrint(const char* tag, uint32_t frame, uint32_t number);
// The same line from the given image (nothing for a null one), switch aside.
void QvCostSigPrintFrom(const QvWram* w, const char* tag, uint32_t frame, uint32_t number);

// Test-only: forgets the cached switch.
void QvCostSigTestReset();
