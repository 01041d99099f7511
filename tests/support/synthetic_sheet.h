// Made-up sprite sheets (asset kind 15) for the decoder and the sprite drawing
// tests: a mode byte, 16 colours, tiles of chosen pixels and frames of cells
// with flips and group positions, written out as the record's bytes. Nothing
// in them comes from the game.
//
//   QvTestSheetBuilder b(1);                          // mode 1: 8 groups a frame
//   b.Colour(1, 255, 0, 0);
//   int32_t t = b.Tile({"11......", "1"});             // tile 0: three pixels
//   int32_t f = b.Frame();                             // frame 0, every cell empty
//   b.Cell(f, 0, t, kQvTestSheetFlipX).Group(f, 0, -8, -16);
//   std::vector<uint8_t> rec = b.Bytes();              // 52 + 64 + 80 bytes
//
// Layout written: byte 0 the mode byte, 1 the frame count, 2-3 the tile count,
// 4-51 the palette, then 64 bytes a tile, then per frame 4 g cell words and g
// (x, y) byte pairs, g = 4, 8, 12, 24 for mode bits 0-1 = 0-3 at Bytes().
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

inline constexpr uint32_t kQvTestKindSpriteSheet = 15;
inline constexpr int32_t kQvTestSheetFlipX = 1;  // cell word bit 14
inline constexpr int32_t kQvTestSheetFlipY = 2;  // cell word bit 15
inline constexpr uint16_t kQvTestSheetEmptyCell = 0x07FF;  // tile 2047: skipped below 2048 tiles

struct QvTestSheetBuilder {
  // Byte 0 as given (bits 2-7 are written too, for tests of the mode mask).
  explicit QvTestSheetBuilder(int32_t mode = 0);
  QvTestSheetBuilder& Mode(int32_t mode);
  // Colour k (0-15) as R, G, B; others ignored. Colours start at 0, 0, 0.
  QvTestSheetBuilder& Colour(int32_t k, uint8_t r, uint8_t g, uint8_t b);

  // A new tile from up to 8 rows of up to 8 characters, top to bottom, left to
  // right: '1'-'9' and 'a'-'f' (or 'A'-'F') a colour 1-15, anything else 0;
  // missing rows and columns are 0. Returns its index (tiles count from 0 in
  // the order they were added).
  int32_t Tile(std::initializer_list<const char*> rows);
  // A new tile of 64 raw bytes (row-major; any byte value), or of one value.
  int32_t TileBytes(const std::array<uint8_t, 64>& pixels);
  int32_t TileFill(uint8_t value);

  // A new frame: every cell kQvTestSheetEmptyCell, every group at (0, 0).
  // Returns its index (frames count from 0).
  int32_t Frame();
  // Cell 0-95 of a frame: tile index (bits 0-10 kept) with flips (the
  // kQvTestSheetFlip bits). Cells beyond the mode's 4 g are kept but not
  // written. Unknown frames or cells are ignored.
  QvTestSheetBuilder& Cell(int32_t frame, int32_t cell, int32_t tile, int32_t flips = 0);
  // Cell 0-95 of a frame as a raw word (bits 11-13 included).
  QvTestSheetBuilder& CellWord(int32_t frame, int32_t cell, uint16_t word);
  // Group 0-23 of a frame at (x, y) from the origin (-128 .. 127).
  QvTestSheetBuilder& Group(int32_t frame, int32_t group, int32_t x, int32_t y);

  // Header counts written instead of the real ones (for hostile records):
  // byte 1 and the u16 at 2. Negative: the real count again.
  QvTestSheetBuilder& FrameCount(int32_t count);
  QvTestSheetBuilder& TileCount(int32_t count);
  // Bytes appended after the record (zeros); a negative count cuts it short.
  QvTestSheetBuilder& Extra(int32_t count);

  int32_t Groups() const;  // g of the current mode
  std::vector<uint8_t> Bytes() const;

  struct FrameCells {
    std::array<uint16_t, 96> cells;
    std::array<int8_t, 48> positions;  // x, y per group
  };
  uint8_t mode = 0;
  std::array<uint8_t, 48> palette{};
  std::vector<std::array<uint8_t, 64>> tiles;
  std::vector<FrameCells> frames;
  int32_t frameCount = -1, tileCount = -1, extra = 0;
};

// A mode-0 sheet of solid blocks: frame k is colour k + 1 (colours[k])
// filling group 0 at (x, y): one 8 x 8 cell, or with `cells` 4 all four, a
// 16 x 16 block.
std::vector<uint8_t> QvTestSheetBlocks(const std::vector<std::array<uint8_t, 3>>& colours, int32_t cells, int32_t x,
                                       int32_t y);

// An animation blob (asset kind 13): byte 0 the animation count, then per
// animation its record count and records of four frame numbers (facings
// 0-3) and a duration in game frames.
inline constexpr uint32_t kQvTestKindSpriteAnim = 13;
using QvTestAnimRecord = std::array<uint8_t, 5>;
std::vector<uint8_t> QvTestAnimBlob(const std::vector<std::vector<QvTestAnimRecord>>& anims);
