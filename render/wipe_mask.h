// The scripted wipe's masked spans painted over the composed game frame: on
// each line the wipe window covers, the span between its edges takes the
// backdrop colour (palette colour 0).
#pragma once

#include <cstdint>

#include "render/render_plot.h"

struct QvWram;

// What the last mask painted, line by line, for the frame finish: the mark,
// the window edges as the wipe gave them (right before it is clamped to the
// frame) and the colour.
struct QvWipeMaskLines {
  uint8_t marked[kQvFrameLines];
  int32_t left[kQvFrameLines];
  int32_t right[kQvFrameLines];
  uint8_t rgb[kQvFrameLines][3];
};
const QvWipeMaskLines* QvWipeMaskLinesGet();

// Paints the wipe over a frame of `width` columns and `lines` rows from the
// image's wipe state; the current motion record's ids of the painted spans
// are cleared when it has the frame's width.
void QvFieldWipeMask(uint8_t* frame, int32_t width, int32_t lines, const QvWram* w);

// The field picture's wipe step: the mask over the 256-column game frame.
void QvFieldWipeMaskStep(void* user, QvWram* w, uint8_t* frame);

// Test-only: the trace switch is read again.
void QvWipeMaskTestReset();
