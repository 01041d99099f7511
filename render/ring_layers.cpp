/*
 * Finds where the console's tilemaps show something else than the scene's maps, and draws those
 * cells. QvSceneRingUpdate builds a fresh block for one layer at a time in scratch storage, stores
 * it in the scene, and then marks in a mask the picture pixels its cells cover. QvSceneRingDraw
 * later walks a stored block and plots its cells for one priority. Both place cells with
 * QvSceneRingCellPos and clip them to the same margins, so mask and drawing cover the same area as
 * long as the draw's origin is the camera of the last update.
 */
#include "render/ring_layers.h"

#include <cstdlib>
#include <cstring>

#include "render/scene_builder.h"
#include "render/scene_compose.h"

static int32_t Min(int32_t a, int32_t b) { return a < b ? a : b; }
static int32_t Max(int32_t a, int32_t b) { return a > b ? a : b; }
// a reduced into 0 .. n - 1 (n > 0): camera and origin sums may pass the int range.
static int32_t Wrap64(int64_t a, int32_t n) {
  // Most sums lie within one period of the range: no division for them.
  if (a >= 0 && a < n) return int32_t(a);
  // A sum just below the range needs one period added: -3 with n 512 gives 509.
  if (a < 0 && a >= -int64_t(n)) return int32_t(a + n);
  if (a >= n && a < 2 * int64_t(n)) return int32_t(a - n);
  // The remainder takes the sign of a, so a negative one is moved up by n: -1030 with n 512 leaves
  // -6 and gives 506.
  int64_t r = a % n;
  return int32_t(r < 0 ? r + n : r);
}

// The entry unpacked (inline for the ring update, which unpacks one a seen
// cell).
[[gnu::always_inline]] static inline int EntryUnpack(uint16_t entry, int bg3, QvSceneQuad* out) {
  // Palettes become colour offsets, 4 colours apart on BG3 and 16 on BG1 and BG2. The entry 0x6D23
  // has character 291, palette 3, priority 1 and a horizontal flip: tile 35 at offset 48 on BG1 or
  // BG2, tile 291 at offset 12 on BG3.
  int32_t ch = entry & 0x3FF, pal = (entry >> 10) & 7;
  QvSceneQuad q{};
  q.palette = uint8_t(bg3 ? pal * 4 : pal * 16);
  q.priority = (entry >> 13) & 1;
  q.hflip = (entry >> 14) & 1;
  q.vflip = (entry >> 15) & 1;
  int names = 1;
  if (bg3) {
    q.tile = uint16_t(ch);
    names = ch != 0;
  } else if (ch < 256) {
    q.tile = uint16_t(ch);  // a video-memory character
    names = 0;
  } else {
    q.tile = uint16_t(ch - 256);
  }
  if (out) *out = q;
  return names;
}

int QvSceneEntryUnpack(uint16_t entry, int bg3, QvSceneQuad* out) { return EntryUnpack(entry, bg3, out); }

const uint8_t* QvSceneRingTile(const QvSceneRingBlock* block, uint16_t entry, int bg3, const uint8_t* tiles,
                               const uint8_t* present, int32_t tile_count, int32_t priority, QvSceneQuad* out) {
  QvSceneQuad q;
  int names = QvSceneEntryUnpack(entry, bg3, &q);
  // Written before the tests that return null, so the caller has the unpacked entry even when
  // nothing is drawn.
  if (out) *out = q;
  if (q.priority != priority) return nullptr;
  // The block's character cache is filled only when charCacheUsed is set; without it a
  // video-memory character draws nothing.
  if (QvSceneEntryIsVramTile(entry, bg3))
    return block && block->charCacheUsed ? block->charCache + 64 * size_t(q.tile) : nullptr;
  if (!names || !tiles || !present || q.tile >= tile_count || !present[q.tile]) return nullptr;
  return tiles + 64 * size_t(q.tile);
}

