// A busy wide frame for the side fill: a scene whose three layers hold cells
// of every kind with gaps (different on each layer, some cell rows empty),
// and a widescreen data file with a room for one location whose front and
// wrap layers hold cells in patterns with gaps.
#pragma once

#include <cstdint>
#include <vector>

#include "support/synthetic_scene.h"

// The standard scene with the pattern on every layer and the given designation
// (main layers | sub layers << 4) and colour-maths byte.
QvTestSceneDesc QvTestWideFillScene(uint8_t designation, uint8_t maths);

// A file with one room for the location, grid_width x 14 cells, bank slot 1
// of distinct colour indexes; a uniform room has one cell word throughout
// (with gaps).
std::vector<uint8_t> QvTestWideFillRoomFile(int32_t location, int32_t grid_width, bool uniform);
