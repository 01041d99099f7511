/*
 * Describes a small scene of tiles, records, cells and colours, and serialises it into the record
 * layouts an asset container holds. Each with_ flag decides whether its record is written, so a
 * test can leave one out. QvTestSceneMake runs the whole path: description to container bytes,
 * opened container, then a scene.
 */
#include "support/synthetic_scene.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/le.h"
#include "data/asset_container.h"
#include "render/scene.h"

// Keeps the result in 0-31 for negative input too: -1 gives 31.
static int Mod32(int v) { return ((v % 32) + 32) % 32; }

// Index 0 has a fixed colour; the others mix the index differently per channel. Index 40 gives 8,
// 31 - 10 = 21 and (280 + 1) mod 32 = 25.
std::array<uint8_t, 3> QvTestStandardColour5(int i) {
  if (i == 0) return {2, 4, 6};
  return {uint8_t(Mod32(i)), uint8_t(31 - Mod32(i / 4)), uint8_t(Mod32(7 * i + i / 32))};
}

std::array<uint8_t, 3> QvTestStandardColour(int i) {
  std::array<uint8_t, 3> c = QvTestStandardColour5(i);
  return {QvTestWiden(c[0]), QvTestWiden(c[1]), QvTestWiden(c[2])};
}

static QvTestTile Tile(uint8_t (*fn)(int x, int y)) {
  QvTestTile t{};
  for (int y = 0; y < 8; y++)
    for (int x = 0; x < 8; x++) t[size_t(8 * y + x)] = fn(x, y);
  return t;
}

static QvTestRecord Same(uint16_t tile, uint8_t palette, uint8_t flags) {
  QvTestQuad q{tile, palette, flags};
  return {q, q, q, q};
}

QvTestSceneDesc QvTestSceneStandard() {
  QvTestSceneDesc d;
  d.tiles[1] = Tile([](int, int) -> uint8_t { return 1; });
  d.tiles[2] = Tile([](int x, int) -> uint8_t { return x % 2 == 0 ? 2 : 0; });
  d.tiles[3] = Tile([](int x, int y) -> uint8_t { return (x + y) % 2 == 0 ? 3 : 4; });
  d.tiles[4] = Tile([](int x, int y) -> uint8_t { return x <= y ? 5 : 0; });
  d.tiles[5] = Tile([](int x, int y) -> uint8_t { return x == 0 || y == 0 || x == 7 || y == 7 ? 6 : 0; });
  d.records[1] = Same(1, 0, 0);
  d.records[2] = Same(1, 16, 0);
  d.records[3] = Same(2, 32, 0);
  d.records[4] = Same(3, 48, kQvTestHigh);
  // Tile 4 is a triangle, so the four flips give four different pictures and a wrong flip shows.
  d.records[5] = {QvTestQuad{4, 0, 0}, QvTestQuad{4, 0, kQvTestHFlip}, QvTestQuad{4, 0, kQvTestVFlip},
                  QvTestQuad{4, 0, kQvTestHFlip | kQvTestVFlip}};
  d.records[6] = Same(5, 64, kQvTestHigh);
  d.records[7] = Same(1, 80, 0);
  for (int i = 0; i < 128; i++) {
    std::array<uint8_t, 3> c = QvTestStandardColour(i);
    memcpy(&d.palette[size_t(3 * i)], c.data(), 3);
  }
  // No record 511 is defined above, so its slot in the tileset stays zero and refers to tile 0,
  // which has no pixels here.
  for (int layer = 0; layer < 3; layer++) QvTestSceneFill(d, layer, 511);
  d.priority.assign(16 * 14, 0);
  d.bg3Tiles.resize(3);
  d.bg3Tiles[1] = Tile([](int, int) -> uint8_t { return 1; });
  d.bg3Tiles[2] = Tile([](int x, int) -> uint8_t { return x % 2 == 0 ? 2 : 0; });
  d.bg3Present = {0, 1, 1};
  d.bg3Records[1] = Same(1, 4, 0);
  d.bg3Records[2] = Same(2, 8, kQvTestHigh);
  return d;
}

