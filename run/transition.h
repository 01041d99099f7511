// The transition machine of the frame loop: every change of location or
// world fades the picture out, loads while it is dark, holds it black for
// the frames the console's own load took, and fades it back in, following
// the game's brightness $0119 when the game drives the fade. Beside it, the
// replay of the sound commands the new location deferred during its load.
#pragma once

#include <cstdint>

struct QvFrameLoop;
struct QvRun;

// One frame of the machine (the loop's transitionStep slot): the game's own
// fade-out request, then the state's step (1 fade-out and the load, 3 black,
// 2 fade-in), the first lit frame's window table, and the deferred sound
// commands.
void QvRunTransitionStep(QvRun* run, QvFrameLoop* loop);

// The re-entry test's start (the loop's reentryLoad slot): a location load
// of location at its own start position, facing 0, and the fade-out.
void QvRunReentryLoad(QvRun* run, int32_t location);

// Whole frames of a load budget in master cycles: B / 346,886, one less when
// the rest is below 48,970.
int32_t QvRunBudgetFrames(int32_t budget);

// Test-only: forgets the switches read.
void QvRunTransitionTestReset();
