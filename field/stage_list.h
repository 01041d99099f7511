// The field objects that a cut-scene stage (and the battle's staging) takes
// over: the mode-5 and mode-6 objects drawn inside the camera's 14 x 13
// cells, listed from the last object down.
#pragma once

#include <cstdint>

struct QvFieldState;

inline constexpr int32_t kQvStageListMax = 12;

// Fills out (at most 12 entries) with each listed object's offset 2n as a
// byte; the count. Object 0 is never listed; a null state lists nothing.
// QV_STAGE_LISTDBG prints every object that has a draw position or a flag
// that could list it.
int32_t QvStageListBuild(const QvFieldState* s, uint8_t out[kQvStageListMax]);

// Test-only: forgets the cached QV_STAGE_LISTDBG.
void QvStageListTestReset();