// Video-memory character c (0-255) decoded into its 64 pixels.
static void CharDecode(const uint16_t* vram, int32_t c, uint8_t* px) {
  // Words 0-7 hold bit planes 0 and 1 of the eight rows, and words 8-15 planes 2 and 3. Splitting
  // each word into low and high byte gives the decoder the console's byte order on a host of
  // either byte order.
  const uint16_t* w = vram + kQvRingCharFirst + 16 * c;
  uint8_t planar[32];
  for (int r = 0; r < 8; r++) {
    planar[2 * r] = uint8_t(w[r]);
    planar[2 * r + 1] = uint8_t(w[r] >> 8);
    planar[16 + 2 * r] = uint8_t(w[r + 8]);
    planar[16 + 2 * r + 1] = uint8_t(w[r + 8] >> 8);
  }
  QvTileDecodePlanar(planar, 4, px);
}

// 1 when all 16 words of character c are marked.
static int CharFull(const uint8_t* tile_marks, int32_t c) {
  // Without marks the character counts as not full, so the loop is not entered.
  bool marked = tile_marks != nullptr;
  for (int i = 0; marked && i < 16; i++) marked = tile_marks[16 * c + i] != 0;
  return marked ? 1 : 0;
}

int QvSceneRingTileDecode(const uint16_t* vram, const uint8_t* tile_marks, uint8_t* cache, uint8_t* full) {
  if (!vram || !cache || !full) return 0;
  int any = 0;
  for (int32_t c = 0; c < kQvRingChars; c++) {
    uint8_t* px = cache + 64 * c;
    // Each character is decoded, full or not; only the full ones can set the result, and the pixel
    // scan stops once one has.
    CharDecode(vram, c, px);
    const int marked = CharFull(tile_marks, c);
    full[c] = uint8_t(marked);
    if (marked)
      for (int i = 0; i < 64 && !any; i++) any = px[i] != 0;
  }
  return any;
}

int QvSceneRingCellPos(const QvSceneRingBlock* b, int32_t k, int32_t* ox, int32_t* oy) {
  if (!b || k < 0 || k >= kQvRingCells) return 0;
  int32_t row = k / 64, col = k & 63, x, y;
  // The scroll registers wrap: only their low bits count, whatever int they are.
  const uint32_t sx = uint32_t(b->scrollX), sy = uint32_t(b->scrollY);
  if (!b->tall) {
    // A column past the right margin is folded to the left of the screen: column 0 with scrollX 3
    // gives 509, then -3, so its last five pixels are in view.
    x = int32_t((uint32_t(8 * col) - sx) & 511);
    if (x >= 256 + b->splitMargin) x -= 512;
    // The map repeats after 256 lines, and 224 screen lines with a margin of 16 above and below
    // use up exactly that. The update therefore caps the margin at 16.
    y = int32_t((uint32_t(8 * row) - sy) & 255);
    if (y >= b->verticalMargin + 224) y -= 256;
  } else {
    x = int32_t((uint32_t(8 * col) - sx) & 255);
    y = int32_t((uint32_t(8 * (row + (col & 32))) - sy) & 511);
    if (y >= b->verticalMargin + 224) y -= 512;
  }
  // The position is stored for a hidden cell too. The update relies on this when it takes x and y
  // for whole columns and rows and ignores the result.
  if (ox) *ox = x;
  if (oy) *oy = y;
  // There is no upper test for y, because the fold above already keeps it under verticalMargin +
  // 224.
  return x > -8 - b->leftExtent && x < b->rightExtent + 256 && y > -8 - b->verticalMargin;
}

int32_t QvSceneRingActive(const QvScene* s, int32_t counts[3]) {
  int32_t sum = 0;
  for (int i = 0; i < 3; i++) {
    int32_t n = s ? s->ring[i].active : 0;
    if (counts) counts[i] = n;
    sum += n;
  }
  return sum;
}

int QvSceneRingCell(const QvScene* s, int32_t layer, int32_t n, int32_t* column, int32_t* row, uint16_t* entry) {
  if (!s || layer < 0 || layer > 2 || n < 0) return 0;
  const QvSceneRingBlock& b = s->ring[layer];
  for (int32_t k = 0; k < kQvRingCells; k++) {
    // The count goes down only on set cells, since an unset one ends the test before n is touched.
    if (!b.set[k] || n-- > 0) continue;
    if (column) *column = k & 63;
    if (row) *row = k / 64;
    if (entry) *entry = b.entries[k];
    return 1;
  }
  return 0;
}

