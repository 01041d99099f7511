// The summary a headless run prints when it reaches its frame limit: the
// bottom lines' state, the scene line with the frame's hash (32-bit FNV-1a
// over the 256 x 224 frame) and, with a "--selftest" path, the frame itself
// as a raw picture (8-byte header: i32 width, i32 height). It clears the
// running flag: the frame loop ends.
#pragma once

#include <cstdint>

struct QvRun;

// The exit code of the run: 0.
int QvRunSelftestSummary(QvRun* run);
