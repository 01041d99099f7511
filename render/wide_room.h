// The widescreen room picture: a room of the widescreen data file drawn over
// a location's scene. A room has five layers of 16 x 16 cells; a cell is
// either an assembly record of the scene (with the room's own tiles and
// records replacing some of the scene's) or a 16 x 16 piece of a picture
// block. The result is a colour-index picture (the index in the red byte,
// green and blue 0) with a level plane; the caller colours it later.
//
// Picture blocks: 8 pointers (block 0-7, null = missing), each a 256 x 256
// image of one byte a pixel (colour index 1-127; 0 and values with bit 7 set
// are transparent) holding 256 cells of 16 x 16. A cell value v from 1 to
// 2,048 whose block (v - 1) / 256 exists is a picture cell; a value 1-512
// without its block is the scene record v - 1; other values draw nothing.
#pragma once

#include <cstdint>

#include "render/scene.h"

inline constexpr int32_t kQvWideRoomLayers = 5;
inline constexpr int32_t kQvWideRoomBlocks = 8;
inline constexpr int32_t kQvWideRoomTileBlocks = 6;   // 8,192 bytes: 128 tiles of 64 pixels each
inline constexpr int32_t kQvWideRoomRecordSize = 16;  // four {u16 tile, u8 palette number, u8 flags}

// Draws the room layers whose bit is set in layer_bits (bit L = room layer L)
// in the order 3, 2, 1, 0, 4 into picture (16 width x 16 height x 3 bytes)
// and level (16 width x 16 height): level 1 for layers 2 and 3, 2 for layers
// 0 and 1, 4 for layer 4. cells: 5 layers of width x height. room_tiles: 6
// block pointers or null. records: record_count x 16 bytes, each replacing
// the scene record record_indices[k] (512 and above ignored). palette_words:
// the location's 128 colours, used only at the seams (null: no remap).
// 1 when drawn; 0 without a scene, its tiles or records, cells or outputs,
// with a size of 0, or when working memory cannot be had.
int QvSceneWideRoomRender(const QvScene* s, const uint16_t* cells, int32_t width, int32_t height,
                          const uint8_t* const* room_tiles, int32_t record_count, const uint16_t* record_indices,
                          const uint8_t* records, const uint8_t* const* blocks, const uint16_t* palette_words,
                          int32_t layer_bits, uint8_t* picture, uint8_t* level);

// The remap of one room layer's picture colours (cells: that layer's width x
// height) to the indices the location shows beside them at its left and right
// edges; the identity where it cannot match, and for layers above 3.
void QvSceneRoomColourMap(const QvScene* s, const uint16_t* cells, int32_t width, int32_t height,
                          const uint8_t* const* blocks, const uint16_t* palette_words, int32_t layer,
                          uint8_t remap[kQvSceneColours]);

// The location's colour index at a pixel, as seen beside room layer `layer`.
int32_t QvSceneSeamPixel(const QvScene* s, int32_t layer, int32_t x, int32_t y);
// A map's colour index at a pixel for one tile priority (0 when nothing is
// drawn there); the map repeats.
int32_t QvScenePixelAt(const QvScene* s, const uint16_t* map, int32_t width, int32_t height, int32_t priority,
                       int32_t x, int32_t y);
// A room picture's colour index at a pixel (blocks 2-7 only), 0 outside the
// room or where no picture is.
int32_t QvSceneRoomPixel(const uint16_t* cells, int32_t width, int32_t height, const uint8_t* const* blocks,
                         int32_t x, int32_t y);
