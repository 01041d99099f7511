// The battle shot: a test aid that draws the battle alone (no field under
// it) at a chosen frame or after a named event and saves it with its hash.
#pragma once

#include <cstdint>

// The shot's input callback (its argument the staging's QvBattleShotRequest):
// no buttons pressed, ever; on the shot's frame (or in QV_BATTLESHOT_RANGE)
// it draws the picture, writes the file and prints its FNV-1a line.
int32_t QvBattleShotInput(void* arg);

// Tests: QV_BATTLESHOT_RANGE, QV_BATTLESHOT_HUD and _RESULTS are read again.
void QvBattleShotTestReset();
