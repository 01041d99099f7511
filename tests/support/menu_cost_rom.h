// A synthetic ROM for the menu-open cost model: the font width table at
// C2:6046, the load screen's two bank-$FF text tables (slot lines at $D03E,
// slot names at $D3FE), the chapter bounds at FF:D024 and the name lengths at
// C2:D329, every text one character ($A0) unless a test writes its own.
// Nothing in it comes from the game.
#pragma once

#include <cstdint>
#include <vector>

#include "support/synthetic_rom.h"

inline constexpr uint16_t kQvTestCostLineTable = 0xD03E;
inline constexpr uint16_t kQvTestCostNameTable = 0xD3FE;

// The cycles of the fixture's one-character text ($A0 at column 0, then the
// ending 0): 308 + 6,396 + 24 x 632, and 332 + 1,752.
inline constexpr int64_t kQvTestCostOneChar = 21872 + 2084;

// Every character 8 px wide, entries 0-26 of the line table and 14-16 of the
// name table pointing at one shared "$A0, 0", every chapter bound 0 and
// every name length 1.
QvTestRom QvTestMenuCostRomMake();
// Writes `bytes` at FF:at and points entry `index` of the table at it.
void QvTestMenuCostTextPut(QvTestRom& rom, uint16_t table, int32_t index, uint16_t at,
                           const std::vector<uint8_t>& bytes);
// The width of one character.
void QvTestMenuCostWidthPut(QvTestRom& rom, uint8_t character, uint8_t width);
