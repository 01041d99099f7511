/*
 * Calls a sink's operations, turning a missing sink, frame or present slot into nothing and a
 * missing between_on into 0.
 */
#include "host/frame_sink.h"

void QvFrameSinkPresent(const QvFrameSink* s, const uint8_t* pixels, int32_t width, int motion_valid) {
  if (!s || !s->present || !pixels) return;
  s->present(s->user, pixels, width, motion_valid);
}

int QvFrameSinkBetweenOn(const QvFrameSink* s) { return s && s->between_on ? (s->between_on(s->user) ? 1 : 0) : 0; }
