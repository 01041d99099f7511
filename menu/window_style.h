// The configured window style's colours: the style ($2991 & 7) picks 15
// colours from the ROM's overlapping sets for the palette at $2002-$201F,
// the frame picture is rebuilt for it, three fixed text colours go over the
// set, and the palette is copied to $2200-$23FF, where the picture reads it.
#pragma once

#include <cstdint>

struct QvWram;

inline constexpr int32_t kQvWindowStyleColoursRom = 0x3FB212;  // colour 1 of style 0

// Nothing without an image or when the ROM's colours are not there.
void QvMenuWindowStyleLoad(QvWram* w);
