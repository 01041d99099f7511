// Pictures between two game frames: drawn at fraction t = b / 256 (b 0-256,
// 256 the newest frame) from the newest and the previous motion record, at
// render scale d (each game pixel becomes d x d output pixels). The output
// is RGB, (w d) x (224 d) pixels, w the frame width of both records.
//
// Two methods: the native redraw composes the frame again from the layer
// canvases, the frame's windows and caption and the sprite pixels with every
// source at its sub-pixel position; the pixel shift takes the newest picture
// apart by its pixel ids and moves each source by its own displacement,
// filling the holes from the location's background picture. Both read the
// records and write only their output; their work buffers are process-wide
// and only grow.
#pragma once

#include <cstdint>

struct QvMotionRecord;

// The pixel shift. Scales the newest picture instead (returns 0) when the
// records do not belong together (missing, not valid, another scene or width,
// a camera change above 32 on an axis, b = 256 without the fit) or when
// nothing moves; 1 when it shifted. Fills the output whenever picture and
// output are given; d below 1 counts as 1, b is held to 0-256.
int QvMotionInterpolate(const QvMotionRecord* newest, const QvMotionRecord* previous, const uint8_t* picture,
                        int32_t w, int32_t b, int32_t d, uint8_t* output);

// The native redraw, its rows composed on worker threads. Nonzero when it drew
// the picture; 0 when it refuses (no layer set in the newest record, records
// that do not belong together, d below 1, a camera change above 32), the
// output then untouched.
int QvMotionInterpolateParallel(const QvMotionRecord* newest, const QvMotionRecord* previous,
                                const uint8_t* picture, int32_t w, int32_t b, int32_t d, uint8_t* output);

// Rows of w pixels become d rows of w d pixels, each pixel repeated d times
// (nothing for w or d below 1).
void QvMotionScaleCopy(const uint8_t* picture, int32_t w, int32_t d, uint8_t* output);
