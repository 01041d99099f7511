// The menus' window styles in a synthetic ROM: each style's 20 tiles of 32
// bytes at 0x3F9E10 + 640 x style and its 16 colours at 0x3FB210 + 16 x
// style (the sets overlap, as the game's do).
#pragma once

#include <cstdint>

#include "support/synthetic_rom.h"

// Tile t of style s filled with one colour index (0-15) in every pixel.
void QvTestWindowStyleTileSolid(QvTestRom& rom, int32_t style, int32_t tile, uint8_t index);
// Row r of tile t of style s: bit 7 - x of each plane byte gives pixel x.
void QvTestWindowStyleTileRow(QvTestRom& rom, int32_t style, int32_t tile, int32_t row, uint8_t p0, uint8_t p1,
                              uint8_t p2, uint8_t p3);
// Colour index i of style s, a BGR555 word.
void QvTestWindowStyleColour(QvTestRom& rom, int32_t style, int32_t index, uint16_t bgr555);
// Every tile of the style solid index 1, colour 1 = (r, g, b) in 5-bit channels.
void QvTestWindowStyleFill(QvTestRom& rom, int32_t style, uint8_t r, uint8_t g, uint8_t b);
