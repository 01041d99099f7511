// Inside the title renderer: the state of one line as the title's HDMA
// leaves it, made on the calling thread and read by the row workers.
#pragma once

#include <cstdint>

#include "sequence/title_scene.h"

struct QvTitleLine {
  uint8_t bgMode, tm, ts, tmw, tsw;
  uint8_t enables;  // CGADSUB bits 0-5
  uint8_t bg1sc, bg2sc, bg12nba;
  uint8_t clip, prevent, useSub, subtract, half;
  uint8_t wh[4];
  QvTitleWindow window[6];  // BG1-BG4, OBJ, colour
  uint16_t bg1h, bg1v, bg3h;
  int16_t m7[4];
  uint8_t fixed[3];
  int32_t line;  // 1-224
  // BG1's slide in wide pictures: the flag and s1 - 128 (0 and 0 without).
  uint8_t slide;
  int32_t slideAt;
};

// The frame's first state: the scene's registers with the display block's
// scrolls and matrix (at, for in-between frames, already moved).
void QvTitleLineStart(const QvTitleScene* s, const QvTitleDisplay* d, QvTitleLine* out);

// Lines 1-n into lines[0..n-1]: the HDMA runs before line 1 and after each.
void QvTitleLinesRun(const QvTitleScene* s, const QvTitleLine& start, QvTitleLine* lines, int32_t n);
