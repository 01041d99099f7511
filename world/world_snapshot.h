// The world's sprites a frame: the OAM built from the display list, the
// renderer's copy of it in the world record, and the widescreen ghosts.
#pragma once

#include <cstdint>

struct QvWorld;
struct QvWram;

void QvWorldOamBuild(QvWram* w, int32_t cameraX, int32_t cameraY);
void QvWorldSnapshot(QvWorld* world);
void QvWorldGhostsClear();
