// The battle screen bits' ROM tables in a synthetic image: a background
// line-table set, the target bracket's sprite entries, the icon periods, the
// status look list and the tint tables.
#pragma once

#include <cstdint>

#include "support/synthetic_rom.h"

// Line-table set `set` with pointer base `base`: row k (0-8; 9 is the third
// row's alternate) reads its 30 bytes from bank CE offset 0x8000 + 0x40 k,
// each byte 0x10 k + i + first.
void QvTestBgLineSet(QvTestRom& rom, int32_t set, uint16_t base, uint8_t first);
// The ROM offset of row k's bytes in that layout.
inline constexpr int32_t QvTestBgLineRowAt(int32_t k) { return 0x0E8000 + 0x40 * k; }

// The bracket's four sprite entries {dx, dy, tile, attributes}.
void QvTestBracketEntries(QvTestRom& rom, const uint8_t entries[16]);

// The icon period of group 0x10 (g + 1) (g 0-6).
void QvTestIconPeriod(QvTestRom& rom, int32_t g, uint8_t period);

// Status look list entry i {offset from +0x1D, mask, look code, pose class};
// an offset with bit 7 ends the list.
void QvTestStatusLook(QvTestRom& rom, int32_t i, uint8_t offset, uint8_t mask, uint8_t code, uint8_t cls);
// The record offset word of combatant c.
void QvTestStatusLookRecord(QvTestRom& rom, int32_t c, uint16_t offset);

// The tint start offset of look code `code`, and the tint colour word at
// 0x0E0100 + i.
void QvTestTintStart(QvTestRom& rom, int32_t code, uint16_t start);
void QvTestTintColour(QvTestRom& rom, int32_t i, uint16_t colour);
