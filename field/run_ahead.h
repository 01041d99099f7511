// The run-ahead: the layer and window registers of a displayed frame are the
// ones the game prepared during the frame before, so after each field tick
// the next tick is run on copies of the work RAM and of the state, and the
// predicted $7F bank of the copy is held for the renderer's reads
// (field/ahead_read.h). Everything else the predicted tick did is thrown
// away: the live state, the live image and every engine-wide value are as
// they were before the call; no sound post and no video-memory transfer of
// the predicted tick goes out.
//
// Trace: QV_HDMAAHEADTRACE (read once; on unless empty or starting with "0")
// prints an "hdmaahead" line when the prediction's layer bytes ($7F:1520-1523
// and $7F:14F0-14F3) differ from the live ones, and a "MISS" line at the next
// call when the live bytes then differ from what was predicted.
#pragma once

#include <cstdint>

struct QvFieldState;
struct QvWram;

// Makes and holds the prediction for the live state. Holds none (the readers
// then answer from the live image) for a null state or one without an image,
// with an exit asked for or latched, in phase 3, or when a buffer cannot be
// had. A call first drops the prediction held before.
void QvFieldRunAhead(QvFieldState* s);

// The predicted $7F bank (65,536 bytes) when a prediction is held for this
// image, else null.
const uint8_t* QvFieldAheadPrediction(const QvWram* live);
// Drops the held prediction and the trace's record of it (a host freeing the
// live image calls it, and so does a location load, which resets it).
void QvFieldRunAheadDrop();

// Test-only: drops the prediction and the recorded trace bytes, zeroes the
// counter and reads the trace switch again.
void QvFieldRunAheadTestReset();
