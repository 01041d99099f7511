// The menus' own small input rules: the auto-repeat of a held direction and
// the ribbon's option cycle.
#pragma once

#include <cstdint>

// One direction's auto-repeat.
struct QvMenuRepeat {
  int32_t held = 0;   // held on the last frame
  int32_t timer = 0;  // frames to the next fire
  int32_t step = 1;   // index into the interval table {5, 32}
};

// 1 on the press, after 32 frames held, after 32 more, then every 5 frames;
// a release resets the record (and answers 0).
int QvMenuPadRepeat(QvMenuRepeat* r, int held);

// The next ribbon option over six: +1 for a positive direction, -1 for a
// negative one (both wrapping), unchanged for 0. An option outside 0-5 is
// first taken modulo 6.
int32_t QvMenuOptionCycle(int32_t option, int32_t direction);
