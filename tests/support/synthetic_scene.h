// A made-up location for scene tests: tiles, assembly records, a palette,
// three layer maps with a priority map, written as the container's scene
// records (header kind 3, tileset 5, palette 1, palette animations 4, map 7,
// BG3 set 6). Nothing in it comes from the game.
//
//   QvTestSceneDesc d = QvTestSceneStandard();
//   QvTestSceneCell(d, 0, 3, 2, 5);              // L1 cell (3, 2) = record 5
//   QvScene* s = QvTestSceneMake(d);
//   ... QvSceneFree(s);
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/container_writer.h"

struct QvScene;

using QvTestTile = std::array<uint8_t, 64>;  // row-major 8 x 8, one byte a pixel

// One quadrant as the tileset record stores it.
struct QvTestQuad {
  uint16_t tile;
  uint8_t palette;  // palette base (palette number x 16; BG3 x 4)
  uint8_t flags;    // bit 0 horizontal flip, bit 1 vertical flip, bit 2 priority
};
using QvTestRecord = std::array<QvTestQuad, 4>;  // TL, TR, BL, BR

inline constexpr uint8_t kQvTestHFlip = 1;
inline constexpr uint8_t kQvTestVFlip = 2;
inline constexpr uint8_t kQvTestHigh = 4;

struct QvTestSceneDesc {
  int32_t location = 7;
  uint8_t tileset_id = 1, bg3_id = 2, palette_id = 3;
  uint16_t map_id = 4;
  uint8_t bounds[4] = {0, 0, 15, 13};  // header bytes 10-13
  bool with_header = true;

  std::map<int, QvTestTile> tiles;  // present tiles
  std::map<int, QvTestRecord> records;
  std::vector<uint8_t> animTiles;  // n x 64
  std::vector<uint8_t> animTable;
  bool with_tileset = true;

  std::array<uint8_t, 384> palette{};  // R, G, B for 128 colours
  bool with_palette = true;
  std::vector<uint8_t> palAnim;
  bool with_pal_anim = false;

  int32_t width[3] = {16, 16, 16}, height[3] = {14, 14, 14};  // in cells
  bool hasL3 = true;
  uint8_t designation = 0x17;  // BG1-BG3 and sprites on the main screen
  uint8_t maths = 0;
  std::vector<uint16_t> cells[3];
  std::vector<uint8_t> priority;  // max widths x max heights
  bool with_trailer = false;
  uint8_t trailer[3] = {0, 0, 0};
  bool with_map = true;

  std::vector<QvTestTile> bg3Tiles;
  std::vector<uint8_t> bg3Present;  // empty: every BG3 tile present
  std::map<int, QvTestRecord> bg3Records;
  bool bg3_records_present = true;
  bool with_bg3 = true;
};

// The standard fixture: 16 x 14 cells on each layer (one 256 x 224 picture),
// a few tiles of distinct patterns, records that use them, a palette of
// distinct colours and every cell of every layer empty (record 511, which
// draws nothing). Tiles:
//   1 solid colour 1          2 vertical stripes 2 / transparent
//   3 checkerboard 3 / 4      4 lower-left triangle of colour 5 (tells flips)
//   5 border of colour 6, transparent inside
// Records (TL, TR, BL, BR, all quadrants the same unless said):
//   1 tile 1 palette 0 (solid colour 1)       2 tile 1 palette 16 (colour 17)
//   3 tile 2 palette 32 (stripes, colour 34)  4 tile 3 high, palette 48 (checker 51/52)
//   5 tile 4 quadrants: none, h, v, h+v flips (palette 0)
//   6 tile 5 high, palette 64 (border, colour 70)
//   7 tile 1 palette 80 (colour 81)
// BG3: tiles 1 solid 1, 2 stripes 2; records 1 tile 1 palette 4 (colour 5),
// 2 tile 2 high palette 8 (colour 10).
// Palette colour i (1-127) is the widened 5-bit triple (i mod 32, 31 - i / 4,
// (7 i + i / 32) mod 32), all different; colour 0 (the backdrop) is (2, 4, 6).
QvTestSceneDesc QvTestSceneStandard();

// Widened 8-bit value of a 5-bit channel.
constexpr uint8_t QvTestWiden(int c5) { return uint8_t(c5 * 8 + c5 / 4); }
// The 5-bit triple of standard palette colour i.
std::array<uint8_t, 3> QvTestStandardColour5(int i);
std::array<uint8_t, 3> QvTestStandardColour(int i);

// Sets cell (x, y) of layer 0-2 (or the priority map with layer 3).
void QvTestSceneCell(QvTestSceneDesc& d, int layer, int x, int y, uint16_t value);
// Fills a layer (0-2) with one record.
void QvTestSceneFill(QvTestSceneDesc& d, int layer, uint16_t value);

// The records' bytes.
std::vector<uint8_t> QvTestSceneHeaderBytes(const QvTestSceneDesc& d);
std::vector<uint8_t> QvTestSceneTilesetBytes(const QvTestSceneDesc& d);
std::vector<uint8_t> QvTestScenePaletteBytes(const QvTestSceneDesc& d);
std::vector<uint8_t> QvTestSceneMapBytes(const QvTestSceneDesc& d);
std::vector<uint8_t> QvTestSceneBg3Bytes(const QvTestSceneDesc& d);
// Every record the description holds, in a container.
QvTestContainer QvTestSceneContainer(const QvTestSceneDesc& d);

// Owners for tests: a scene (QvSceneFree) and a malloc'd picture or plane.
struct QvTestSceneFree {
  void operator()(QvScene* s) const;
};
using QvTestScenePtr = std::unique_ptr<QvScene, QvTestSceneFree>;
struct QvTestFree {
  void operator()(uint8_t* p) const;
};
using QvTestBuffer = std::unique_ptr<uint8_t, QvTestFree>;

// The container opened in memory (QvAssetClose when done), or a zeroed record
// when it does not open.
struct QvAssetContainer;
QvAssetContainer QvTestSceneOpen(const QvTestContainer& tc);
// QvSceneNew over the description's container (closed again before return).
QvScene* QvTestSceneMake(const QvTestSceneDesc& d, int32_t time = 0);

// Pictures.
std::array<uint8_t, 3> QvTestPixel(const uint8_t* rgb, int32_t width, int32_t x, int32_t y);
