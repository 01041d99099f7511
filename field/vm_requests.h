// The screen side of what the field's scripts ask for: the tile-table block
// copy, the brightness fade and the brightness the scripts set, and the jump
// into the native program that op $FF $96 asks of the host.
#pragma once

#include <cstdint>

#include "field/field_state.h"

struct QvWram;

// The game's tile-table block copy: the rectangle ($013E, $013F)-($0140,
// $0141) to ($0142, $0143) in each table that $0144 selects (op $E4 and the
// tile transfers).
void QvFieldTileCopyRun(QvWram* w);

// Starts a fade towards a brightness (0-15), one step every `delay` + 1
// frames ($011B, $011C, $011D and $0118 bit 1; the frame tick runs it).
void QvFieldFadeStart(QvWram* w, uint8_t target, uint8_t delay);

// The brightness the scripts set (0-15; 0 for null), and its reload from the
// game's brightness byte $0119.
int32_t QvFieldVmBrightness(const QvFieldState* s);
void QvFieldVmBrightnessLoad(QvFieldState* s);

// Op $FF $96 asked for a jump into the native program (`exitRequest` 3; 0
// for null).
int QvFieldNativeJumpRequested(const QvFieldState* s);
