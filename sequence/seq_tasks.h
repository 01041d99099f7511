// The task routines several cut-scene stages share, run from their task
// dispatchers: the three fades of the brightness $038D, the skip on a
// button, and the curtain wipe over a 224-byte line table.
#pragma once

#include <cstdint>

struct QvSeqHost;
struct QvWram;

// The fades: $347A up to 15, $3495 down to 0, $34E3 down to 0 and the end
// of the sequence; one step every $038E frames. Returns the slot's new
// address (0 when the fade is done); other addresses are kept.
uint16_t QvSeqFadeTask(QvWram* w, uint16_t routine, QvSeqHost* host);

// $424D waits for a button, then posts the skip sound and becomes $4283,
// which ends the sequence 32 frames later. Other addresses are kept.
uint16_t QvSeqSkipTask(QvWram* w, uint16_t routine, QvSeqHost* host);

// One frame of the curtain wipe (its state at $0350-$0357 and
// $03F0-$03F5); slot is the task's slot offset.
void QvSeqCurtainTask(QvWram* w, int32_t slot, QvSeqHost* host);

// Test-only: lets the curtain's bank note speak again and forgets the
// switch read.
void QvSeqTasksTestReset();