static void Plot(uint8_t* picture, uint8_t* coverage, size_t at, const uint8_t* palette, uint32_t colour, uint8_t bit,
                 uint8_t* level, uint8_t lv, uint8_t* foreground, bool front) {
  // A colour outside the palette leaves the pixel as it was, coverage included.
  if (colour >= uint32_t(kQvSceneColours)) return;
  memcpy(picture + 3 * at, palette + 3 * colour, 3);
  coverage[at] = bit;
  if (level) level[at] = lv;
  if (front && foreground) foreground[at] = 1;
}

void QvSceneRingDraw(uint8_t* picture, uint8_t* coverage, int32_t width, int32_t height,
                     const QvSceneRingBlock* block, int32_t origin_x, int32_t origin_y, const uint8_t* tiles,
                     const uint8_t* present, int32_t tile_count, const uint8_t* palette, int32_t priority,
                     int32_t layer_bit, uint8_t* level, uint8_t* foreground) {
  // present may be null: scene tiles are then skipped, and only video-memory characters can be
  // drawn.
  if (!picture || !coverage || !block || block->active <= 0 || !tiles || !palette || width <= 0 || height <= 0) return;
  int bg3 = layer_bit == 4;
  uint8_t bit = uint8_t(layer_bit);
  // The four levels rank the passes: BG3 low priority 1, BG1 and BG2 low 2, BG1 and BG2 high 3,
  // BG3 high 4.
  uint8_t lv = bg3 ? (priority ? 4 : 1) : (priority ? 3 : 2);
  bool front = priority == 1 && (layer_bit == 1 || layer_bit == 2);
  if (block->lineMode) {
    int32_t xmask = block->oneScreen ? 255 : 511;
    for (int32_t i = 0; i < kQvSceneScreenLines; i++) {
      size_t row = size_t(Wrap64(int64_t(origin_y) + i, height)) * size_t(width);
      int32_t t = (i + block->lineY[i]) & 255;
      for (int32_t j = 0; j < 256; j++) {
        int32_t u = (j + block->lineX[i]) & xmask;
        int32_t cell = (t / 8) * 64 + u / 8;
        if (!block->set[cell]) continue;
        QvSceneQuad q;
        const uint8_t* px =
            QvSceneRingTile(block, block->entries[cell], bg3, tiles, present, tile_count, priority, &q);
        if (!px) continue;
        uint8_t pixel = px[(q.vflip ? 7 - (t & 7) : t & 7) * 8 + (q.hflip ? 7 - (u & 7) : u & 7)];
        // Pixel value 0 is transparent and plots nothing, whatever the palette.
        if (!pixel) continue;
        size_t at = row + size_t(Wrap64(int64_t(origin_x) + j, width));
        Plot(picture, coverage, at, palette, uint32_t(q.palette) + pixel, bit, level, lv, foreground, front);
      }
    }
    return;
  }
  for (int32_t k = 0; k < kQvRingCells; k++) {
    if (!block->set[k]) continue;
    int32_t x, y;
    if (!QvSceneRingCellPos(block, k, &x, &y)) continue;
    QvSceneQuad q;
    const uint8_t* px = QvSceneRingTile(block, block->entries[k], bg3, tiles, present, tile_count, priority, &q);
    if (!px) continue;
    for (int32_t b = 0; b < 8; b++) {
      int32_t yy = y + b;
      // These limits must match the ones used for the mask in QvSceneRingUpdate. If they differ,
      // the map is held back where no ring cell is drawn, or drawn where one is.
      if (yy < -block->verticalMargin || yy > block->verticalMargin + 223) continue;
      size_t row = size_t(Wrap64(int64_t(origin_y) + yy, height)) * size_t(width);
      const uint8_t* src = px + 8 * (q.vflip ? 7 - b : b);
      for (int32_t a = 0; a < 8; a++) {
        int32_t xx = x + a;
        if (xx < -block->leftExtent || xx > block->rightExtent + 255) continue;
        uint8_t pixel = src[q.hflip ? 7 - a : a];
        if (!pixel) continue;
        size_t at = row + size_t(Wrap64(int64_t(origin_x) + xx, width));
        Plot(picture, coverage, at, palette, uint32_t(q.palette) + pixel, bit, level, lv, foreground, front);
      }
    }
  }
}

