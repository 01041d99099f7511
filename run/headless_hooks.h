// A headless run's direct calls into the field engine, on field frames with a
// location loaded: the "--talk" object talked to at QV_TALKAT, the object
// touched at QV_TOUCHAT, the QV_ACTIVATE talks and the QV_CALLFN calls each at
// its frame, and the QV_TESTFOLLOW seat at frame 1. The switches are the ones
// read at start-up.
#pragma once

struct QvRun;

// Before the pokes: the "--talk" object (0 or more) when the frame counter is
// QV_TALKAT (0 when unset).
void QvRunTalkAt(QvRun* run);
// After the pokes: the touch, the talks, the calls (the function's low 8
// bits at the entry's priority) and the party seat.
void QvRunHeadlessHooks(QvRun* run);
