// The field-wide words the host reads and sets on a field state: the
// suspension, the lead's walking freeze, the renderer's tile-copy queue, the
// window edges of the current native window table, the work-RAM image and
// its banks, the script copy in bank $7F, the control flag and the lead.
// Every operation does nothing (and answers its neutral value) for a null
// state.
#pragma once

#include <cstdint>

struct QvFieldState;
struct QvWram;

// `suspended` = on (0 or 1).
void QvFieldSuspendSet(QvFieldState* s, int on);
// 1 when the lead's walking is frozen: never while the frame is held or the
// field suspended; else with b = the latched freeze byte (or $0117), when b
// has bit 7 set and $0119 is 0 or has bit 7 set.
int QvFieldInputFrozen(const QvFieldState* s);
// Latches $0117 as the freeze byte for the next tick.
void QvFieldFreezeLatch(QvFieldState* s);
// 0 when the tile-copy queue is empty; else the oldest record's seven words
// into out (may be null), the rest moved up, and 1.
int QvFieldTileCopyPop(QvFieldState* s, int32_t out[7]);
// 1 and the edge word of window 1 or 2 from the current native window table
// ($7F:1508 + 8 x window, + 4 in the second buffer ($0153 low nibble
// nonzero), + 2 for the right edge). 0 (and *out 0) unless the image is the
// state's, the native window tables are in use, the frame-legs mode is on,
// $0153 bit 7 is clear and the window's enable byte ($1DFD for window 1,
// $1DF9 for window 2) is 0.
int QvFieldWindowEdge(const QvFieldState* s, const QvWram* w, int window, int right, uint16_t* out);

// The state's image (null for null); its bank $7F; the story memory at
// $7F:0200; bank $7F of an image (null for null).
QvWram* QvFieldWram(const QvFieldState* s);
uint8_t* QvFieldWram7F(const QvFieldState* s);
uint8_t* QvFieldStoryMemory(const QvFieldState* s);
uint8_t* QvWramBank7F(QvWram* w);
// Copies the script to $7F:2000 (at most $E000 bytes); returns the bytes
// copied.
int32_t QvFieldScriptToWram(QvFieldState* s);

// `controlFlag`, `leadIndex`, `leadFound` (0 for null).
int32_t QvFieldControlFlag(const QvFieldState* s);
int32_t QvFieldLeadIndex(const QvFieldState* s);
int32_t QvFieldLeadFound(const QvFieldState* s);