// Working storage of one update: the new block, and the video-memory
// characters, each decoded when the update first asks for it (most updates
// ask for few or none).
struct RingWork {
  // Reused for the three layers in turn and zeroed before each.
  QvSceneRingBlock block;
  const uint16_t* vram;  // null: no character is full, none shows
  // The storage comes from malloc, so the 64 pixels of a character hold meaningful values only
  // once its decoded flag is 1.
  uint8_t cache[kQvRingChars * 64];
  uint8_t full[kQvRingChars];
  uint8_t decoded[kQvRingChars];
  int32_t present;  // -1 until asked: 1 when a full character shows
  int32_t allDecoded;

  // vram is tested first because full is filled in only when there is an image.
  int Full(int32_t c) const { return vram && full[c]; }
  // A full character with a nonzero pixel.
  int Shows(int32_t c) {
    if (!Full(c)) return 0;
    uint8_t* px = cache + 64 * c;
    if (!decoded[c]) {
      CharDecode(vram, c, px);
      decoded[c] = 1;
    }
    for (int i = 0; i < 64; i++)
      if (px[i]) return 1;
    return 0;
  }
  int Present() {
    if (present < 0) {
      present = 0;
      // The scan ends at the first character that shows, and its answer is kept for the rest of
      // the update.
      for (int32_t c = 0; c < kQvRingChars && !present; c++) present = Shows(c);
    }
    return present;
  }
  // The whole decoded cache.
  const uint8_t* Cache() {
    // Decodes just the characters that Shows has not reached. It is called for blocks with
    // charCacheUsed set, and that needs a full character and so an image.
    if (!allDecoded && vram) {
      for (int32_t c = 0; c < kQvRingChars; c++)
        if (!decoded[c]) {
          CharDecode(vram, c, cache + 64 * c);
          decoded[c] = 1;
        }
      allDecoded = 1;
    }
    return cache;
  }
};

static bool BlockDiffers(const QvSceneRingBlock& a, const QvSceneRingBlock& b) {
  if (a.active != b.active) return true;
  // Two empty blocks are equal whatever their scroll or margins, so scrolling alone reports no
  // change while nothing is set.
  if (a.active == 0) return false;
  if (a.scrollX != b.scrollX || a.scrollY != b.scrollY || a.splitMargin != b.splitMargin ||
      a.verticalMargin != b.verticalMargin || a.leftExtent != b.leftExtent || a.rightExtent != b.rightExtent ||
      a.tall != b.tall || a.lineMode != b.lineMode || a.oneScreen != b.oneScreen ||
      a.charCacheUsed != b.charCacheUsed)
    return true;
  // The whole cache is compared, so new pixels in a character count as a change even when the
  // tilemap words stay the same.
  if (a.charCacheUsed && memcmp(a.charCache, b.charCache, sizeof a.charCache) != 0) return true;
  return memcmp(a.lineX, b.lineX, sizeof a.lineX) != 0 || memcmp(a.lineY, b.lineY, sizeof a.lineY) != 0 ||
         memcmp(a.set, b.set, sizeof a.set) != 0 || memcmp(a.entries, b.entries, sizeof a.entries) != 0;
}

// The tilemap entry that unpacks to the scene quadrant q (a scene tile, not
// a video-memory character), or -1 when none does.
static int32_t SceneEntry(const QvSceneQuad& q, int bg3) {
  // The inverse of EntryUnpack: tile 35 at palette offset 48 with priority and horizontal flip
  // gives 0x6D23 again. Values that no entry can hold give -1, which cannot equal a 16-bit word.
  if (q.hflip > 1 || q.vflip > 1 || q.priority > 1) return -1;
  int32_t character, palette;
  if (bg3) {
    if (q.tile == 0 || q.tile > 0x3FF || q.palette % 4 || q.palette >= 32) return -1;
    character = q.tile;
    palette = q.palette / 4;
  } else {
    if (q.tile > 0x3FF - 256 || q.palette % 16 || q.palette >= 128) return -1;
    character = q.tile + 256;
    palette = q.palette / 16;
  }
  return character | palette << 10 | q.priority << 13 | q.hflip << 14 | q.vflip << 15;
}

