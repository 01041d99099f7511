/*
 * Draws a widescreen room's cell layers into a picture of colour indices plus a level mask, and
 * reads single pixels from rooms and scenes. QvSceneWideRoomRender overlays the room's tiles and
 * records on copies of the scene's, then composes the chosen layers from back to front. For each
 * layer it first calls QvSceneRoomColourMap, which compares room and scene pixels along the
 * location's two side edges to decide which scene colour index each room index becomes. Cells come
 * either from picture blocks, drawn here directly, or from records, drawn by QvSceneLayerDraw.
 */
#include "render/wide_room.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "base/le.h"
#include "render/scene_compose.h"

static constexpr uint16_t kNoRecord = 0xFFFF;
static constexpr int32_t kPictureCellsLast = 2048;
static constexpr int32_t kRecordCellsLast = 512;

static const uint8_t* BlockOf(const uint8_t* const* blocks, int32_t v) {
  // Cell values count from 1, 256 to a block: 256 is the last cell of block 0 and 257 the first of
  // block 1. Values up to 2048 need eight block pointers, each of which may be null.
  if (!blocks || v < 1 || v > kPictureCellsLast) return nullptr;
  return blocks[(v - 1) / 256];
}

// The pixel (x, y) of a block's cell c: 16 cells a row of 16 x 16 pixels.
static uint8_t BlockPixel(const uint8_t* block, int32_t v, int32_t x, int32_t y) {
  const int32_t c = (v - 1) & 255;
  return block[size_t((c / 16) * 16 + y) * 256 + size_t((c & 15) * 16 + x)];
}

// Layers 2 and 3 give level 1, layers 0 and 1 level 2, and layer 4 level 4. Zero is left to mean
// nothing drawn.
static int32_t LevelOfRoomLayer(int32_t layer) { return layer == 4 ? 4 : layer >= 2 ? 1 : 2; }

int32_t QvScenePixelAt(const QvScene* s, const uint16_t* map, int32_t width, int32_t height, int32_t priority,
                       int32_t x, int32_t y) {
  if (!s || !map || !s->records || !s->tiles || !s->tilePresent || width <= 0 || height <= 0) return 0;
  const int32_t row = QvSceneWrap(y >> 4, height), column = QvSceneWrap(x >> 4, width);
  const uint16_t value = map[size_t(row) * size_t(width) + size_t(column)];
  if (value >= kQvSceneRecords) return 0;
  const QvSceneQuad& q = s->records[value].quad[((x >> 3) & 1) + 2 * ((y >> 3) & 1)];
  if (q.tile >= kQvSceneTiles || !s->tilePresent[q.tile] || q.priority != priority) return 0;
  // Complementing before the mask mirrors within the 8-pixel tile: y = 2 becomes 5.
  const int32_t ty = (q.vflip ? ~y : y) & 7, tx = (q.hflip ? ~x : x) & 7;
  const int32_t pixel = s->tiles[size_t(q.tile) * 64 + size_t(ty * 8 + tx)];
  const int32_t index = pixel + q.palette;
  return pixel != 0 && index < kQvSceneColours ? index : 0;
}

static int32_t MapPixel(const QvScene* s, int32_t map, int32_t priority, int32_t x, int32_t y) {
  return QvScenePixelAt(s, s->map[map], s->layerSize[map].width, s->layerSize[map].height, priority, x, y);
}

int32_t QvSceneSeamPixel(const QvScene* s, int32_t layer, int32_t x, int32_t y) {
  if (!s) return 0;
  if (layer == 3) return MapPixel(s, 1, 0, x, y);
  if (layer == 2) return MapPixel(s, 0, 0, x, y);
  // Room layers 0 and 1 meet the scene's priority 1 pixels, map 0 before map 1. Layers 2 and 3
  // above use priority 0 of one map each.
  const int32_t p = MapPixel(s, 0, 1, x, y);
  return p ? p : MapPixel(s, 1, 1, x, y);
}

int32_t QvSceneRoomPixel(const uint16_t* cells, int32_t width, int32_t height, const uint8_t* const* blocks,
                         int32_t x, int32_t y) {
  if (!cells || !blocks || x < 0 || y < 0 || x >= 16 * int64_t(width) || y >= 16 * int64_t(height)) return 0;
  const int32_t v = cells[size_t(y / 16) * size_t(width) + size_t(x / 16)];
  if (v == 0 || v > kPictureCellsLast) return 0;
  const int32_t b = (v - 1) / 256;
  // Values up to 512 fall in blocks 0 and 1 and give no pixel here, so just the cells of later
  // blocks take part in the colour matching.
  if (b < 2 || !blocks[b]) return 0;
  const uint8_t p = BlockPixel(blocks[b], v, x & 15, y & 15);
  return p < 128 ? p : 0;
}

