// A made-up button assignment for a synthetic ROM: the configuration block at
// 0x2FCA6 (three settings bytes, then one button mask a pad function) that a
// first location load copies to $2990-$299B and $0408-$0410. The game's remap
// counts a function whose mask is empty as held on every frame, so a ROM
// without this block presses every function all the time.
//
//   QvTestPadConfigPut(rom);   // A, X, L, R, Y, B, Select and Start each
//                              // drive one function; nothing is held at rest
#pragma once

#include <cstdint>

#include "support/synthetic_rom.h"

inline constexpr int32_t kQvTestPadConfigRom = 0x2FCA9;  // the masks for $2993-$299B
// The masks in the order of $2993-$299B; bits of the folded pad byte:
// 7 A, 6 X, 5 L, 4 R, 3 B, 2 Y, 1 Select, 0 Start.
inline constexpr uint8_t kQvTestPadMasks[9] = {
    0x80,  // $2993: function bit 7 - A
    0x04,  // $2994: function bit 3 - Y
    0x40,  // $2995: function bit 6 - X
    0x08,  // $2996: function bit 1 - B (the walk's run button)
    0x02,  // $2997: function bit 2 - Select
    0x01,  // $2998: function bit 0 - Start
    0x10,  // $2999: function bit 4 - R
    0x20,  // $299A: function bit 5 - L
    0x00,  // $299B: not remapped
};

void QvTestPadConfigPut(QvTestRom& rom);
