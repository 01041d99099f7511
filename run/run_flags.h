// Process-wide flags that start-up sets once and other families read: the
// paced flag (neither headless nor QV_NOPACE; the sound posts read it) and the
// frame-timing flag (the sound-call timing rule is on and the run did not
// start from a capture without a seed state). The window flag is the host's
// QvHostInteractive (host/options.h).
#pragma once

int QvRunPaced();
void QvRunPacedSet(int on);
int QvRunFrameTiming();
void QvRunFrameTimingSet(int on);
