// Builders of title pictures: tiles, map words and colours written into a
// title scene's video memory (or into the pack's title video seed), and the
// title's mode-7 tables, all synthetic.
#pragma once

#include <cstdint>

struct QvTitleScene;

// A 4-bit tile at a word address of a 64 KB byte image: pixel (x, y) is
// colour(x, y) (0-15).
void QvTitleTile4(uint8_t* vram, uint32_t word, uint8_t (*colour)(int x, int y));
// A tile of one colour (4 bits, or 2 bits when twoBits).
void QvTitleTileSolid(uint8_t* vram, uint32_t word, uint8_t colour, int twoBits = 0);
void QvTitleVramWord(uint8_t* vram, uint32_t word, uint16_t value);

// A title scene drawn by the renderer: brightness 15, mode 1, BG1 on the
// main screen with its map at word $0000 and characters at word $1000,
// colours 1-15 of each palette distinct, no sprites, no colour maths.
void QvTitlePictureSceneInit(QvTitleScene* s);

// The mode-7 tables: a 4 x 4 map window at rows 2-5, columns 2-5 of tile
// (row - 2) x 4 + (column - 2) + 1, tile t's pixels all t + 16 (tile 0's
// 5); 17 tiles; the centre at (0, 0).
void QvTitleMode7TablesFill();
// The mode-7 tables and values back to zero.
void QvTitleMode7TablesWipe();