// Layer 3 stands for the priority grid, whose row length is the wider of the first two layers and
// whose values are cut to a byte. An index past the grid's end throws, but an x past the row lands
// in the next one.
void QvTestSceneCell(QvTestSceneDesc& d, int layer, int x, int y, uint16_t value) {
  if (layer == 3) {
    int pw = std::max(d.width[0], d.width[1]);
    d.priority.at(size_t(y * pw + x)) = uint8_t(value);
    return;
  }
  d.cells[layer].at(size_t(y * d.width[layer] + x)) = value;
}

void QvTestSceneFill(QvTestSceneDesc& d, int layer, uint16_t value) {
  d.cells[layer].assign(size_t(d.width[layer] * d.height[layer]), value);
}

// Bytes 0 and 6-9 stay zero; QvTestFieldLocationContainer fills in 0, 8 and 9.
std::vector<uint8_t> QvTestSceneHeaderBytes(const QvTestSceneDesc& d) {
  std::vector<uint8_t> h(14, 0);
  h[1] = d.tileset_id;
  h[2] = d.bg3_id;
  h[3] = d.palette_id;
  QvPutLe16(&h[4], d.map_id);
  memcpy(&h[10], d.bounds, 4);
  return h;
}

static void PutRecord(uint8_t* out, const QvTestRecord& r) {
  for (int q = 0; q < 4; q++) {
    QvPutLe16(out + 4 * q, r[size_t(q)].tile);
    out[4 * q + 2] = r[size_t(q)].palette;
    out[4 * q + 3] = r[size_t(q)].flags;
  }
}

// The fixed part is 768 tiles of 64 bytes, 768 presence bytes from 49152 and 512 records of 16
// bytes from 49920, ending at 58112. Tile numbers must stay below 768, or pixels would land among
// the presence bytes.
std::vector<uint8_t> QvTestSceneTilesetBytes(const QvTestSceneDesc& d) {
  std::vector<uint8_t> b(58112, 0);
  for (const auto& [i, t] : d.tiles) {
    memcpy(&b.at(size_t(64 * i)), t.data(), 64);
    b.at(size_t(49152 + i)) = 1;
  }
  for (const auto& [i, r] : d.records) PutRecord(&b.at(size_t(49920 + 16 * i)), r);
  uint8_t n[2];
  // Counts tiles of 64 bytes here, but single table elements below.
  QvPutLe16(n, uint16_t(d.animTiles.size() / 64));
  b.insert(b.end(), n, n + 2);
  b.insert(b.end(), d.animTiles.begin(), d.animTiles.end());
  QvPutLe16(n, uint16_t(d.animTable.size()));
  b.insert(b.end(), n, n + 2);
  b.insert(b.end(), d.animTable.begin(), d.animTable.end());
  return b;
}

std::vector<uint8_t> QvTestScenePaletteBytes(const QvTestSceneDesc& d) {
  return std::vector<uint8_t>(d.palette.begin(), d.palette.end());
}

std::vector<uint8_t> QvTestSceneMapBytes(const QvTestSceneDesc& d) {
  std::vector<uint8_t> b;
  for (int i = 0; i < 3; i++) {
    b.push_back(uint8_t(d.width[i]));
    b.push_back(uint8_t(d.height[i]));
  }
  b.push_back(d.hasL3 ? 1 : 0);
  b.push_back(d.designation);
  b.push_back(d.maths);
  for (int i = 0; i < 3; i++) {
    // Without a third layer its cells are left out, though its width and height were already
    // written.
    if (i == 2 && !d.hasL3) break;
    for (size_t k = 0; k < size_t(d.width[i] * d.height[i]); k++) {
      // A cell list shorter than the layer is padded with zeros, and a longer one is cut off.
      uint16_t v = k < d.cells[i].size() ? d.cells[i][k] : 0;
      b.push_back(uint8_t(v));
      b.push_back(uint8_t(v >> 8));
    }
  }
  // Priority covers the larger width and height of the first two layers: 16 x 14 with 32 x 8 gives
  // 32 * 14 = 448 bytes.
  size_t pn = size_t(std::max(d.width[0], d.width[1]) * std::max(d.height[0], d.height[1]));
  for (size_t k = 0; k < pn; k++) b.push_back(k < d.priority.size() ? d.priority[k] : 0);
  if (d.with_trailer) b.insert(b.end(), d.trailer, d.trailer + 3);
  return b;
}