// What a ring cell's tilemap column (or row) gives: whether the screen shows
// it, and the whole-map cell column (row) and quadrant half under it.
struct Axis {
  // Filled once for each tilemap column and row, then combined for each cell.
  bool seen;
  int32_t cell;
  int32_t half;
};

// The tilemap word of ring cell k, when it lies in the marked map area and
// was written.
static bool TakenWord(const uint16_t* vram, const uint8_t* marks, int32_t base, int32_t k, uint16_t* word) {
  // The tilemap is two screens of 32 x 32 words, one after the other, with columns 32-63 in the
  // second. Cell 70 (row 1, column 6) is word base + 38, and cell 100 (row 1, column 36) is base +
  // 1060.
  const int64_t at = int64_t(base) + 32 * (k / 64) + (k & 31) + ((k & 32) ? 1024 : 0);
  if (at < kQvRingMapFirst || at >= kQvRingMapEnd || !marks[at - kQvRingMapFirst]) return false;
  *word = vram[at];
  return true;
}

int QvSceneRingUpdate(QvScene* s, const uint16_t* vram, const uint8_t* map_marks, const uint8_t* tile_marks,
                      const int32_t bases[3], const int32_t scrolls[6], int32_t camera_x, int32_t camera_y, int on,
                      int32_t margin, int32_t left_extent, int32_t right_extent) {
  if (!s) return 0;
  int32_t cw0, ch0, cw, ch;
  // The picture is measured before and after the wrap doubling is set, so that a size change is
  // reported even when no ring cell changes.
  QvScenePictureCells(s, &cw0, &ch0);
  if (margin >= 1) s->wrapDoubling = 1;
  else if (margin < 0) s->wrapDoubling = 0;
  QvScenePictureCells(s, &cw, &ch);
  int32_t m = 16 * cw, l = 16 * ch;
  bool size_changed = cw != cw0 || ch != ch0;

  RingWork* work = static_cast<RingWork*>(malloc(sizeof(RingWork)));
  if (!work) return 0;
  work->vram = on && vram ? vram : nullptr;
  // Clearing the decoded flags is enough to make the pixel cache count as empty.
  memset(work->decoded, 0, sizeof work->decoded);
  work->present = -1;
  work->allDecoded = 0;
  if (work->vram)
    for (int32_t c = 0; c < kQvRingChars; c++) work->full[c] = uint8_t(CharFull(tile_marks, c));
  // When this is false the blocks stay zeroed, and storing them removes what an earlier update
  // left.
  bool inputs = on && vram && map_marks && bases && scrolls;

  // Shared by every layer: the seen area around the screen.
  int32_t split = (m <= 272 || margin < 1) ? 0 : Min(margin, 16);
  int32_t vmargin = (margin >= 1 && l > 240) ? Min(margin, 16) : 0;
  int32_t left = split, right = split;
  // Separate extents replace the even split only when both are given and a split is allowed at
  // all. In a picture wide and tall enough, margin 9 with left 3 and right 5 gives left 3, right
  // 5, split 5 and a vertical margin of 9.
  if (split > 0 && left_extent >= 0 && right_extent >= 0) {
    left = Min(left_extent, 16);
    right = Min(right_extent, 16);
    split = Max(left, right);
  }

  bool changed = false, any_set = false;
  for (int layer = 0; layer < 3; layer++) {
    QvSceneRingBlock* nb = &work->block;
    memset(nb, 0, sizeof *nb);
    int bg3 = layer == 2;
    const uint16_t* map = s->map[layer];
    int32_t w = s->layerSize[layer].width, h = s->layerSize[layer].height;
    const QvSceneRecord* records = bg3 ? s->bg3Records : s->records;
    int32_t record_count = bg3 ? (s->bg3Records ? kQvSceneBg3Records : 0) : kQvSceneRecords;
    const uint8_t* tiles = bg3 ? s->bg3Tiles : s->tiles;
    const uint8_t* present = bg3 ? s->bg3Present : s->tilePresent;
    int32_t tile_count = bg3 ? s->bg3TileCount : kQvSceneTiles;
    int32_t wrap_bit = layer == 1 ? (s->consoleWrap >> 1) & 1 : layer == 2 ? (s->consoleWrap >> 2) & 1 : 0;
    // BG3 also needs a third layer that is present and not hidden, with no shifts in
    // bg3ShiftCount.
    bool build = !bg3 || (s->hasL3 && !(s->hiddenLayers & 4) && s->bg3ShiftCount <= 0);

    if (build && layer == 1 && s->bg2LinesOn && inputs && m >= 256 && l >= 224 &&
        !(wrap_bit && QvSceneConsoleTall(w, h))) {
      // With a scroll for each line a tilemap cell has no single place on the map to compare with,
      // so each written word becomes a ring cell. The exceptions are video-memory characters that
      // are not fully written and, with one screen, columns 32-63, which the draw cannot reach.
      nb->lineMode = 1;
      nb->oneScreen = s->bg2OneScreen;
      memcpy(nb->lineX, s->bg2LineX, sizeof nb->lineX);
      memcpy(nb->lineY, s->bg2LineY, sizeof nb->lineY);
      for (int32_t k = 0; k < kQvRingCells; k++) {
        uint16_t e;
        if ((nb->oneScreen && (k & 63) >= 32) || !TakenWord(vram, map_marks, bases[layer], k, &e)) continue;
        bool vchar = QvSceneEntryIsVramTile(e, 0);
        if (vchar && !work->Full(e & 0x3FF)) continue;
        nb->set[k] = 1;
        nb->entries[k] = e;
        nb->active++;
        if (vchar && work->Present()) nb->charCacheUsed = 1;
      }
    } else if (build && inputs && map && w > 0 && h > 0 && m > 0 && l > 0) {
      nb->scrollX = scrolls[2 * layer];
      nb->scrollY = scrolls[2 * layer + 1];
      nb->splitMargin = split;
      nb->verticalMargin = vmargin;
      nb->leftExtent = left;
      nb->rightExtent = right;
      nb->tall = wrap_bit && QvSceneConsoleTall(w, h);
      int32_t ex = 0, ey = 0;
      if (layer == 1) {
        ex = s->l2OffsetX;
        ey = s->l2OffsetY;
      } else if (layer == 2) {
        ex = s->l3OffsetX;
        ey = s->l3OffsetY;
      }
      // The period after which the layer repeats, in pixels: its own size in 16-pixel cells, or
      // the console's wrap when that is on for the layer.
      int32_t dx = 16 * w, dy = 16 * h;
      if (wrap_bit) QvSceneConsoleWrap(w, h, &dx, &dy);
      const uint16_t* cache = s->cellCache[layer];
      // A cell's screen column depends on its tilemap column alone and its
      // line on its row (and, on a tall layer, its screen): the whole-map
      // cell and quadrant under each are taken once a column and once a row.
      Axis cols[64], rows[64];
      for (int32_t c = 0; c < 64; c++) {
        int32_t x, y;
        // Only x is used here. The next call's result is ignored as well, because it would mix the
        // column's visibility with that of the row.
        QvSceneRingCellPos(nb, c, &x, &y);
        Axis& a = cols[c];
        a.seen = x > -8 - nb->leftExtent && x < nb->rightExtent + 256;
        // A column that starts left of the shown area is sampled at the area's edge, so the map
        // pixel is one in view. With camera 100, x -3, no extent and no offset this is pixel 100:
        // cell 6, half 0. The sum wraps first in the picture and then, with the layer offset
        // added, in the layer's period.
        const int32_t px = Wrap64(int64_t(Wrap64(int64_t(camera_x) + Max(x, -left), m)) + ex, dx);
        int32_t unused;
        if (wrap_bit) QvSceneConsoleCell(px / 16, 0, w, h, &a.cell, &unused);
        else a.cell = QvSceneWrap(px / 16, w);
        a.half = (px / 8) & 1;
      }
      // Row rr: tilemap row rr of the first screen, or rr - 32 of the second.
      for (int32_t rr = 0; rr < 64; rr++) {
        // Column 32 stands for the second screen; its rows differ from the first screen's only on
        // a tall layer.
        int32_t x, y;
        QvSceneRingCellPos(nb, rr < 32 ? 64 * rr : 64 * (rr - 32) + 32, &x, &y);
        Axis& a = rows[rr];
        a.seen = y > -8 - nb->verticalMargin;
        const int32_t py = Wrap64(int64_t(Wrap64(int64_t(camera_y) + Max(y, -vmargin), l)) + ey, dy);
        int32_t unused;
        if (wrap_bit) QvSceneConsoleCell(0, py / 16, w, h, &unused, &a.cell);
        else a.cell = QvSceneWrap(py / 16, h);
        a.half = (py / 8) & 1;
      }
      // A seen cell k of the tilemap with its column and row: its tilemap word
      // is word at, when that lies in the marked map area and was written.
      auto visit = [&](int32_t k, int64_t at, const Axis& col, const Axis& row) {
        if (at < kQvRingMapFirst || at >= kQvRingMapEnd || !map_marks[at - kQvRingMapFirst]) return;
        const uint16_t e = vram[at];
        const int32_t cx = col.cell, cy = row.cell;
        // Quadrants run 0 and 1 across the top, 2 and 3 across the bottom of a 16-pixel cell.
        int32_t quadrant = col.half + 2 * row.half;
        uint32_t index = map[size_t(cy) * size_t(w) + size_t(cx)];
        // The cell cache holds one record index for each 8-pixel quadrant and overrides the map;
        // 0xFFFF means there is no override.
        if (cache) {
          uint16_t c = cache[size_t(2 * cy + quadrant / 2) * size_t(2 * w) + size_t(2 * cx + (quadrant & 1))];
          if (c != 0xFFFF) index = c;
        }
        const QvSceneQuad* sq = nullptr;
        if (records && index < uint32_t(record_count)) {
          sq = &records[index].quad[quadrant];
          // A scene quadrant whose tile is missing draws nothing, so it is treated as no quadrant.
          if (!tiles || !present || sq->tile >= tile_count || !present[sq->tile]) sq = nullptr;
        }
        bool vchar = QvSceneEntryIsVramTile(e, bg3);
        // The word the scene's own quadrant would be: no ring cell (most cells).
        if (sq && !vchar && int32_t(e) == SceneEntry(*sq, bg3)) return;
        QvSceneQuad eq;
        bool entry_shows;
        if (vchar) {
          // A partly written character is not trusted to be the game's picture, so the scene's map
          // stays.
          if (!work->Full(e & 0x3FF)) return;
          entry_shows = work->Shows(e & 0x3FF) != 0;
          EntryUnpack(e, bg3, &eq);
        } else {
          int names = EntryUnpack(e, bg3, &eq);
          entry_shows = names && tiles && present && eq.tile < tile_count && present[eq.tile];
        }
        // A cell is dropped only when neither side shows anything. If the scene shows a tile and
        // the entry is blank, the cell is kept: its mask then hides the scene's tile and nothing
        // is drawn there.
        if (!sq && !entry_shows) return;
        if (sq && entry_shows && !vchar && eq.tile == sq->tile && eq.palette == sq->palette &&
            eq.hflip == sq->hflip && eq.vflip == sq->vflip && eq.priority == sq->priority)
          return;
        nb->set[k] = 1;
        nb->entries[k] = e;
        nb->active++;
        if (vchar && entry_shows) nb->charCacheUsed = 1;
      };
      // Only the cells the screen shows are visited: the seen columns of each
      // screen on its seen rows.
      int32_t seen[64], seen_count[2] = {0, 0};
      // The two screens keep separate column lists in one array, starting at 0 and 32, since their
      // words lie 1024 apart.
      for (int32_t c = 0; c < 64; c++)
        if (cols[c].seen) seen[32 * (c / 32) + seen_count[c / 32]++] = c;
      for (int32_t screen = 0; screen < 2; screen++) {
        for (int32_t r = 0; r < 32; r++) {
          // Unless the layer is tall, both screens lie side by side and share rows 0-31.
          const Axis& row = rows[r + (nb->tall && screen ? 32 : 0)];
          if (!row.seen) continue;
          // The row's words of one screen lie side by side.
          const int64_t row_at = int64_t(bases[layer]) + 32 * r + (screen ? 1024 : 0);
          for (int32_t i = 0; i < seen_count[screen]; i++) {
            const int32_t c = seen[32 * screen + i];
            visit(64 * r + c, row_at + (c & 31), cols[c], row);
          }
        }
      }
    }
    if (nb->charCacheUsed) memcpy(nb->charCache, work->Cache(), sizeof nb->charCache);
    QvSceneRingBlock& stored = s->ring[layer];
    // The comparison has to come before the copy, which overwrites the old block.
    if (BlockDiffers(stored, *nb)) changed = true;
    // Two empty blocks are not copied; the stale fields left in the stored one do no harm, as they
    // are ignored while active is 0.
    if (stored.active > 0 || nb->active > 0) memcpy(&stored, nb, sizeof stored);
    if (stored.active > 0) any_set = true;
  }
  free(work);

  bool same_view = camera_x == s->ringOriginX && camera_y == s->ringOriginY && m == s->ringMaskWidth &&
                   l == s->ringMaskHeight;
  // The masks follow the set cells: with nothing set they are unused, and
  // with the same view they need marking again only when a block changed.
  if (!any_set || (same_view && !changed)) {
    // The mask size is not updated on this path, so a picture resized while no cell is set is
    // still noticed when cells return.
    s->ringOriginX = camera_x;
    s->ringOriginY = camera_y;
    return changed || size_changed ? 1 : 0;
  }
  s->ringOriginX = camera_x;
  s->ringOriginY = camera_y;
  // A mask holds one byte for each picture pixel, so a new size makes the old buffers unusable for
  // every layer.
  if (m != s->ringMaskWidth || l != s->ringMaskHeight) {
    for (int i = 0; i < 3; i++) {
      free(s->ringMask[i]);
      s->ringMask[i] = nullptr;
    }
    s->ringMaskWidth = m;
    s->ringMaskHeight = l;
  }
  size_t n = size_t(m) * size_t(l);
  for (int layer = 0; layer < 3; layer++) {
    QvSceneRingBlock& b = s->ring[layer];
    if (b.active <= 0) continue;
    if (!s->ringMask[layer]) s->ringMask[layer] = static_cast<uint8_t*>(malloc(n));
    uint8_t* mask = s->ringMask[layer];
    if (!mask) {
      // Without a mask the layer is switched off, and QvSceneRingDraw skips it. The next update
      // that finds cells sees a different count and tries again.
      b.active = 0;
      continue;
    }
    memset(mask, 0, n);
    if (b.lineMode) {
      // In line mode the whole screen is masked, not just the set cells: the ring replaces the
      // scene's BG2 there.
      for (int32_t i = 0; i < kQvSceneScreenLines; i++) {
        size_t row = size_t(Wrap64(int64_t(camera_y) + i, l)) * size_t(m);
        for (int32_t j = 0; j < 256; j++) mask[row + size_t(Wrap64(int64_t(camera_x) + j, m))] = 1;
      }
      continue;
    }
    for (int32_t k = 0; k < kQvRingCells; k++) {
      int32_t x, y;
      if (!b.set[k] || !QvSceneRingCellPos(&b, k, &x, &y)) continue;
      for (int32_t bb = 0; bb < 8; bb++) {
        int32_t yy = y + bb;
        if (yy < -b.verticalMargin || yy > b.verticalMargin + 223) continue;
        size_t row = size_t(Wrap64(int64_t(camera_y) + yy, l)) * size_t(m);
        for (int32_t a = 0; a < 8; a++) {
          int32_t xx = x + a;
          if (xx < -b.leftExtent || xx > b.rightExtent + 255) continue;
          // The full 8 x 8 square is marked, including transparent pixels, so the scene's tile
          // does not show through the gaps of the ring's.
          mask[row + size_t(Wrap64(int64_t(camera_x) + xx, m))] = 1;
        }
      }
    }
  }
  // Reached also when only the camera moved: the masks lie in picture coordinates and were marked
  // again.
  return 1;
}
