// One dialogue box over the field's game frame, in the calling order of the
// run driver's field frame: the window's opening size and the box position
// from the work RAM, the text palette from the frame's palette copy, the band
// shift around the drawing, and the drawing state put back afterwards.
#pragma once

#include <cstdint>

#include "render/text_box.h"

struct QvWram;

// What the run driver prepares for the visible page of a box.
struct QvTextBoxPage {
  const uint8_t* text;  // the laid-out text
  int32_t length;
  QvTextBoxLines lines;
  int32_t cursor;        // option offset of the hand (-1 none)
  int32_t choice;        // a choice box
  int32_t firstOption;  // first option line, -1 none
  int32_t paged;         // the text is laid out into pages yet
};

// The box over the 256 x 224 frame: open half-height from $0127 (below 40,
// else fully open), top from $0126 (1 = line 8, 2 = line 131) or, while it is
// 0, from the speaker's screen byte ($0A80 + the byte at $012E; bit 7 set =
// lower half = box at the top); box mode and the palette copy around the
// drawing. A null page draws the window alone. The top drawn goes to top_out
// when given; without a work RAM nothing is drawn.
void QvTextBoxFrameDraw(uint8_t* frame, const QvWram* w, const QvTextBoxPage* page, int32_t* top_out);
