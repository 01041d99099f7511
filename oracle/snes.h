// The emulated console's record. Its sound module reads only the region flag
// (the sample resampler's frame length); the rest of the console is built
// beside the lockstep oracle.
#pragma once

#include <cstdint>

struct QvSnes {
  uint8_t regionPal;  // non-zero: PAL timing (641 samples a frame); 0: NTSC (534)
};
