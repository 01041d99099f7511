// Ring layers: what the console's video-memory tilemaps show that the scene's
// maps do not. For BG1, BG2 and BG3 the scene keeps a QvSceneRingBlock with
// the visible cells of the 64 x 32-entry console tilemap that differ from the
// scene's map there, the scroll they are seen with and the low video-memory
// characters they may name. The composer draws each layer's map pass around
// the ring mask and the ring layer into it.
//
// Tilemap entries are the console's: character bits 0-9, palette 10-12,
// priority 13, horizontal flip 14, vertical flip 15. For BG1 and BG2 the scene
// tile is character - 256 and a character below 256 is a video-memory
// character drawn from the decoded cache; for BG3 the scene tile is the
// character itself (0 names none).
#pragma once

#include <cstdint>

#include "render/scene.h"

// Video-memory word addresses the ring reads.
inline constexpr int32_t kQvRingMapFirst = 0x6000;  // tilemap write marks: one byte a word of $6000-$77FF
inline constexpr int32_t kQvRingMapEnd = 0x7800;
inline constexpr int32_t kQvRingCharFirst = 0x1000;  // tile marks: one byte a word of $1000-$1FFF
inline constexpr int32_t kQvRingCharWords = 0x1000;

// Rebuilds the three blocks from the video-memory image (32,768 words), its
// tilemap write marks and its tile marks (null: no character counts as fully
// written), the tilemap bases (BG1, BG2, BG3), the scroll pairs (x, y for each
// layer), the camera (the whole-map position of the screen's top-left), on,
// the margin (0 keeps the wrap doubling, below 0 clears it) and the left and
// right extents (-1 = none). 1 when the blocks or their masks changed.
int QvSceneRingUpdate(QvScene* s, const uint16_t* vram, const uint8_t* map_marks, const uint8_t* tile_marks,
                      const int32_t bases[3], const int32_t scrolls[6], int32_t camera_x, int32_t camera_y, int on,
                      int32_t margin, int32_t left_extent, int32_t right_extent);

// The sum of the three active counts, and each when counts is given.
int32_t QvSceneRingActive(const QvScene* s, int32_t counts[3]);
// 1 and the n-th set cell (from cell 0) of ring layer 0-2; 0 when fewer.
int QvSceneRingCell(const QvScene* s, int32_t layer, int32_t n, int32_t* column, int32_t* row, uint16_t* entry);

// Draws a ring block's cells of one priority pass into a picture that wraps
// at width x height, from the origin (the camera of the last update).
void QvSceneRingDraw(uint8_t* picture, uint8_t* coverage, int32_t width, int32_t height,
                     const QvSceneRingBlock* block, int32_t origin_x, int32_t origin_y, const uint8_t* tiles,
                     const uint8_t* present, int32_t tile_count, const uint8_t* palette, int32_t priority,
                     int32_t layer_bit, uint8_t* level, uint8_t* foreground);

// 1 when ring cell k can be seen, with its screen position.
int QvSceneRingCellPos(const QvSceneRingBlock* block, int32_t k, int32_t* x, int32_t* y);
// The 64 pixels that entry shows in the priority pass, or null; out (if
// given) receives the unpacked entry.
const uint8_t* QvSceneRingTile(const QvSceneRingBlock* block, uint16_t entry, int bg3, const uint8_t* tiles,
                               const uint8_t* present, int32_t tile_count, int32_t priority, QvSceneQuad* out);
// Decodes video-memory characters 0-255 (words $1000 + 16 c) into cache
// (256 x 64) and marks a character full when all 16 of its words are marked
// in tile_marks. 1 when any full character has a nonzero pixel.
int QvSceneRingTileDecode(const uint16_t* vram, const uint8_t* tile_marks, uint8_t* cache, uint8_t* full);

// Unpacks an entry as the scene's records read; 1 when it names a scene tile
// (for a video-memory character out->tile is the character).
int QvSceneEntryUnpack(uint16_t entry, int bg3, QvSceneQuad* out);
constexpr int QvSceneEntryIsVramTile(uint16_t entry, int bg3) { return !bg3 && (entry & 0x3FF) < 256; }
