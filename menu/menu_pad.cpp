#include "menu/menu_pad.h"

int QvMenuPadRepeat(QvMenuRepeat* r, int held) {
  if (!r) return 0;
  if (!held) {
    r->held = -1;
    return 0;
  }
  // Past the second delay the count runs round 64-68, so a key held for
  // hours keeps its 5-frame beat without the count growing.
  r->held++;
  if (r->held > 68) r->held -= 5;
  return r->held == 0 || r->held == 32 || r->held == 64;
}

int32_t QvMenuOptionCycle(int32_t option, int32_t direction) {
  int32_t o = option % 6;
  if (o < 0) o += 6;
  if (direction > 0) return (o + 1) % 6;
  if (direction < 0) return (o + 5) % 6;
  return option;
}
