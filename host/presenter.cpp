#include "host/presenter.h"

void QvVideoFramePresent(const QvPresenter* p, const uint8_t* pixels, int32_t width, int motion_valid) {
  if (!p || !p->present || !pixels) return;
  p->present(p->user, pixels, width, motion_valid);
}

int QvVideoBetweenOn(const QvPresenter* p) { return p && p->between_on ? (p->between_on(p->user) ? 1 : 0) : 0; }