std::vector<uint8_t> QvTestSceneBg3Bytes(const QvTestSceneDesc& d) {
  size_t n = d.bg3Tiles.size();
  std::vector<uint8_t> b(2);
  QvPutLe16(b.data(), uint16_t(n));
  for (const QvTestTile& t : d.bg3Tiles) b.insert(b.end(), t.begin(), t.end());
  // An empty list marks all tiles present; a list that is set but too short throws.
  for (size_t i = 0; i < n; i++) b.push_back(d.bg3Present.empty() ? 1 : d.bg3Present.at(i));
  b.push_back(d.bg3_records_present ? 1 : 0);
  if (d.bg3_records_present) {
    std::vector<uint8_t> recs(256 * 16, 0);
    for (const auto& [i, r] : d.bg3Records) PutRecord(&recs.at(size_t(16 * i)), r);
    b.insert(b.end(), recs.begin(), recs.end());
  }
  return b;
}

QvTestContainer QvTestSceneContainer(const QvTestSceneDesc& d) {
  QvTestContainer c;
  if (d.with_header) QvTestContainerAdd(c, 3, uint32_t(d.location), QvTestSceneHeaderBytes(d));
  if (d.with_tileset) QvTestContainerAdd(c, 5, d.tileset_id, QvTestSceneTilesetBytes(d));
  if (d.with_palette) QvTestContainerAdd(c, 1, d.palette_id, QvTestScenePaletteBytes(d));
  if (d.with_pal_anim) QvTestContainerAdd(c, 4, d.palette_id, d.palAnim);
  if (d.with_map) QvTestContainerAdd(c, 7, d.map_id, QvTestSceneMapBytes(d));
  if (d.with_bg3) QvTestContainerAdd(c, 6, d.bg3_id, QvTestSceneBg3Bytes(d));
  return c;
}

void QvTestSceneFree::operator()(QvScene* s) const { QvSceneFree(s); }
void QvTestFree::operator()(uint8_t* p) const { free(p); }

// The local bytes vector dies on return, so the container gets a malloc copy. If allocation or
// adoption fails, the result is a zeroed container.
QvAssetContainer QvTestSceneOpen(const QvTestContainer& tc) {
  std::vector<uint8_t> bytes = QvTestContainerBytes(tc);
  uint8_t* image = static_cast<uint8_t*>(malloc(bytes.size()));
  QvAssetContainer c{};
  if (!image) return c;
  memcpy(image, bytes.data(), bytes.size());
  if (!QvAssetAdopt(&c, image, int32_t(bytes.size()))) c = QvAssetContainer{};
  return c;
}

// The container is open only while QvSceneNew runs and is closed before the scene is returned.
QvScene* QvTestSceneMake(const QvTestSceneDesc& d, int32_t time) {
  QvAssetContainer c = QvTestSceneOpen(QvTestSceneContainer(d));
  QvScene* s = QvSceneNew(&c, d.location, time);
  QvAssetClose(&c);
  return s;
}

std::array<uint8_t, 3> QvTestPixel(const uint8_t* rgb, int32_t width, int32_t x, int32_t y) {
  // Rows are packed at three bytes a pixel: (2, 1) at width 256 starts at 3 * 258 = 774. The
  // caller keeps x and y inside the image.
  const uint8_t* p = rgb + 3 * (size_t(y) * size_t(width) + size_t(x));
  return {p[0], p[1], p[2]};
}

