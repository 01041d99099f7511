// Adoption of an emulated console's work RAM: the image is taken over and
// the field state is rebuilt from the game's own object arrays, so that a
// location captured there runs on natively.
#pragma once

#include <cstdint>

struct QvFieldState;

// Copies the 128 KB image into the state's image and rebuilds the dialogue,
// screen and object records from it. 1 when adopted; 0 for a null state or
// image, or a state without an image of its own (nothing changes then).
int QvFieldAdoptWram(QvFieldState* s, const uint8_t* image);
