// The world picture: the 256-pixel picture the overworld frame draws.
#pragma once

#include <cstdint>

struct QvWorld;

// The world picture into a 256 x 224 RGB frame.
void QvWorldRender256(const QvWorld* world, uint8_t* frame);
// Test-only: the stand-in speaks again.
void QvWorldRenderTestReset();
