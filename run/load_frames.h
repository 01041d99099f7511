// The black frames a pending load holds, counted by the cost model from what
// the load left in the run record, the field loader and the sound side, then
// the next state of the transition machine.
#pragma once

struct QvFrameLoop;
struct QvRun;

// Once the fade-out has reached black and the load has been performed: the
// black-frame count and budget, the next state, the load signature line and
// the traces; the pending load is cleared.
void QvRunLoadFrames(QvRun* run, QvFrameLoop* loop);
