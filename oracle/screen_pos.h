// C0/AB45's screen position of a field object, as the console computes it
// from the object's map position and the camera.
#pragma once

#include <cstdint>

// x = word $1800+offset / 16 - ($1D87 AND 7) - 8 x word $1D0A and
// y = word $1880+offset / 16 - 8 x word $1D0E - ($1D89 AND 7), each AND $1FF
// (9 bits: bit 8 set left of or above the screen). wram is the 128 KB image
// (bank $7E at 0); read only. A null image or an offset outside 0-$7E gives 0.
void QvObjScreenPos(const uint8_t* wram, int32_t offset, uint32_t* x, uint32_t* y);
