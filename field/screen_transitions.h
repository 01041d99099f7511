// The field's screen transitions: the window effects of the transition mode
// $0139, advanced once a frame by the frame tick. Each mode writes the window
// and colour-maths register shadows ($0BD7-$0BE0, $7F:1520-$7F:1523) and
// builds a window shape table (one left/right edge pair a scan line) in the
// buffer that $0153 selects: $7F:17C8 when it is non-zero, $7F:1AC8 when it
// is zero.
//
// Modes: 1/2 iris open/close, 3 scripted wipe (field/scripted_wipe.h), 4/5
// colour-window iris open/close, 6 polygon wipe, 7-10 spotlights, 12 the
// location-change iris (13 once it has ended), 14 the end of the colour iris.
#pragma once

#include <cstdint>

struct QvFieldState;
struct QvWram;

// The per-frame dispatch on the mode (the frame tick passes $0139).
void QvFieldTransitionStep(QvFieldState* s, int mode);

// Modes 1 and 2: one iris frame, then `transitionRequest` = $0139.
void QvFieldIrisStepState(QvFieldState* s);
// Modes 1 and 2 on an image: the radius $013C moves one step toward $013D
// (mode 1) or toward 0 (mode 2, which switches the windows off at 0).
void QvFieldIrisStep(QvWram* w);
// Window 1 on the circle around ($013A, $013B) of radius $013C.
void QvFieldIrisDraw(QvWram* w);

// Modes 4 and 5: the colour-window iris (its lower half at half height).
void QvFieldColourIrisStep(QvWram* w);
void QvFieldColourIrisDraw(QvWram* w);
// Mode 14, and mode 5 at radius 0: windows and colour window off.
void QvFieldColourIrisEnd(QvWram* w);

// Modes 7-10: a fixed spotlight at (124, 6) for two frames.
void QvFieldSpotStep(QvFieldState* s);

// Modes 6 (the polygon wipe) and 14 (the colour iris's end).
void QvFieldPolyWipeDispatch(QvFieldState* s, int mode);
// One frame of the polygon wipe: its countdown $7F:1CE8, the table from the
// vertices $7F:1CE9-$7F:1CF8, then each vertex moved by its velocity.
void QvFieldPolyWipeStep(QvWram* w);

// Mode 12: the location-change iris. Start sets it up (state 1); each step
// advances it; 1 when it has finished (state back to 0), else 0.
void QvFieldChangeIrisStart(QvFieldState* s);
int QvFieldChangeIrisStep(QvFieldState* s);
// The circle of radius $013C without fills, into the table of $0153.
void QvFieldChangeIrisDraw(QvWram* w);
// $1DFF decreases by one; non-zero while it has not reached 0.
int QvFieldChangeIrisCountdown(QvWram* w);

// The window-table flip and the palette animation of a held frame, skipped
// during a run-ahead prediction.
void QvFieldTransitionFrame(QvFieldState* s);

// The location-change iris state: 0 idle, 1-6 running. Process-wide, as the
// run-ahead saves and restores it with the engine's values.
int32_t QvFieldIrisStateGet();
void QvFieldIrisStateSet(int32_t state);

// ---- Hook shapes for the engine and the frame tick ----

// A new field state starts with no location-change iris.
void QvFieldTransitionClear(void* user, QvFieldState* s);
// 1 while the location-change iris runs.
int QvFieldTransitionRunning(void* user, const QvFieldState* s);
// -1 when the iris does not run, 0 when it runs on, 1 when it ended on this
// step.
int QvFieldChangeIrisTick(void* user, QvFieldState* s);
void QvFieldChangeIrisStartHook(void* user, QvFieldState* s);
void QvFieldTransitionStepHook(void* user, QvFieldState* s, int mode);
