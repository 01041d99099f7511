// The field's tile-animation step and the seeding of the animated tiles after
// a state load, over the video-memory image and the scene's tiles.
#pragma once

#include <cstdint>

struct QvScene;
struct QvWram;

// One tile-animation step with immediate uploads (QvRenderVramWriteNow);
// QV_TILEANIMTRACE prints the entries after it on standard output. 1 when a
// scene tile changed.
int QvRenderTileAnimStep(QvScene* scene, QvWram* w, uint32_t frame);

// Writes, for every entry whose last uploaded frame is certain, that frame's
// 128 bytes at once; an entry where it is not keeps what video memory holds,
// with a note. 1 when a scene tile changed.
int QvRenderTileAnimSeed(QvScene* scene, QvWram* w);

// Test-only: forgets the cached switch.
void QvRenderTileAnimStepTestReset();
