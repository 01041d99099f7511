// The sprite blits every battle sprite goes through, and the drawing state
// the combatant sprite routines read. Every blit converts 4-bit colour
// indexes (0 transparent) through 16 BGR555 colours, plots through
// QvRenderPlot with the current QvPlotState, and asks the sprite line limit
// first (QvRenderSpriteLineNote: 0 = record pass, nothing plotted) and ends
// the sprite after it (QvRenderSpriteLineEnd).
//
// Tiles are the console's 4-bit planar 8 x 8 tiles of 32 bytes (planes 0/1
// interleaved in the first 16 bytes, planes 2/3 in the next 16); a sheet
// holds 16 tiles a row, so the tile below tile t is t + 16.
#pragma once

#include <cstdint>

struct QvBattleContext;

// The draw pass and the current combatant, set by the depth-ordered drawing
// around each entry (0 and -1 outside it).
struct QvBattleDrawState {
  int32_t pass;     // 0 everything, 1 afterimage trails only, 2 bodies only
  int32_t current;  // the combatant being drawn, -1 all
};
QvBattleDrawState* QvBattleDrawStateGet();

// The box the blits may have plotted into since it was last emptied:
// columns x0-x1 and lines y0-y1 of the frame, clipped to it (empty while
// x0 > x1). The depth-ordered drawing finds a body's pixels inside it.
struct QvBattleDrawnBox {
  int32_t x0, y0, x1, y1;
};
QvBattleDrawnBox* QvBattleDrawnBoxGet();
void QvBattleDrawnBoxEmpty();

// 1 when ctx is a context the drawing may read (its work RAM is there).
int32_t QvBattleDrawCtxValid(const QvBattleContext* ctx);

// A BGR555 colour as 8-bit R, G, B (v << 3 | v >> 2 a channel).
void QvBattleRgbOf(uint16_t bgr, uint8_t rgb[3]);
// The 16 colours of OBJ palette row r (0-7) of a 512-byte colour copy
// (colours 128 + 16 r on).
void QvBattleObjPalette(const uint8_t* colours, int32_t row, uint16_t pal[16]);

// Blit 1: a 16 x 16 sprite of sheet tiles tile, tile + 1, tile + 16, tile + 17
// at (x, y); tiles at or past sheetTiles are skipped. Line-limit size 16.
void QvBattleBlitSheet16(uint8_t* frame, const uint8_t* sheet, int32_t sheetTiles, int32_t tile, int32_t x, int32_t y,
                         const uint16_t pal[16], int32_t hflip, int32_t vflip);
// Blit 2: as blit 1 at a sprite-table position: x is the low byte of x, less
// 256 when the ninth bit counts as set (x >= 256 with y below 256, or
// y >= 256 with y's low byte below 240); y is the low byte of y, less 256
// when above 240.
void QvBattleBlitOam16(uint8_t* frame, const uint8_t* sheet, int32_t sheetTiles, int32_t tile, int32_t x, int32_t y,
                       const uint16_t pal[16], int32_t hflip, int32_t vflip);
// Blit 3: 16 x 16 cells of a sheet through the dissolve: a pixel is drawn
// only when the dither threshold of its place in the 8 x 8 tile is at least
// the level, the level raised by 1 for tiles whose index / groupSize is below
// groupCount (both 0: no raise).
struct QvBattleDissolveCell {
  int32_t x, y, tile;
};
void QvBattleBlitDissolve(uint8_t* frame, const uint8_t* sheet, int32_t sheetTiles, const QvBattleDissolveCell* cells,
                          int32_t count, const uint16_t pal[16], int32_t level, int32_t groupCount, int32_t groupSize);
// Blit 4: one 8 x 8 tile. Line-limit size 8.
void QvBattleBlitTile8(uint8_t* frame, const uint8_t* tile, int32_t x, int32_t y, const uint16_t pal[16], int32_t hflip,
                       int32_t vflip);
// Blit 5: an 8 x 8 or 16 x 16 sprite-table sprite from the object-tile copy
// (objTiles: OBJ tiles 192-383, 6,144 bytes; other tiles are not drawn): the
// tile number from tileByte and attribute bit 0, the OBJ palette of
// attribute bits 1-3 from the colour copy, which also becomes the mask code;
// with the object plane attached the priority is attribute bits 4-5 for the
// sprite; flips from bits 6-7. Columns at 256 and beyond and lines at 224
// and beyond are dropped.
void QvBattleBlitObj(uint8_t* frame, const uint8_t* objTiles, const uint8_t* colours, int32_t x, int32_t y,
                     int32_t tileByte, int32_t attr, int32_t large);
// A 16 x 16 sprite of four given tiles (left top, right top, left bottom,
// right bottom before the flips) at (x, y); a null tile leaves its quarter
// out. Line-limit size 16.
void QvBattleBlitTiles16(uint8_t* frame, const uint8_t* const tiles[4], int32_t x, int32_t y, const uint16_t pal[16],
                         int32_t hflip, int32_t vflip);
// The screen position of a sprite-table sprite at 16-bit (x, y): 1 when the
// ninth bit of x counts as set (x >= 256 with y below 256, or y >= 256 with
// y's low byte below 240), the column in *sx (low byte, less 256 with the
// ninth bit) and the line in *sy (low byte, less 256 above 240).
int32_t QvBattleOamScreenPos(int32_t x, int32_t y, int32_t* sx, int32_t* sy);
