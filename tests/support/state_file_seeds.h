// Seed files for the state-file reader's fuzz target: field state files of a
// small synthetic state (two objects, the same script the target loads into).
#pragma once

#include <cstdint>
#include <vector>

// The script the seeds' state is made from: two objects whose init returns
// at once and whose run phase halts.
std::vector<uint8_t> QvTestStateFileSeedScript();

// Writes into dir: "v4.qvfs" (a valid version-4 file), "v3.qvfs" (the same as
// version 3), "vram.qvfs" (version 4 with the video-memory chunk) and
// "location.qvfs" (version 4 with location word $0E05 and some flag bytes).
void QvTestStateFileSeeds(const char* dir);