void QvSceneRoomColourMap(const QvScene* s, const uint16_t* cells, int32_t width, int32_t height,
                          const uint8_t* const* blocks, const uint16_t* palette_words, int32_t layer,
                          uint8_t remap[kQvSceneColours]) {
  if (!remap) return;
  // The identity map comes first, so each early return below, layer 4's included, leaves a usable
  // result.
  for (int32_t k = 0; k < kQvSceneColours; k++) remap[k] = uint8_t(k);
  if (!s || !cells || !blocks || !palette_words || layer > 3 || width <= 0 || height <= 0) return;
  int32_t left, right_end;
  if (s->boundLeft & 0x80) {
    left = 0;
    right_end = 16 * s->layerSize[0].width;
  } else {
    left = 16 * s->boundLeft;
    right_end = 16 * (s->boundRight + 1);
  }
  // Pixels the room extends past the location on each side; adding it turns a location x into a
  // room x. A room 32 cells wide with right_end 256 gives 16 * ((32 - 16) / 2) = 128.
  const int32_t e = 16 * ((width - right_end / 16) / 2);
  uint32_t* matches = static_cast<uint32_t*>(calloc(size_t(kQvSceneColours) * kQvSceneColours, sizeof(uint32_t)));
  if (!matches) return;
  auto count = [&](int32_t a, int32_t b) {
    // Two indices are paired only when their palette words are equal, so a remap cannot change the
    // colour in the room's palette. Index 0 means no pixel and is left out.
    if (a && b && palette_words[a] == palette_words[b]) matches[a * kQvSceneColours + b]++;
  };
  for (int32_t y = 0; y < 16 * height; y++) {
    // Compares the room column just outside each edge with the scene column just inside it.
    count(QvSceneRoomPixel(cells, width, height, blocks, left + e - 1, y), QvSceneSeamPixel(s, layer, left, y));
    count(QvSceneRoomPixel(cells, width, height, blocks, right_end + e, y),
          QvSceneSeamPixel(s, layer, right_end - 1, y));
  }
  for (int32_t k = 1; k < kQvSceneColours; k++) {
    const uint32_t* row = matches + k * kQvSceneColours;
    // An index that met itself even once stays as it is. Otherwise the most frequent partner wins,
    // and the lowest on a tie: if 5 met 9 and 12 ten times each, it becomes 9. With no partner it
    // is unchanged.
    if (row[k]) continue;
    int32_t best = k;
    uint32_t most = 0;
    for (int32_t b = 1; b < kQvSceneColours; b++)
      if (row[b] > most) most = row[b], best = b;
    remap[k] = uint8_t(best);
  }
  free(matches);
}

