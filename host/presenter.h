// Where finished game frames go: a presenter is a table of the operations the
// frame code needs and a user pointer. The window backends and the headless
// presenter fill it.
#pragma once

#include <cstdint>

struct QvPresenter {
  void* user;
  // A finished game frame of the given width (256-544) x 224, RGB; the
  // motion flag says that the frame's motion record belongs to it.
  void (*present)(void* user, const uint8_t* pixels, int32_t width, int motion_valid);
  // 1 when pictures between game frames are drawn (may be null: never).
  int (*between_on)(void* user);
};

// Hands the frame over; nothing for a null presenter or frame.
void QvVideoFramePresent(const QvPresenter* p, const uint8_t* pixels, int32_t width, int motion_valid);
int QvVideoBetweenOn(const QvPresenter* p);
