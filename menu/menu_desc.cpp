/*
 * Reveals a description a few letters a frame: a start stores the id in work RAM, and each step
 * reads it back to find the length to stop at.
 */
#include "menu/menu_desc.h"

#include "field/wram.h"
#include "menu/menu_services.h"

void QvMenuDescStart(QvWram* w, QvMenuDescReveal* d, int32_t id, int32_t kind, int32_t width, int32_t speed) {
  if (!w || !d) return;
  const uint8_t shown = QvWramRead8(w, 0x7E0D77);
  const uint8_t force = QvWramRead8(w, 0x7E0D78);
  // Compares the low byte alone: id 256 matches a stored 0.
  if (uint8_t(id) == shown && !(force & 0x80)) return;
  QvWramWrite8(w, 0x7E0D77, uint8_t(id));  // the description shown
  QvWramWrite8(w, 0x7E0D78, 0);
  d->on = 1;
  d->kind = kind;
  d->width = width;
  d->speed = speed;
  d->shown = 0;
  d->delay = 0;
}

void QvMenuDescStep(QvMenuDescReveal* d, const QvWram* w) {
  if (!d || !w || !d->on) return;
  const int32_t length = QvMenuDescLength(d->kind, QvWramRead8(w, 0x7E0D77));
  if (d->delay > 0) {
    d->delay--;
    return;
  }
  d->shown += d->speed;
  // Length 25 at speed 10 shows 10, 20, then 25.
  if (d->shown >= length) {
    d->shown = length;
    d->on = 0;
  }
}