int QvSceneWideRoomRender(const QvScene* s, const uint16_t* cells, int32_t width, int32_t height,
                          const uint8_t* const* room_tiles, int32_t record_count, const uint16_t* record_indices,
                          const uint8_t* records, const uint8_t* const* blocks, const uint16_t* palette_words,
                          int32_t layer_bits, uint8_t* picture, uint8_t* level) {
  if (!s || !s->tiles || !s->tilePresent || !s->records || !cells || !picture || !level) return 0;
  if (width <= 0 || height <= 0) return 0;
  // The picture's pixel count must stay an int for the layer passes.
  const int64_t pixels = int64_t(16) * width * 16 * height;
  if (pixels > INT32_MAX / 3) return 0;
  const int32_t W = 16 * width, H = 16 * height;
  const size_t n = size_t(width) * size_t(height);
  memset(picture, 0, size_t(pixels) * 3);
  memset(level, 0, size_t(pixels));

  uint8_t* tiles = static_cast<uint8_t*>(malloc(size_t(kQvSceneTiles) * 64));
  uint8_t* present = static_cast<uint8_t*>(malloc(kQvSceneTiles));
  QvSceneRecord* recs = static_cast<QvSceneRecord*>(malloc(sizeof(QvSceneRecord) * kQvSceneRecords));
  uint16_t* map = static_cast<uint16_t*>(malloc(n * sizeof(uint16_t)));
  if (!tiles || !present || !recs || !map) {
    free(tiles);
    free(present);
    free(recs);
    free(map);
    return 0;
  }
  // Working copies, so the room's tiles and records can replace entries without altering the
  // scene.
  memcpy(tiles, s->tiles, size_t(kQvSceneTiles) * 64);
  memcpy(present, s->tilePresent, kQvSceneTiles);
  memcpy(recs, s->records, sizeof(QvSceneRecord) * kQvSceneRecords);
  for (int32_t i = 0; room_tiles && i < kQvWideRoomTileBlocks; i++) {
    if (!room_tiles[i]) continue;
    memcpy(tiles + size_t(128 * i) * 64, room_tiles[i], size_t(128) * 64);
    memset(present + 128 * i, 1, 128);
  }
  for (int32_t k = 0; record_indices && records && k < record_count; k++) {
    const uint16_t index = record_indices[k];
    if (index >= kQvSceneRecords) continue;
    const uint8_t* r = records + size_t(k) * kQvWideRoomRecordSize;
    for (int q = 0; q < 4; q++) {
      // Four bytes a quad: a 16-bit little-endian tile number, a palette number, and a byte whose
      // low three bits are flags.
      const uint8_t* e = r + 4 * q;
      // Palette numbers past the 128 colours draw nothing (the base stays
      // outside the palette instead of wrapping in its byte).
      const int32_t base = e[2] * 16;
      recs[index].quad[q] = {QvLe16(e), uint8_t(base < kQvSceneColours ? base : kQvSceneColours),
                             uint8_t(e[3] & 1), uint8_t((e[3] >> 1) & 1), uint8_t((e[3] >> 2) & 1)};
    }
  }
  // With this palette a drawn pixel's first byte is its colour index and the others are 0, the
  // same layout the block path writes by hand.
  uint8_t index_palette[kQvSceneColours * 3] = {};
  for (int32_t k = 0; k < kQvSceneColours; k++) index_palette[3 * k] = uint8_t(k);

  // Back to front: later layers overwrite both the picture and the level of earlier ones.
  static constexpr int32_t kOrder[kQvWideRoomLayers] = {3, 2, 1, 0, 4};
  for (int32_t layer : kOrder) {
    if (!(layer_bits >> layer & 1)) continue;
    const uint8_t l = uint8_t(LevelOfRoomLayer(layer));
    const uint16_t* grid = cells + size_t(layer) * n;
    uint8_t remap[kQvSceneColours];
    QvSceneRoomColourMap(s, grid, width, height, blocks, palette_words, layer, remap);
    for (int32_t cy = 0; cy < height; cy++) {
      for (int32_t cx = 0; cx < width; cx++) {
        const size_t at = size_t(cy) * size_t(width) + size_t(cx);
        const int32_t v = grid[at];
        const uint8_t* block = BlockOf(blocks, v);
        // Values 1 .. 512 without a block name record v - 1. This is set before the empty-cell
        // test below because the map is reused, and a skipped entry would keep the previous
        // layer's record.
        map[at] = v >= 1 && v <= kRecordCellsLast && !block ? uint16_t(v - 1) : kNoRecord;
        if (v == 0) continue;
        for (int32_t y = 0; y < 16; y++) {
          for (int32_t x = 0; x < 16; x++) {
            const size_t p = size_t(16 * cy + y) * size_t(W) + size_t(16 * cx + x);
            // A non-zero cell of layer 4 first fills its whole 16 x 16 square with index 0 at
            // level 4, hiding the layers beneath even where its own pixels are empty.
            if (layer == 4) {
              picture[3 * p] = 0;
              level[p] = l;
            }
            if (!block) continue;
            const uint8_t pixel = BlockPixel(block, v, x, y);
            // Values outside 1 .. 127 leave whatever is already there.
            if (pixel < 1 || pixel > 127) continue;
            picture[3 * p] = remap[pixel];
            picture[3 * p + 1] = 0;
            picture[3 * p + 2] = 0;
            level[p] = l;
          }
        }
      }
    }
    // Record cells are drawn in two passes so that priority 1 quads land over priority 0 ones.
    // Their colours do not go through remap.
    for (int32_t priority = 0; priority < 2; priority++) {
      QvSceneLayerPass pass{};
      pass.picture = picture;
      pass.coverage = level;  // the pass writes its layer bit: here the level
      pass.width = W;
      pass.height = H;
      pass.map = map;
      pass.mapWidth = width;
      pass.mapHeight = height;
      pass.records = recs;
      pass.recordCount = kQvSceneRecords;
      pass.tiles = tiles;
      pass.present = present;
      pass.tileCount = kQvSceneTiles;
      pass.palette = index_palette;
      pass.priority = priority;
      pass.layerBit = l;
      QvSceneLayerDraw(&pass);
    }
  }
  free(tiles);
  free(present);
  free(recs);
  free(map);
  return 1;
}
