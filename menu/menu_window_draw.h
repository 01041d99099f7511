// A game window as tile-map entries: the 6-byte window descriptor (style,
// the entries' high byte, column, row, width, height in tiles) expanded into
// its frame, edges and inside.
#pragma once

#include <cstdint>

struct QvMenuContext;

inline constexpr int32_t kQvMenuWindowRomMin = 0x2EF05;  // the inside pattern ends here
inline constexpr int32_t kQvMenuWindowFillRom = 0x2EEF5;  // 4 x 4 inside pattern

// (user, column, row, entry), relative to the window's top-left tile.
typedef void (*QvMenuWindowTileFn)(void* user, int32_t column, int32_t row, uint16_t entry);

// Emits the window's entries through fn: 1, or 0 when it emits nothing (a
// window under 3 x 3, a ROM too short, a null argument).
int QvMenuWindowDraw(const uint8_t* rom, int32_t len, const uint8_t desc[6], int32_t style, QvMenuWindowTileFn fn,
                     void* user);
// The same entries stored into a 32 x 28 map at the descriptor's column and
// row; those outside the map are dropped. 1, or 0 when nothing was emitted.
int QvMenuWindowToTilemap(const QvMenuContext* c, uint16_t* map, const uint8_t desc[6], int32_t style);
