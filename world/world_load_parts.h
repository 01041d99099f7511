// What the world load's families share: where each block of a world blob
// lies, and the record's palette taken from the work RAM.
#pragma once

#include <cstdint>

struct QvWorld;

struct QvWorldBlobLayout {
  int32_t format;
  int32_t exitCount;
  int32_t gfx;  // the tile graphics
  // Each optional block's offset, -1 when the format or the size leaves it out.
  int32_t objects;  // object table and script block
  int32_t e000;     // the 256 and 128 bytes for $7F:E000 and $7F:E100
  int32_t vram;     // the video block for $E000-$FFFF
  int32_t entry;    // the entry word and byte
};

// 1 with the layout of a blob that holds at least its fixed part, its exits
// and its tile graphics; 0 (all blocks -1) otherwise.
int QvWorldBlobParts(const uint8_t* blob, uint32_t size, QvWorldBlobLayout* out);
// The 256 words at $7F:8C00 into the record's palette, converted to RGB.
void QvWorldPaletteTake(QvWorld* world);
