/*
 * Edits the scene's layer maps, cell cache and tiles in place, and writes the maps out as tilemap
 * words. Maps are row-major arrays of 16-bit cells sized by layerSize. The cell cache holds four
 * entries for a map cell, with 0xFFFF as the empty mark, and a count that fill, trim and clear
 * keep in step. A fill copies the map as it stands, so it must run before an edit if the old value
 * is to be kept. Work-RAM rows flow into the maps, video-memory bytes into the tiles, and the maps
 * flow out through record tables.
 */
#include "render/scene_map_edits.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/le.h"
#include "base/note.h"
#include "field/wram.h"
#include "render/scene_builder.h"

static int32_t Max(int32_t a, int32_t b) { return a > b ? a : b; }

// A second call on the same cell finds the opened value and returns 0, so the step is taken once.
int QvSceneChestTileOpen(QvScene* s, int32_t column, int32_t row) {
  if (!s || !s->map[0]) return 0;
  int32_t w = s->layerSize[0].width, h = s->layerSize[0].height;
  if (column < 0 || row < 0 || column >= w || row >= h) return 0;
  uint16_t& cell = s->map[0][size_t(row) * size_t(w) + size_t(column)];
  uint8_t low = uint8_t(cell);
  if (low != 0xFE && low != 0xE0) return 0;
  // Neither 0xFE nor 0xE0 carries when one is added, so the high byte stays: 0x1E0 becomes 0x1E1.
  cell = uint16_t((cell & 0xFF00) | (low + 1));
  return 1;
}

// Walks the target cells and finds each source by a constant offset: with x0 = 2 and tx = 5, dx is
// -3 and column 5 reads column 2. Because the copy is in place and goes upwards, overlap matters:
// copying columns 0-2 to 1-3 repeats column 0 in all three.
template <typename T>
static void CopyCells(T* map, int32_t w, int32_t h, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t tx,
                      int32_t ty) {
  if (!map) return;
  // 64-bit sums keep corners near the ends of the int32 range from overflowing.
  int64_t dx = int64_t(x0) - tx, dy = int64_t(y0) - ty;
  for (int64_t j = ty; j <= ty + (int64_t(y1) - y0); j++) {
    for (int64_t k = tx; k <= tx + (int64_t(x1) - x0); k++) {
      int64_t sk = k + dx, sj = j + dy;
      // Clipping is per cell: a pair with its source or target outside the map is skipped and the
      // rest are still copied.
      if (k < 0 || j < 0 || k >= w || j >= h || sk < 0 || sj < 0 || sk >= w || sj >= h) continue;
      map[size_t(j) * size_t(w) + size_t(k)] = map[size_t(sj) * size_t(w) + size_t(sk)];
    }
  }
}

void QvSceneRegionCopy(QvScene* s, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t target_x,
                       int32_t target_y, int32_t layers) {
  if (!s || x1 < x0 || y1 < y0) return;
  // The maps can differ in size, so each one clips the same rectangle against its own width and
  // height.
  for (int i = 0; i < 3; i++)
    if (layers & (1 << i))
      CopyCells(s->map[i], s->layerSize[i].width, s->layerSize[i].height, x0, y0, x1, y1, target_x, target_y);
  if (layers & 8)
    CopyCells(s->priority, s->priorityWidth, s->priorityHeight, x0, y0, x1, y1, target_x, target_y);
}

// 63 is the last row and column the work RAM holds, smaller maps clip it, and 7 selects all three
// layers.
int QvSceneMapsFromWram(QvScene* s, const QvWram* w) { return QvSceneMapsFromWramRect(s, w, 0, 0, 63, 63, 7); }

int QvSceneMapsFromWramRect(QvScene* s, const QvWram* w, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                            int32_t layers) {
  if (!s || !w) return 0;
  int changed = 0;
  for (int i = 0; i < 3; i++) {
    int32_t lw = s->layerSize[i].width, lh = s->layerSize[i].height;
    // A work-RAM row has 64 bytes a layer, so a map wider or taller than 64 is left alone.
    if (!(layers & (1 << i)) || !s->map[i] || lw > 64 || lh > 64) continue;
    for (int32_t y = Max(y0, 0); y <= y1 && y < lh; y++) {
      const uint8_t* row = w->bytes + 0x3000 + 256 * size_t(y);
      for (int32_t x = Max(x0, 0); x <= x1 && x < lw; x++) {
        uint16_t cell = row[64 * i + x];
        // For L2 at x = 5, y = 2 the low byte is at 0x3245 and the property byte at 0x32C5, whose
        // bit 1 moves to bit 8. L3 cells stay 8 bits wide.
        if (i < 2) cell = uint16_t(cell | (((row[0xC0 + x] >> i) & 1) << 8));
        uint16_t& dst = s->map[i][size_t(y) * size_t(lw) + size_t(x)];
        if (dst != cell) {
          dst = cell;
          changed = 1;
        }
      }
    }
  }
  return changed;
}

