// A work-RAM capture that stands on the overworld: its world built and
// entered at the capture's own position, with the capture's work RAM kept.
#pragma once

#include <cstdint>

struct QvRun;

// worldInit of the world into the run's record, the entry at the words
// $0283/$0285 with the capture marker up, then the kept 128 KB restored and
// the record brought in line with it (palette, camera, tile maps, ROM and
// far hook). 1 with the entry and the camera's BG1 position in the outs; 0
// when the world does not build (the outs untouched).
int QvRunWorldCaptureEnter(QvRun* run, int32_t world, const uint8_t* keptWram, int32_t* x, int32_t* y,
                           int32_t* cameraX, int32_t* cameraY);
