// The world's tilemap streaming: the two layers' video-memory windows kept
// on the host as the game rewrites them column by column and row by row.
#pragma once

#include <cstdint>

struct QvWorldCamera;
struct QvWorldStream;
struct QvWram;

// The full build on entering the world: both layers' windows around the camera.
void QvWorldTilemapBuild(QvWorldStream* stream, QvWram* w, const QvWorldCamera* camera);
// Scrolls both layers by (dx, dy) and records the step in the camera.
void QvWorldScrollPair(QvWorldStream* stream, QvWorldCamera* camera, QvWram* w, int32_t dx, int32_t dy);
// Flushes the queued strips, then QvWorldScrollPair.
void QvWorldStreamStep(QvWorldStream* stream, QvWorldCamera* camera, QvWram* w, int32_t dx, int32_t dy);
// Applies every queued strip to the host image and empties the queue.
void QvWorldStreamFlush(QvWorldStream* stream);
