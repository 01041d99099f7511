// The present's diagnostics of the native redraws, each under its switch:
// QV_NATIVECHECK redraws every game frame natively at phase 256 and scale 1
// and counts the pixels that differ from the frame (the field's redraw, else
// the overworld's), QV_NATIVE_CENSUS sorts every present by what could draw
// its pictures between frames, and QV_NATIVE_BENCH times one native redraw
// at phase 128 and scale 4 a present. The redraws come through the present's
// redraw table (host/video_redraw.h). Process-wide state, main thread only;
// lines go to standard output.
#pragma once

#include <cstdint>

// The checks, the census and the bench of one present (frame: width x 224
// RGB; present: its number).
void QvVideoNativeChecks(const uint8_t* frame, int32_t width, int32_t present);

// Test-only: counts, first-mismatch flags, runs, scenes, buffers and cached
// switches forgotten.
void QvVideoNativeCheckTestReset();
