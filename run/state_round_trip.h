// Captures and changes of the game's state at a chosen frame, for tests and
// investigations: the save of the field state at a frame (QV_SAVESTATE_AT,
// QV_SAVESTATE), the save-poison-load round trip that shows the state file
// brings the work RAM back exactly (QV_STATEROUNDTRIP), and the work-RAM
// pokes (QV_POKEWRAM_LIST; QV_POKEWRAM at QV_POKEWRAM_AT). The switches are
// read once.
#pragma once

#include <cstdint>

struct QvRun;
struct QvWram;

inline constexpr char kQvRoundTripFile[] = "qv_roundtrip.state";

// The frame loop's save-state and round-trip step (field and menu frames);
// nothing without a loaded location. The round trip ends the run.
void QvRunStateFrames(QvRun* run);

// The frame loop's pokes of the field frame: the poke list's items of this
// frame, then QV_POKEWRAM at its frame (each poke printed).
void QvRunPokes(QvRun* run);

// Writes the comma-separated "address=value" pairs (hexadecimal) of text up
// to its end or a ';'. The address is a work-RAM offset $00000-$1FFFF or a
// console address $7E0000-$7FFFFF; any other is ignored, and a pair that does
// not parse (no '=', a digit that is not hexadecimal before it, no value) is
// skipped. The value's low 8 bits are written. print: each poke written says
// "pokewram: ...". The number of bytes written.
int32_t QvRunPokePairs(QvWram* w, const char* text, int print);

// Every item "frame:pairs" of a ';'-separated list whose frame is the one
// given; an item without a decimal frame and a colon is skipped. The number of
// bytes written.
int32_t QvRunPokeList(QvWram* w, const char* list, int32_t frame);

// Test-only: forgets the switches read.
void QvRunStateRoundTripTestReset();
