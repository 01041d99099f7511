// A synthetic image whose tech carries a layered effect ready to stage: the
// tech's record naming the effect, the effect's header, its layout, one
// palette and one map record, so that every load step leaves a mark.
#pragma once

#include <cstdint>

#include "support/synthetic_rom.h"

// Tech `tech` carries effect fx; its header names programs prog0 (slot 0) and
// prog1 (slot 1) and palette 5 (the second palette none). Palette 5's six
// bytes are $11-$66; map record 0 at $8000 holds one tile ($03) in mode 1;
// the columns take the plain layout. The programs themselves are the
// caller's.
QvTestRom QvTestStagedEffectRom(int32_t tech, int32_t fx, uint8_t prog0, uint8_t prog1);
