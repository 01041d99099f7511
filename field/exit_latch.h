// The exit latch of the field tick: the staged destination made current in
// the work RAM and latched in the field state for the host's exit fetch.
#pragma once

struct QvFieldState;
struct QvWram;

// Saves the return spot to $0105-$0109 (location, the lead's tile and its
// reversed facing; lead offset = lead index x 2) and copies the staged
// destination $0112-$0116 to $0100-$0104. Nothing for a null image.
void QvFieldExitCommitWram(QvWram* w, int leadOffset);
// When no exit is latched yet: commits the staged destination and fills the
// state's latched exit (exitPending and exitLatched set).
void QvFieldExitLatch(QvFieldState* s);
