// The console's sprite line limit for the battle's sprites: at most 32
// sprites and 34 eight-pixel slivers on one line. The composition draws the
// sprites twice: a record pass notes each sprite, the masks work out which
// slivers the console keeps, and the replay pass draws only those.
#pragma once

#include <cstdint>

inline constexpr int32_t kQvSpriteLineRecordMax = 256;  // sprites recorded a frame
inline constexpr int32_t kQvSpriteLineSprites = 32;     // sprites a line
inline constexpr int32_t kQvSpriteLineSlivers = 34;     // slivers a line

// Before a sprite at (x, y) of size 8 or 16: 0 in the record pass (draw
// nothing), else 1 with the sprite's sliver mask set for the plot (none when
// the line limit is off or the sprite is not the one recorded at its place).
int32_t QvRenderSpriteLineNote(int32_t x, int32_t y, int32_t size);
// After the sprite: clears its mask.
void QvRenderSpriteLineEnd();
// 1 while the sprites are only being recorded (their traces stay quiet).
int32_t QvRenderSpriteLineRecording();

// 0 off; 1 starts a record (empties it); 2 replays it from its first sprite.
void QvRenderSpriteLineModeSet(int32_t mode);
// The sliver masks from the record, with the QV_BATTLE_OBJLINETRACE line.
void QvRenderSpriteLineMasks();
// The 16 mask rows of recorded sprite n (bit 0 the left 8 pixels drawn, bit
// 1 the right 8), or null past the record.
const uint8_t* QvRenderSpriteLineMask(int32_t n);
// Tests: QV_BATTLE_OBJLINETRACE is read again at its next use.
void QvRenderSpriteLineTestReset();
