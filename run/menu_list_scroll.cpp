/*
 * Continues a list scroll its caller began at step 1: two calls move it and return 1, the third
 * resets it and returns 0.
 */
#include "field/wram.h"
#include "run/menu_shell.h"

int QvMenuListScrollAnimate(QvWram* w, int32_t* step, int32_t* offset, int32_t direction) {
  if (*step <= 2) {
    ++*step;
    *offset = *step * 3 * direction;
    QvWramWrite8(w, 0x7E0DAB, uint8_t(*offset));
    QvWramWrite8(w, 0x7E0D24, uint8_t(4 - *step));
    // From step 1, direction 1 writes 6 then 3, and direction -1 writes 250 then 253.
    QvWramWrite8(w, 0x7E0D9E, uint8_t((direction > 0 ? 12 : 244) - *offset));
    return 1;
  }
  *step = 0;
  *offset = 0;
  QvWramWrite8(w, 0x7E0DAB, 12);
  QvWramWrite8(w, 0x7E0D24, 0);
  QvWramWrite8(w, 0x7E0D9E, 0);
  QvWramWrite8(w, 0x7E0D22, 0);
  return 0;
}
