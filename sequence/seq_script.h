// The byte-code interpreter of the cut-scenes' tasks: a 256-byte task record
// in the work RAM (16 variables, 16 loop counters, the script pointer, the
// return address of the one-level call), stepped each frame until it
// yields, and the slot searches its ops make.
#pragma once

#include <cstdint>

struct QvSeqHost;
struct QvWram;

// (work RAM, record base, routine address, host) -> below 0 when the routine
// is not ported. The routine may move the record's script pointer; the run
// then skips the call's two operand bytes from where the pointer stands.
using QvSeqNativeFn = int (*)(QvWram* w, uint16_t record, uint16_t routine, QvSeqHost* host);

// The most ops one call runs before it gives up for this frame.
inline constexpr int32_t kQvSeqScriptSteps = 4096;

// The record's fields (offsets from its base).
inline constexpr uint16_t kQvSeqScriptPointer = 0x20;
inline constexpr uint16_t kQvSeqScriptCounters = 0x22;
inline constexpr uint16_t kQvSeqScriptReturn = 0x30;  // also loop counter 7
inline constexpr uint16_t kQvSeqScriptLast = 0xF0;

// Runs the record at base (bank $7E) until it yields, ends or has run
// kQvSeqScriptSteps ops: 0; -1 when a native call has no dispatcher or the
// dispatcher refuses it ("seqscript: call $%04X is not ported").
int QvSeqScriptRun(QvWram* w, uint16_t record, QvSeqHost* host, QvSeqNativeFn native);

// The slot searches: the first free word from $0920 (tasks) or $0940
// (hooks) on takes the address; a kill frees the first word equal to it.
// Each search looks at no more than 2,048 words.
void QvSeqTaskAdd(QvWram* w, uint16_t routine);
void QvSeqTaskKill(QvWram* w, uint16_t routine);
void QvSeqHookAdd(QvWram* w, uint16_t routine);
void QvSeqHookKill(QvWram* w, uint16_t routine);
