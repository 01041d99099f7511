// The leader object's set-up as the walking leader.
#pragma once

#include <cstdint>

struct QvWram;

// Sets the slot at offset slot up as the walking leader at its position.
void QvWorldLeaderSetup(QvWram* w, uint32_t slot);
// Test-only: the stand-in speaks again.
void QvWorldLeaderTestReset();
