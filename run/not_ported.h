// The note of a run-driver step whose routine is not built yet: said once per
// flag, so a step that runs every frame notes itself only on its first frame.
#pragma once

#include <cstdint>

// Says "[run] NOT PORTED: <what>" unless *said is set, then sets it.
void QvRunNotPorted(uint8_t* said, const char* what);