// Inside means that the forward distance from start, wrapped by the mask, is at most the span.
// With mask 63, start 60 and end 68 the span is 8: position 2 is 6 steps on and inside, position
// 10 is 14 steps on and outside. A span of at least the mask covers the whole ring.
int QvSceneWindowHas(int32_t a, int32_t start, int32_t end, int32_t mask) {
  // Differences taken as the game's wrapping ones: only the low bits count.
  int32_t d = int32_t((uint32_t(end) - uint32_t(start)) & 255);
  return d >= mask || (int32_t(uint32_t(a) - uint32_t(start)) & mask) <= d;
}

static bool LayerOk(const QvScene* s, int32_t layer) {
  return s && layer >= 0 && layer < 3 && s->map[layer] && s->layerSize[layer].width > 0 &&
         s->layerSize[layer].height > 0;
}

// An entry that is already cached is kept, so the first value stored survives later map edits
// until trim or clear drops it.
int32_t QvSceneCellCacheFill(QvScene* s, int32_t layer, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                             const QvSceneWindow* window, int32_t wrap_x, int32_t wrap_y) {
  if (!LayerOk(s, layer)) return 0;
  int32_t w = s->layerSize[layer].width, h = s->layerSize[layer].height;
  size_t stride = 2 * size_t(w);
  int32_t stored = 0;
  for (int32_t y = Max(y0, 0); y <= y1 && y < h; y++) {
    for (int32_t x = Max(x0, 0); x <= x1 && x < w; x++) {
      for (int q = 0; q < 4; q++) {
        // Bit 0 of q picks the right half and bit 1 the lower half: cell (3, 5) with q = 3 is
        // quadrant (7, 11).
        int32_t qx = 2 * x + (q & 1), qy = 2 * y + q / 2;
        if (window && !(QvSceneWindowHas(qx, window->startX, window->endX, wrap_x) &&
                        QvSceneWindowHas(qy, window->startY, window->endY, wrap_y)))
          continue;
        // The cache is allocated only when a first quadrant has to be stored. Filling it with 0xFF
        // bytes makes each entry 0xFFFF, which is empty. If the allocation fails nothing has been
        // stored yet, so the result is 0.
        if (!s->cellCache[layer]) {
          size_t n = stride * 2 * size_t(h);
          s->cellCache[layer] = static_cast<uint16_t*>(malloc(n * sizeof(uint16_t)));
          if (!s->cellCache[layer]) return stored;
          memset(s->cellCache[layer], 0xFF, n * sizeof(uint16_t));
        }
        uint16_t& e = s->cellCache[layer][size_t(qy) * stride + size_t(qx)];
        if (e != 0xFFFF) continue;
        e = s->map[layer][size_t(y) * size_t(w) + size_t(x)];
        stored++;
        s->cellCacheCount[layer]++;
      }
    }
  }
  return stored;
}

// Scans the whole layer, since the entries to drop may lie anywhere outside the window. The array
// stays allocated even when its last entry goes.
int32_t QvSceneCellCacheTrim(QvScene* s, int32_t layer, const QvSceneWindow* window, int32_t wrap_x, int32_t wrap_y) {
  if (!LayerOk(s, layer) || !s->cellCache[layer] || s->cellCacheCount[layer] <= 0) return 0;
  int32_t qw = 2 * s->layerSize[layer].width, qh = 2 * s->layerSize[layer].height;
  int32_t dropped = 0;
  for (int32_t qy = 0; qy < qh; qy++) {
    bool row_in = !window || QvSceneWindowHas(qy, window->startY, window->endY, wrap_y);
    for (int32_t qx = 0; qx < qw; qx++) {
      uint16_t& e = s->cellCache[layer][size_t(qy) * size_t(qw) + size_t(qx)];
      if (e == 0xFFFF) continue;
      if (window && row_in && QvSceneWindowHas(qx, window->startX, window->endX, wrap_x)) continue;
      e = 0xFFFF;
      dropped++;
    }
  }
  s->cellCacheCount[layer] -= dropped;
  return dropped;
}

// Uses the same quadrant indexing as the fill; the two must change together. Only filled entries
// are counted, which keeps cellCacheCount right when a rectangle is cleared twice.
int32_t QvSceneCellCacheClear(QvScene* s, int32_t layer, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  if (!LayerOk(s, layer) || !s->cellCache[layer]) return 0;
  int32_t w = s->layerSize[layer].width, h = s->layerSize[layer].height;
  size_t stride = 2 * size_t(w);
  int32_t dropped = 0;
  for (int32_t y = Max(y0, 0); y <= y1 && y < h; y++) {
    for (int32_t x = Max(x0, 0); x <= x1 && x < w; x++) {
      for (int q = 0; q < 4; q++) {
        uint16_t& e = s->cellCache[layer][size_t(2 * y + q / 2) * stride + size_t(2 * x + (q & 1))];
        if (e == 0xFFFF) continue;
        e = 0xFFFF;
        dropped++;
      }
    }
  }
  s->cellCacheCount[layer] -= dropped;
  return dropped;
}

