// The presenter of a run without a window: it only receives the finished
// frames, keeps the last one and counts them. Pictures between frames are
// never drawn.
#pragma once

#include <cstdint>

#include "host/frame_sink.h"

struct QvPresenterHeadless {
  uint8_t* last;         // the last frame received (544 x 224 x 3 bytes, owned)
  int32_t last_width;    // 0 before the first frame
  int32_t last_motion_valid;
  uint64_t frames;       // frames received
};

// 1 when the buffer could be allocated; the record is zeroed either way.
int QvPresenterHeadlessInit(QvPresenterHeadless* h);
void QvPresenterHeadlessFree(QvPresenterHeadless* h);
// The frame sink over the record.
QvFrameSink QvPresenterHeadlessSink(QvPresenterHeadless* h);
// Takes one frame; a width outside 1-544 is not kept (only counted).
void QvPresenterHeadlessReceive(QvPresenterHeadless* h, const uint8_t* pixels, int32_t width, int motion_valid);
// FNV-1a of the last frame's width x 224 x 3 bytes (the basis before any).
uint64_t QvPresenterHeadlessHash(const QvPresenterHeadless* h);
