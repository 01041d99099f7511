// Where finished game frames go: a table of the operations the frame code
// needs and a user pointer, so that the picture code hands its frames over
// without knowing the window. The host's video path (over the presenter) and
// the headless sink fill it.
#pragma once

#include <cstdint>

struct QvFrameSink {
  void* user;
  // A finished game frame of the given width (256-544) x 224, RGB; the
  // motion flag says that the frame's motion record belongs to it.
  void (*present)(void* user, const uint8_t* pixels, int32_t width, int motion_valid);
  // 1 when pictures between game frames are drawn (may be null: never).
  int (*between_on)(void* user);
};

// Hands the frame over; nothing for a null sink or frame.
void QvFrameSinkPresent(const QvFrameSink* s, const uint8_t* pixels, int32_t width, int motion_valid);
int QvFrameSinkBetweenOn(const QvFrameSink* s);
