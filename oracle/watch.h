// Debug arming of a new work-RAM image: the crash trace (QV_CRASHTRACE) and
// the page-guard watch on one byte of the image (QV_WATCH = hex offset).
#pragma once

#include <cstdint>

// image is the 131,072-byte work-RAM image, page-aligned when QV_WATCH is set.
void QvWatchArm(uint8_t* image);
// Opens the watched page again and drops the watch when it lies in image;
// called before the image is freed.
void QvWatchRelease(uint8_t* image);
