// Sprite sheets (asset kind 15) and their frame decoder. A sheet holds a
// sprite's 16 RGB colours, its 8 x 8 tiles at one byte a pixel and, per
// animation frame, the cells that make the frame: g groups of four cells, each
// group a 16 x 16 block at a signed (x, y) from the frame's origin. A frame is
// decoded onto a 272 x 272 canvas of colour indices with the origin at
// (128, 128), so every group position fits.
//
// Record, little-endian:
//   0        mode in bits 0-1 (g = 4, 8, 12, 24 for modes 0-3)
//   1        frame count
//   2        tile count t (u16)
//   4        palette, 48 bytes: 16 colours of R, G, B
//   52       tiles, 64 bytes each, row-major (0 transparent, 1-15 a colour;
//            a byte above 15 is not drawn)
//   52 + 64 t + 10 g f   frame f: 4 g cell words, then g (x, y) signed byte pairs
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr int32_t kQvSheetCanvas = 272;  // decoding canvas, origin at (128, 128)

inline constexpr size_t kQvSheetModeAt = 0;  // bits 0-1
inline constexpr size_t kQvSheetFrameCountAt = 1;
inline constexpr size_t kQvSheetTileCountAt = 2;  // u16
inline constexpr size_t kQvSheetPaletteAt = 4;
inline constexpr size_t kQvSheetPaletteBytes = 48;
inline constexpr size_t kQvSheetTilesAt = 52;  // also the smallest record
inline constexpr size_t kQvSheetTileBytes = 64;
inline constexpr size_t kQvSheetGroupBytes = 10;  // per group of a frame: 4 cell words + x, y

// A cell word: tile index, flips. Bits 11-13 are unused.
inline constexpr uint16_t kQvSheetCellTile = 0x07FF;
inline constexpr uint16_t kQvSheetCellFlipX = 0x4000;  // mirrored left to right
inline constexpr uint16_t kQvSheetCellFlipY = 0x8000;  // mirrored top to bottom

inline constexpr int32_t kQvSheetOrigin = 128;  // canvas column and row of the frame's origin
inline constexpr int32_t kQvSheetGroupsMax = 24;
inline constexpr int32_t kQvSheetCellsMax = 4 * kQvSheetGroupsMax;

// Box indices: inclusive canvas coordinates of the drawn pixels.
enum : int32_t { kQvSheetBoxMinX = 0, kQvSheetBoxMinY = 1, kQvSheetBoxMaxX = 2, kQvSheetBoxMaxY = 3 };

// Groups of four cells a frame of the mode (only bits 0-1 count): 4, 8, 12, 24.
int32_t QvSheetGroupCount(int32_t mode);
// Offset of frame f's cells: 52 + 64 t + 10 g f (also the size a record of f
// frames needs). 64-bit, so no count overflows it.
uint64_t QvSheetFrameAt(uint32_t tile_count, int32_t groups, int32_t frame);

// A sheet's header over its bytes. Nothing is read outside bytes[0 .. size).
struct QvSheet {
  const uint8_t* bytes;
  size_t size;
  int32_t mode;        // 0-3
  int32_t groups;      // g
  int32_t frameCount;  // 0-255
  uint32_t tileCount;  // t
};
// 1 with the header read; 0 (and a zeroed view) without bytes or with fewer
// than 52. The tiles and frames are not checked here.
int QvSheetOpen(const uint8_t* bytes, size_t size, QvSheet* out);
// Colour k (0-15) as R, G, B; null for a colour outside.
const uint8_t* QvSheetColour(const QvSheet* s, int32_t k);
// Tile k's 64 pixels; null when k is not below the tile count or the tile
// does not lie inside the size.
const uint8_t* QvSheetTile(const QvSheet* s, uint32_t k);

// One frame's cell words and group positions, inside the sheet's bytes.
struct QvSheetFrame {
  const uint8_t* cells;      // 4 g little-endian words
  const uint8_t* positions;  // g (x, y) signed byte pairs
  int32_t groups;
};
// 1 when the frame is below the frame count and all its bytes lie inside the
// size; else 0 and a zeroed frame.
int QvSheetFrameGet(const QvSheet* s, int32_t frame, QvSheetFrame* out);
// Cell i's word (0 for i outside 0 .. 4 g - 1).
uint16_t QvSheetFrameCell(const QvSheetFrame* f, int32_t i);
// Group k's position from the origin, signed (0 for k outside 0 .. g - 1).
int32_t QvSheetFrameGroupX(const QvSheetFrame* f, int32_t k);
int32_t QvSheetFrameGroupY(const QvSheetFrame* f, int32_t k);
// Cell i's corner from the origin: its group's position + 8 (i AND 1),
// + 8 ((i / 2) AND 1).
int32_t QvSheetFrameCellX(const QvSheetFrame* f, int32_t i);
int32_t QvSheetFrameCellY(const QvSheetFrame* f, int32_t i);

// Frame of the sheet onto the canvas (272 x 272 bytes, cleared first) with the
// sheet's palette copied to palette (48 bytes; null leaves it out). 1 when
// decoded; 0 for no sheet or canvas, a size of 51 or less, a frame negative
// or not below the frame count, or a size below 52 + 64 t + 10 g (frame + 1);
// a refused call leaves canvas and palette as they were. Earlier cells stay
// in front; cells naming a tile not below the tile count are skipped.
int QvRenderSheetDecode(const uint8_t* sheet, size_t size, int32_t frame, uint8_t* canvas, uint8_t* palette);
// The same, with the box of drawn pixels (min x, min y, max x, max y),
// (272, 272, -1, -1) when nothing was drawn or the frame was refused; a null
// box is left out.
int QvRenderSheetDecodeBox(const uint8_t* sheet, size_t size, int32_t frame, uint8_t* canvas, uint8_t* palette,
                           int32_t box[4]);
// The same, with each drawn pixel's class in classes (272 x 272 bytes; null
// leaves it out; bytes under undrawn pixels keep what the caller put there):
// mode 3: 2; mode 0: 1 when the cell's group y byte, unsigned, is above 231,
// else 0; modes 1 and 2: 1 for cells 16 and later, else 0.
int QvRenderSheetDecodeFull(const uint8_t* sheet, size_t size, int32_t frame, uint8_t* canvas, uint8_t* palette,
                            int32_t box[4], uint8_t* classes);
