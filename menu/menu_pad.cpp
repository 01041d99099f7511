/*
 * Turns a held direction into timed repeat fires, with the countdown kept in the caller's record,
 * and steps an option around a ring of six.
 */
#include "menu/menu_pad.h"

int QvMenuPadRepeat(QvMenuRepeat* r, int held) {
  if (!r) return 0;
  if (!held) {
    *r = QvMenuRepeat{};
    return 0;
  }
  if (!r->held) {
    r->held = 1;
    r->step = 1;
    r->timer = 32;
    return 1;
  }
  if (--r->timer > 0) return 0;
  // The first wait is 32 frames, the second too, then the table's 5 for good.
  static const int32_t kIntervals[2] = {5, 32};
  const int32_t step = r->step < 0 ? 0 : r->step > 1 ? 1 : r->step;
  r->timer = kIntervals[step];
  if (step > 0) r->step = step - 1;
  return 1;
}

int32_t QvMenuOptionCycle(int32_t option, int32_t direction) {
  int32_t o = option % 6;
  if (o < 0) o += 6;
  if (direction > 0) return (o + 1) % 6;
  // Adding 5 steps back without going negative: 0 gives 5.
  if (direction < 0) return (o + 5) % 6;
  return option;
}