int QvSceneTilesFromVram(QvScene* s, int32_t word_address, const uint8_t* bytes, int32_t len) {
  if (!s || !bytes || !s->tiles || !s->tilePresent || word_address < 0x2000 || word_address % 16 != 0) return 0;
  // A tile takes 16 words, or 32 bytes, so word 0x2010 is tile 1.
  int32_t first = (word_address - 0x2000) / 16;
  int changed = 0;
  // A trailing part of a tile is ignored: 100 bytes give 3 tiles.
  for (int32_t i = 0; i < len / 32 && first + i < kQvSceneTiles; i++) {
    uint8_t px[64];
    QvTileDecodePlanar(bytes + 32 * size_t(i), 4, px);
    uint8_t* tile = s->tiles + 64 * size_t(first + i);
    // A tile not yet marked present is stored and reported even if its pixels already match.
    if (s->tilePresent[first + i] && memcmp(tile, px, 64) == 0) continue;
    memcpy(tile, px, 64);
    s->tilePresent[first + i] = 1;
    changed = 1;
  }
  return changed;
}

// Each screen is 16 x 16 cells, and the modulo repeats a smaller map across it.
void QvSceneMapToVram(uint16_t* vram, int32_t base, const uint16_t* map, int32_t w, int32_t h,
                      const uint8_t* records, int32_t record_count, int32_t screens) {
  if (!vram || !map || !records || w <= 0 || h <= 0) return;
  for (int32_t s = 0; s < screens && s < 2; s++) {
    for (int32_t j = 0; j < 16; j++) {
      for (int32_t k = 0; k < 16; k++) {
        int32_t row = j % h, col = k % w;
        // The second screen continues to the right, or downwards when the map is exactly 16 wide.
        // A 16 x 16 map repeats the first screen.
        if (s == 1) {
          if (w != 16) {
            col = (k + 16) % w;
          } else if (h != 16) {
            row = (j + 16) % h;
          }
        }
        uint32_t v = map[size_t(row) * size_t(w) + size_t(col)];
        // A cell without a record leaves its four words in video memory as they were.
        if (v >= uint32_t(record_count)) continue;
        const uint8_t* r = records + 8 * size_t(v);
        // Cell j = 1, k = 2 of screen 1 at base 0x6800 starts at 0x6C44; its lower entries are 32
        // words on, at 0x6C64. The mask below keeps writes within 32,768 words.
        int32_t at = base + 64 * j + 2 * k + 1024 * s;
        static constexpr int32_t kAt[4] = {0, 1, 32, 33};
        for (int e = 0; e < 4; e++) vram[(at + kAt[e]) & 0x7FFF] = QvLe16(r + 2 * e);
      }
    }
  }
}

// A layer without a map is skipped by QvSceneMapToVram, and the result is still 1.
int QvSceneMapsToVram(const QvScene* s, uint16_t* vram, const uint8_t* records, const uint8_t* bg3_records,
                      int32_t screen_flags, int with_l3) {
  if (!s || !vram || !records) return 0;
  QvSceneMapToVram(vram, 0x6000, s->map[0], s->layerSize[0].width, s->layerSize[0].height, records,
                   kQvSceneRecords, 1);
  QvSceneMapToVram(vram, 0x6800, s->map[1], s->layerSize[1].width, s->layerSize[1].height, records,
                   kQvSceneRecords, (screen_flags & 2) ? 2 : 1);
  if (with_l3 && s->hasL3 && bg3_records)
    QvSceneMapToVram(vram, 0x7000, s->map[2], s->layerSize[2].width, s->layerSize[2].height, bg3_records,
                     kQvSceneBg3Records, (screen_flags & 4) ? 2 : 1);
  return 1;
}

static void DumpRows(const uint16_t* map, int32_t w, int32_t h, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  // 64-bit counters: a rectangle may end at the top of the int range.
  for (int64_t y = y0; y <= y1; y++) {
    std::string line;
    char cell[24];
    snprintf(cell, sizeof cell, "  y=%2d:", int(y));
    line += cell;
    for (int64_t x = x0; x <= x1; x++) {
      if (map && x >= 0 && y >= 0 && x < w && y < h)
        snprintf(cell, sizeof cell, " %03X", map[size_t(y) * size_t(w) + size_t(x)]);
      else
        snprintf(cell, sizeof cell, " ---");
      line += cell;
    }
    QvNote("%s\n", line.c_str());
  }
}

// A null map is not refused; DumpRows prints its cells as "---".
void QvSceneTilesDump(const QvScene* s, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  if (!s) return;
  QvNote("[tiles] L1 (%d..%d, %d..%d):\n", x0, x1, y0, y1);
  DumpRows(s->map[0], s->layerSize[0].width, s->layerSize[0].height, x0, y0, x1, y1);
  QvNote("[tiles] L2:\n");
  DumpRows(s->map[1], s->layerSize[1].width, s->layerSize[1].height, x0, y0, x1, y1);
}
