// The world's tilemap streaming: the two layers' video-memory windows kept
// on the host as the game rewrites them column by column and row by row.
#pragma once

#include <cstdint>

struct QvWorldCamera;
struct QvWorldStream;
struct QvWram;

// The full build on entering the world: both layers' windows around the camera.
void QvWorldTilemapBuild(QvWorldStream* stream, QvWram* w, const QvWorldCamera* camera);
