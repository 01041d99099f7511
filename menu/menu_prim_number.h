// Right-aligned decimal numbers in the menu font.
#pragma once

#include <cstdint>

struct QvMenuContext;

// The glyph drawn twice in place of a value at or over its cap.
inline constexpr int32_t kQvMenuCapGlyph = 0x2F;

// value's digits (a negative value counts as 0; at least 1, at most 11)
// ending at the right edge x, 8 px each, in the current colour mode;
// nothing when y is not drawable.
void QvMenuDrawNumber(const QvMenuContext* c, uint8_t* frame, int64_t value, int32_t x, int32_t y);
// The same below the ROM cap of its kind (0 power, 1 speed, 2 stamina, 3 hit,
// 4 evade, 5 magic, 6 magic defence, 7 level; 256 without that ROM table);
// at or over it two cap glyphs at x - 16 and x - 8.
void QvMenuDrawCappedNumber(const QvMenuContext* c, uint8_t* frame, int64_t value, int32_t kind, int32_t x,
                            int32_t y);
// The digits 1 to count at x, x + 8, ... dimmed, the selected one (1-count)
// again in white; the colour mode is left at 0.
void QvMenuDrawDigitRow(const QvMenuContext* c, uint8_t* frame, int32_t x, int32_t y, int32_t selected,
                        int32_t count);
