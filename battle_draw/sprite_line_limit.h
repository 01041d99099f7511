// The console's sprite line limit, recorded and replayed around each battle
// sprite.
#pragma once

#include <cstdint>

// Before a sprite at (x, y) of size 8 or 16: 0 in the record pass (draw
// nothing), else 1 with the sprite's sliver mask set for the plot.
int32_t QvRenderSpriteLineNote(int32_t x, int32_t y, int32_t size);
// After the sprite: clears its mask.
void QvRenderSpriteLineEnd();
// 1 while the sprites are only being recorded (their traces stay quiet).
int32_t QvRenderSpriteLineRecording();
