// The gate warp: an op $FF special scene $80-$8F, stepped once a frame by the
// run driver. It either hands the frames to the native cut-scene program or
// counts them ($051B) and, at the loop's end, restores the event flags and
// asks the driver to boot the location again.
//
// Its lines ("gatewarp:") go to standard output. QV_GWARP_FLOWONLY (read
// once) keeps the native program out: the warp only counts.
#pragma once

#include "field/run_words.h"

struct QvWram;

// The saved event flags while a counted warp runs ($7F:0000-$7F:01FF).
inline constexpr uint32_t kQvGateFlagsSave = 0x7F74B3;

// One frame of the warp on the run's gate record. The work RAM is the run's
// field state's image, or the engine image without one; the ROM the field's.
void QvFieldGateWarp(QvFieldRunWords* run);

// What the native program runs on, from its take-over until the next set-up
// (null while no native program took over): the picture state the picture
// unit gave (video memory words at 0) and the program's work-RAM copy.
const uint8_t* QvFieldGateWarpPicture();
QvWram* QvFieldGateWarpCopy();

// Test-only: forgets the cached QV_GWARP_FLOWONLY and the native program's
// picture state and copy.
void QvFieldGateWarpTestReset();
