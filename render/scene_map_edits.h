// Map edits and the exchange with video memory: chest tiles, rectangle copies
// inside the maps, the game's map rows in the work RAM copied into the scene,
// the cell cache that keeps the old look of changed cells while the console
// would still show it, tiles written into video memory decoded into the
// scene's tiles, and the scene's maps written out as console tilemaps.
//
// The game's map rows in the work RAM: row y (0-63) at $3000 + 256 y holds 64
// L1 bytes, 64 L2 bytes ($3040), 64 L3 bytes ($3080) and 64 property bytes
// ($30C0); property bit 0 is bit 8 of the L1 cell, bit 1 bit 8 of the L2 cell.
#pragma once

#include <cstdint>

#include "render/scene.h"

struct QvWram;

// A window over a layer's quadrants (8 x 8 units), inclusive, in a ring whose
// size per axis is given by a wrap mask.
struct QvSceneWindow {
  int32_t startX, startY, endX, endY;
};

// 1 when the L1 cell's low byte was $FE or $E0 and became $FF or $E1.
int QvSceneChestTileOpen(QvScene* s, int32_t column, int32_t row);
// Copies the rectangle (inclusive corners) to the target inside each chosen
// map (layer bits 1 L1, 2 L2, 4 L3, 8 priority map), in place, rows and
// columns in increasing order.
void QvSceneRegionCopy(QvScene* s, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t target_x,
                       int32_t target_y, int32_t layers);
// 1 when any scene cell changed.
int QvSceneMapsFromWram(QvScene* s, const QvWram* w);
int QvSceneMapsFromWramRect(QvScene* s, const QvWram* w, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                            int32_t layers);

// The cell cache of one layer (0-2): stores the current map value for every
// quadrant of the rectangle (cells, inclusive) inside the window that is not
// cached yet; returns the number stored.
int32_t QvSceneCellCacheFill(QvScene* s, int32_t layer, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                             const QvSceneWindow* window, int32_t wrap_x, int32_t wrap_y);
// Drops the entries outside the window (all of them without one).
int32_t QvSceneCellCacheTrim(QvScene* s, int32_t layer, const QvSceneWindow* window, int32_t wrap_x, int32_t wrap_y);
// Drops the entries of the rectangle's cells.
int32_t QvSceneCellCacheClear(QvScene* s, int32_t layer, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
int QvSceneWindowHas(int32_t position, int32_t start, int32_t end, int32_t mask);

// 4 bpp tiles written to video memory from word $2000 on (tile 0) decoded into
// the scene's tiles; 1 when any changed.
int QvSceneTilesFromVram(QvScene* s, int32_t word_address, const uint8_t* bytes, int32_t len);
// The scene's maps as console tilemaps into the video-memory words (32,768):
// L1 at $6000, L2 at $6800 (two screens with screen flag bit 1), L3 at $7000
// (two screens with bit 2) when asked for, with L3 records given. Records are
// 8 bytes: four tilemap entries, top-left, top-right, bottom-left, bottom-right.
int QvSceneMapsToVram(const QvScene* s, uint16_t* vram, const uint8_t* records, const uint8_t* bg3_records,
                      int32_t screen_flags, int with_l3);
void QvSceneMapToVram(uint16_t* vram, int32_t base, const uint16_t* map, int32_t width, int32_t height,
                      const uint8_t* records, int32_t record_count, int32_t screens);
// Prints the L1 and L2 cells of the rectangle to standard error; cells
// outside a map print as "---".
void QvSceneTilesDump(const QvScene* s, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
