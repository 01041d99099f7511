/*
 * Draws a scene's three tile layers into RGB pictures and combines them with colour maths. Compose
 * picks the layer sets of the main and sub screens, and ScreenCompose runs the six passes for each
 * screen through QvSceneLayerDraw, which writes pixels and a coverage plane. A last loop reads
 * both coverage planes to decide where to blend and where to fill in the backdrop. The buffers
 * travel in a ComposeOut: Deliver hands some to the caller, and QvSceneBakeMain first moves others
 * into the scene. QvSceneLayerSetGet skips the combining and caches one canvas per pass in the
 * scene; a bake marks those canvases stale.
 */
#include "render/scene_compose.h"

#include <cstdlib>
#include <cstring>

#include "base/env_switch.h"
#include "base/note.h"
#include "render/colour_maths.h"
#include "render/ring_layers.h"
#include "render/scene_builder.h"

// When on, Compose prints one note with the layer sets, effect bits, sizes and offsets it works
// from.
static QvEnvSwitch g_scenedbg{"QV_SCENEDBG"};
// When on, its value is read as hexadecimal and replaces the main layer set, with the sub screen
// emptied: "2" draws BG2 alone.
static QvEnvSwitch g_sceneiso{"QV_SCENEISO"};

void QvSceneComposeTestReset() {
  QvEnvForget(&g_scenedbg);
  QvEnvForget(&g_sceneiso);
}

// The six passes: layer (0 BG1, 1 BG2, 2 BG3), tile priority, layer bit.
struct PassDef {
  int layer;
  int priority;
  uint8_t bit;
};
// A later pass paints over an earlier one, so this order is the depth order. QvSceneLayerSetGet
// also numbers its canvases by it: canvas 0 is BG3 low, canvas 5 BG3 high.
static constexpr PassDef kPasses[6] = {{2, 0, 4}, {1, 0, 2}, {0, 0, 1}, {1, 1, 2}, {0, 1, 1}, {2, 1, 4}};

// BG1 and BG2 share a level at equal priority, so levels alone cannot tell them apart; the
// coverage bit does that.
static uint8_t LevelOf(uint8_t bit, int priority) {
  if (bit == 4) return priority ? 4 : 1;
  return priority ? 3 : 2;
}

// Doubling is applied to the largest sizes, not layer by layer: with wrap doubling, widths of 16
// and 17 give 34, and a height of 15 gives 30 while 16 stays 16. A null scene still writes zeros
// to the outputs.
int QvScenePictureCells(const QvScene* s, int32_t* width, int32_t* height) {
  int32_t w = 0, h = 0;
  if (s) {
    for (int i = 0; i < 3; i++) {
      if (i == 2 && !s->hasL3) break;
      if (s->layerSize[i].width > w) w = s->layerSize[i].width;
      if (s->layerSize[i].height > h) h = s->layerSize[i].height;
    }
    if (s->wrapDoubling) {
      if (w <= 17) w *= 2;
      if (h > 0 && h <= 15) h *= 2;
    }
  }
  if (width) *width = w;
  if (height) *height = h;
  return s ? 1 : 0;
}

// The periods are in pixels and must match the cell counts wrapped in QvSceneConsoleCell: 256
// pixels are 16 cells, 512 are 32.
void QvSceneConsoleWrap(int32_t w, int32_t h, int32_t* period_x, int32_t* period_y) {
  int32_t px, py;
  if (w == 16) {
    px = 256;
    py = h == 16 ? 256 : 512;
  } else {
    px = 512;
    py = 256;
  }
  if (period_x) *period_x = px;
  if (period_y) *period_y = py;
}

// Wraps by the console scheme first, then by the map itself. For a map 20 wide, column 37 becomes
// 37 - 32 = 5, while column 25 is inside the 32 and then becomes 25 - 20 = 5.
void QvSceneConsoleCell(int32_t column, int32_t row, int32_t w, int32_t h, int32_t* map_column, int32_t* map_row) {
  int32_t c, r;
  if (w == 16) {
    c = QvSceneWrap(column, 16);
    r = h == 16 ? QvSceneWrap(row, 16) : QvSceneWrap(row, 32);
  } else {
    r = QvSceneWrap(row, 16);
    c = QvSceneWrap(column, 32);
  }
  // A map smaller than the console scheme (not 16 or 32 wide, under 16 tall)
  // would be read outside: such cells wrap into the map again.
  if (w > 0 && c >= w) c %= w;
  if (h > 0 && r >= h) r %= h;
  if (map_column) *map_column = c;
  if (map_row) *map_row = r;
}

int QvSceneConsoleTall(int32_t w, int32_t h) { return w == 16 && h != 16; }

// a reduced into 0 .. n - 1 (n > 0), for sums of two ints.
static int32_t Wrap64(int64_t a, int32_t n) {
  // The remainder takes the sign of a, so a negative one needs n added: -5 with n = 512 gives -5,
  // then 507.
  int64_t r = a % n;
  return int32_t(r < 0 ? r + n : r);
}

// Measures the column from the centre, folds that distance into a 0..255 triangle and adds it to
// the camera. With width 512, centre 128 and camera 100, column 128 takes 100, column 383 takes
// 355, and then the mirror begins: column 384 takes 355 again and column 385 takes 354.
int32_t QvSceneWideColumn(int32_t i, int32_t camera_x, int32_t centre, int32_t width) {
  if (width <= 0) return 0;
  int32_t a = Wrap64(int64_t(i) - centre, width);
  // Splits the columns outside the 256-wide window between its two sides. At width 512 the limit
  // is 384: distances 256 to 383 stay on the right, 384 to 511 become -128 to -1 on the left.
  if (a >= (width - 256) / 2 + 256) a -= width;
  int32_t m = QvSceneWrap(a, 512);
  // Runs 0..255 and then back from 255 to 0, so both edges of the window are mirrored without a
  // jump.
  int32_t f = m < 256 ? m : 511 - m;
  return Wrap64(int64_t(camera_x) + f, width);
}

// Walks the cells that can touch the picture, looks up each cell's record, and draws those of its
// four 8 x 8 quadrants whose priority matches the pass. Nothing is cleared here, so pixels that
// are not drawn keep what earlier passes left. A missing required buffer or an empty size makes
// the call do nothing.
void QvSceneLayerDraw(const QvSceneLayerPass* p) {
  if (!p || !p->picture || !p->coverage || !p->map || !p->records || !p->tiles || !p->present || !p->palette) return;
  int32_t W = p->width, H = p->height, w = p->mapWidth, h = p->mapHeight;
  if (W <= 0 || H <= 0 || w <= 0 || h <= 0) return;
  int32_t px = 16 * w, py = 16 * h;
  if (p->consoleWrap) QvSceneConsoleWrap(w, h, &px, &py);
  // Reducing the offset to one period first keeps the cell arithmetic small for any offset.
  int32_t sx = QvSceneWrap(p->offsetX, px), sy = QvSceneWrap(p->offsetY, py);
  // Splits the offset into whole cells and a remainder: 37 gives cell 2 and 5 pixels, so the first
  // cell starts 5 pixels left of the picture.
  int32_t fine_x = sx % 16, cx = sx / 16, fine_y = sy % 16, cy = sy / 16;
  bool shifts = p->lineShifts && p->shiftCount > 0;
  // Line shifts can pull in cells from beyond either edge, so one more column is walked on each
  // side. That covers shifts of up to 16 pixels either way when the width is a multiple of 16.
  int32_t c_first = shifts ? -1 : 0, c_last = shifts ? W / 16 + 1 : W / 16;
  uint8_t bit = p->layerBit;
  uint8_t level = LevelOf(bit, p->priority);
  // Locals, not reads through p: byte stores may alias anything, so the
  // compiler would load every field again after each pixel.
  uint8_t* const picture = p->picture;
  uint8_t* const coverage = p->coverage;
  uint8_t* const level_plane = p->level;
  // Only the high passes of BG1 and BG2 mark the foreground plane; for the other passes the
  // pointer is dropped here.
  uint8_t* const foreground = p->priority == 1 && (bit == 1 || bit == 2) ? p->foreground : nullptr;
  const uint8_t* const skip = p->skipMask;
  const uint16_t* const map = p->map;
  const uint16_t* const cache = p->cellCache;
  const QvSceneRecord* const records = p->records;
  const uint8_t* const tiles = p->tiles;
  const uint8_t* const present = p->present;
  const uint8_t* const palette = p->palette;
  const int16_t* const line_shifts = p->lineShifts;
  // A negative count becomes 0, so the unsigned comparison below rejects every index instead of
  // accepting nearly all.
  const uint32_t record_count = uint32_t(p->recordCount > 0 ? p->recordCount : 0);
  const int32_t tile_count = p->tileCount, priority = p->priority;
  const int32_t shift_first = p->shiftFirst, shift_count = p->shiftCount;
  for (int32_t r = 0; r <= H / 16; r++) {
    int32_t y0 = 16 * r - fine_y;
    if (y0 >= H) break;
    for (int32_t c = c_first; c <= c_last; c++) {
      int32_t x0 = 16 * c;
      if (!shifts && x0 - fine_x >= W) continue;
      int32_t mc, mr;
      if (p->consoleWrap) {
        QvSceneConsoleCell(cx + c, cy + r, w, h, &mc, &mr);
      } else {
        mr = QvSceneWrap(cy + r, h);
        mc = QvSceneWrap(cx + c, w);
      }
      uint32_t value = map[size_t(mr) * size_t(w) + size_t(mc)];
      // Quadrants run top left, top right, bottom left, bottom right: q / 2 is the lower half, q &
      // 1 the right half.
      for (int q = 0; q < 4; q++) {
        uint32_t index = value;
        if (cache) {
          // The cache has one entry per quadrant, so its grid is twice the map's in both
          // directions. For w = 16, mr = 2, mc = 3 and q = 3 the entry is 5 x 32 + 7 = 167. An
          // entry of 0xFFFF keeps the map's own record; another value swaps the record for this
          // quadrant alone.
          uint16_t e = cache[size_t(2 * mr + q / 2) * size_t(2 * w) + size_t(2 * mc + (q & 1))];
          if (e != 0xFFFF) index = e;
        }
        if (index >= record_count) continue;
        const QvSceneQuad quad = records[index].quad[q];
        // The range test must come before the present lookup, which it keeps inside its table.
        if (quad.tile >= tile_count || !present[quad.tile] || quad.priority != priority) continue;
        const uint8_t* tile = tiles + size_t(quad.tile) * 64;
        const uint8_t* colours = palette + 3 * size_t(quad.palette);
        int32_t room = kQvSceneColours - quad.palette;  // pixels at or above it lie outside the palette
        for (int i = 0; i < 8; i++) {
          int32_t y = y0 + 8 * (q / 2) + i;
          if (y >= H) break;
          if (y < 0) continue;
          int32_t shift = 0;
          // In 64 bits: the first shifted line may lie anywhere an int reaches.
          const int64_t k = int64_t(y) - shift_first;
          // Lines outside the shift table are drawn unshifted.
          if (shifts && k >= 0 && k < shift_count) shift = line_shifts[k];
          // The tile row's pixels that land inside the picture: j0 .. j1 - 1.
          int32_t xbase = x0 + 8 * (q & 1) - fine_x - shift;
          // Clips the eight pixels to the picture: xbase = -3 gives 3..7, and xbase = 252 in a
          // width of 256 gives 0..3. A tile row that lies wholly outside gives an empty range.
          int32_t j0 = xbase < 0 ? -xbase : 0, j1 = W - xbase < 8 ? W - xbase : 8;
          if (j0 >= j1) continue;
          // Flips are undone on the reading side, so the destination always advances left to right
          // and top to bottom.
          const uint8_t* row = tile + 8 * (quad.vflip ? 7 - i : i);
          int64_t at0 = int64_t(y) * W + xbase;  // j0 keeps at0 + j inside the row
          for (int32_t j = j0; j < j1; j++) {
            uint8_t pixel = row[quad.hflip ? 7 - j : j];
            // Pixel value 0 is transparent whatever the palette base, so the layers below show
            // through.
            if (!pixel || pixel >= room) continue;
            size_t at = size_t(at0 + j);
            if (skip && skip[at]) continue;
            uint8_t* dst = picture + 3 * at;
            const uint8_t* c = colours + 3 * pixel;
            dst[0] = c[0];
            dst[1] = c[1];
            dst[2] = c[2];
            // Coverage and level are overwritten together with the colour, so they describe the
            // topmost pass that drew the pixel.
            coverage[at] = bit;
            if (level_plane) level_plane[at] = level;
            if (foreground) foreground[at] = 1;
          }
        }
      }
    }
  }
}

// A layer's inputs to its passes.
struct LayerSetup {
  const uint16_t* map;
  int32_t w, h;
  const QvSceneRecord* records;
  int32_t recordCount;
  const uint8_t* tiles;
  const uint8_t* present;
  int32_t tileCount;
  int32_t offsetX, offsetY;
  int32_t consoleWrap;
  const uint16_t* cellCache;
  const QvSceneRingBlock* ring;  // active ring layer with a picture-sized mask, or null
  const uint8_t* ringMask;
};

// Gathers the sources of one layer. BG1 and BG2 share records and tiles, while BG3 has its own.
// Without L3 the result for BG3 stays all zero, and its null map is what makes callers skip the
// layer. BG1 keeps offset 0 and no console wrap; the ring fields are left for Compose to set.
static LayerSetup SetupOf(const QvScene* s, int layer) {
  LayerSetup L{};
  if (layer == 2 && !s->hasL3) return L;
  L.map = s->map[layer];
  L.w = s->layerSize[layer].width;
  L.h = s->layerSize[layer].height;
  L.cellCache = s->cellCache[layer];
  if (layer == 2) {
    L.records = s->bg3Records;
    // Without a record table the count must be 0 as well, so the two fields agree.
    L.recordCount = s->bg3Records ? kQvSceneBg3Records : 0;
    L.tiles = s->bg3Tiles;
    L.present = s->bg3Present;
    L.tileCount = s->bg3TileCount;
    L.offsetX = s->l3OffsetX;
    L.offsetY = s->l3OffsetY;
    L.consoleWrap = (s->consoleWrap >> 2) & 1;
  } else {
    L.records = s->records;
    L.recordCount = kQvSceneRecords;
    L.tiles = s->tiles;
    L.present = s->tilePresent;
    L.tileCount = kQvSceneTiles;
    if (layer == 1) {
      L.offsetX = s->l2OffsetX;
      L.offsetY = s->l2OffsetY;
      L.consoleWrap = (s->consoleWrap >> 1) & 1;
    }
  }
  return L;
}

// Joins a layer's sources with one pass definition. Level, foreground, skip mask and line shifts
// stay null, so a caller that needs them sets them afterwards.
static QvSceneLayerPass PassOf(const LayerSetup& L, const PassDef& d, uint8_t* picture, uint8_t* coverage,
                               int32_t W, int32_t H, const uint8_t* palette) {
  QvSceneLayerPass p{};
  p.picture = picture;
  p.coverage = coverage;
  p.width = W;
  p.height = H;
  p.map = L.map;
  p.mapWidth = L.w;
  p.mapHeight = L.h;
  p.records = L.records;
  p.recordCount = L.recordCount;
  p.tiles = L.tiles;
  p.present = L.present;
  p.tileCount = L.tileCount;
  p.palette = palette;
  p.priority = d.priority;
  p.layerBit = d.bit;
  p.offsetX = L.offsetX;
  p.offsetY = L.offsetY;
  p.consoleWrap = L.consoleWrap;
  p.cellCache = L.cellCache;
  return p;
}

// One screen: the passes of the layers in the set, back to front.
static void ScreenCompose(const QvScene* s, const LayerSetup setups[3], int32_t set, uint8_t* picture,
                          uint8_t* coverage, int32_t W, int32_t H, uint8_t* level, uint8_t* foreground) {
  size_t n = size_t(W) * size_t(H);
  for (const PassDef& d : kPasses) {
    if (!(set & d.bit)) continue;
    const LayerSetup& L = setups[d.layer];
    if (!L.map) continue;
    QvSceneLayerPass p = PassOf(L, d, picture, coverage, W, H, s->palette);
    // The columns are rearranged after drawing, so the pass needs a picture of its own: reading
    // from the shared one would carry lower layers along and meet columns already replaced. Up to
    // a width of 256 the ordinary path is taken.
    if ((s->extLayers & d.bit) && W > 256) {
      // Whole-map columns: the pass alone, then each column taken from the
      // one that the extension mapping names.
      uint8_t* pic = static_cast<uint8_t*>(calloc(n, 3));
      uint8_t* cov = static_cast<uint8_t*>(calloc(n, 1));
      uint8_t* fg = foreground ? static_cast<uint8_t*>(calloc(n, 1)) : nullptr;
      // A failed allocation leaves out this pass alone; the composition goes on. A null fg is fine
      // when no foreground was asked for.
      if (pic && cov && (fg || !foreground)) {
        p.picture = pic;
        p.coverage = cov;
        p.foreground = fg;
        QvSceneLayerDraw(&p);
        uint8_t lv = LevelOf(d.bit, d.priority);
        for (int32_t i = 0; i < W; i++) {
          int32_t j = QvSceneWideColumn(i, s->extCameraX, s->extCentre, W);
          for (int32_t y = 0; y < H; y++) {
            size_t from = size_t(y) * size_t(W) + size_t(j), to = size_t(y) * size_t(W) + size_t(i);
            // Pixels the layer did not draw are not copied, so its transparent parts still show
            // what lies below.
            if (!cov[from]) continue;
            memcpy(picture + 3 * to, pic + 3 * from, 3);
            coverage[to] = cov[from];
            if (level) level[to] = lv;
            if (fg && fg[from]) foreground[to] = 1;
          }
        }
      }
      free(pic);
      free(cov);
      free(fg);
      // Ring blocks and line shifts belong to the ordinary path and do not apply to an extension
      // pass.
      continue;
    }
    p.level = level;
    p.foreground = foreground;
    if (d.bit == 4 && s->bg3ShiftCount > 0) {
      p.lineShifts = s->bg3Shifts;
      p.shiftCount = s->bg3ShiftCount;
      p.shiftFirst = s->bg3ShiftFirst;
    }
    // The mask keeps the normal pass off the ring's pixels, and the ring is then drawn at the same
    // priority and bit. Doing both within the pass keeps the ring at its layer's depth, under
    // later passes.
    p.skipMask = L.ring ? L.ringMask : nullptr;
    QvSceneLayerDraw(&p);
    if (L.ring)
      QvSceneRingDraw(picture, coverage, W, H, L.ring, s->ringOriginX, s->ringOriginY, L.tiles, L.present,
                      L.tileCount, s->palette, d.priority, d.bit, level, foreground);
  }
}

// What a composition leaves besides the picture.
struct ComposeOut {
  // The record owns these buffers until Deliver or QvSceneBakeMain takes them over; a plane that
  // was not requested stays null.
  uint8_t* picture;
  int32_t width, height;
  uint8_t* foreground;
  uint8_t* mainCoverage;
  uint8_t* merged;
  uint8_t* premath;
  uint8_t* mainLevel;
  uint8_t* subLevel;
  uint8_t* subPicture;
  uint8_t* subCoverage;
  // The sub screen's layer set after restriction and hiding; 0 means that subPicture and
  // subCoverage were never allocated.
  int32_t sub;
  int32_t mathsLayers, subtract, half;
};

// Works on a partly filled record, since free accepts null, and the reset means that a second call
// frees nothing twice.
static void ComposeOutFree(ComposeOut* o) {
  free(o->picture);
  free(o->foreground);
  free(o->mainCoverage);
  free(o->merged);
  free(o->premath);
  free(o->mainLevel);
  free(o->subLevel);
  free(o->subPicture);
  free(o->subCoverage);
  *o = ComposeOut{};
}

// Composes into o; planes (coverage, level, merged, pre-maths) only when
// want_planes, the main coverage kept also with want_coverage; the sub
// screen's picture only where a layer is on it. 1 on success.
static int Compose(const QvScene* s, int32_t restriction, int32_t layers, bool want_fg, bool want_coverage,
                   bool want_planes, ComposeOut* o) {
  *o = ComposeOut{};
  if (!s) return 0;
  int32_t main_set, sub_set, unused;
  QvSceneLayerSets(s, &main_set, &sub_set, &unused);
  int32_t effect = QvSceneEffect(s);
  // The effect byte holds the layers that take part in the maths in bits 0-2, backdrop in bit 5,
  // half in bit 6 and subtract in bit 7. For example 0x62 means BG2 and the backdrop take part,
  // halved, with no subtraction.
  int32_t maths = effect & 7, backdrop = (effect >> 5) & 1, half = (effect >> 6) & 1, subtract = (effect >> 7) & 1;
  if (restriction == kQvSceneOnlyLayers) {
    main_set = layers & 7;
    sub_set = maths = backdrop = 0;
  } else if (restriction == kQvSceneExceptLayers) {
    // Excluded layers leave both screens, but the maths settings stay, so the remaining layers
    // still blend.
    sub_set &= ~layers;
    main_set &= ~layers;
  }
  // Hiding comes after the restriction, so a hidden layer is not drawn even when it is asked for
  // alone.
  main_set &= ~s->hiddenLayers & 7;
  sub_set &= ~s->hiddenLayers & 7;
  if (QvEnvOn(&g_scenedbg))
    QvNote("scenedbg: screen=%02X effect=%02X -> main_t=%X sub_t=%X blend_en=%X half=%d sub_op=%d | has_l3=%d "
           "L1=%dx%d L2=%dx%d L3=%dx%d | md=%02X %02X %02X off2=(%d,%d) off3=(%d,%d)\n",
           s->designation, s->maths, main_set, sub_set, maths, half, subtract, s->hasL3, s->layerSize[0].width,
           s->layerSize[0].height, s->layerSize[1].width, s->layerSize[1].height, s->layerSize[2].width,
           s->layerSize[2].height, s->trailer[0], s->trailer[1], s->trailer[2], s->l2OffsetX, s->l2OffsetY,
           s->l3OffsetX, s->l3OffsetY);
  // Comes last and therefore overrides both the restriction and the hidden layers.
  if (QvEnvOn(&g_sceneiso)) {
    main_set = int32_t(strtol(QvEnvValue(&g_sceneiso), nullptr, 16)) & 7;
    sub_set = 0;
  }

  int32_t cw, ch;
  QvScenePictureCells(s, &cw, &ch);
  int32_t W = 16 * cw, H = 16 * ch;
  if (W <= 0 || H <= 0) return 0;
  size_t n = size_t(W) * size_t(H);
  o->width = W;
  o->height = H;
  // Cleared memory matters here: coverage 0 stands for the backdrop, and the passes write only the
  // pixels they draw.
  o->picture = static_cast<uint8_t*>(calloc(n, 3));
  o->mainCoverage = static_cast<uint8_t*>(calloc(n, 1));
  bool ok = o->picture && o->mainCoverage;
  if (sub_set) {
    o->subPicture = static_cast<uint8_t*>(calloc(n, 3));
    o->subCoverage = static_cast<uint8_t*>(calloc(n, 1));
    ok = ok && o->subPicture && o->subCoverage;
  }
  if (want_fg) ok = ok && (o->foreground = static_cast<uint8_t*>(calloc(n, 1)));
  if (want_planes) {
    o->mainLevel = static_cast<uint8_t*>(calloc(n, 1));
    o->subLevel = static_cast<uint8_t*>(calloc(n, 1));
    // Needs no clearing, because the final loop writes every entry.
    o->merged = static_cast<uint8_t*>(malloc(n));
    ok = ok && o->mainLevel && o->subLevel && o->merged;
  }
  // Failures are collected in ok, so one exit releases whatever was allocated.
  if (!ok) {
    ComposeOutFree(o);
    return 0;
  }

  LayerSetup setups[3];
  for (int i = 0; i < 3; i++) {
    setups[i] = SetupOf(s, i);
    // The mask is indexed by picture pixel, so it is usable only at exactly this picture size.
    // Otherwise the layer is drawn without its ring.
    if (s->ring[i].active > 0 && s->ringMask[i] && s->ringMaskWidth == W && s->ringMaskHeight == H) {
      setups[i].ring = &s->ring[i];
      setups[i].ringMask = s->ringMask[i];
    }
  }
  ScreenCompose(s, setups, main_set, o->picture, o->mainCoverage, W, H, o->mainLevel, o->foreground);
  // Both screens write to the same foreground plane, which therefore marks a pixel if either one
  // drew it in the foreground.
  if (sub_set) ScreenCompose(s, setups, sub_set, o->subPicture, o->subCoverage, W, H, o->subLevel, o->foreground);
  // The copy must be taken before the loop below changes the picture. Pixels that no main layer
  // drew are still black in it, not the backdrop colour.
  if (want_planes) {
    o->premath = static_cast<uint8_t*>(malloc(3 * n));
    if (!o->premath) {
      ComposeOutFree(o);
      return 0;
    }
    memcpy(o->premath, o->picture, 3 * n);
  }

  // Palette entry 0 is the backdrop colour.
  const uint8_t* c0 = s->palette;
  for (size_t i = 0; i < n; i++) {
    uint8_t* m = o->picture + 3 * i;
    uint8_t mc = o->mainCoverage[i];
    bool backdrop_blend = false;
    // Blending needs a drawn sub pixel. A main pixel then blends if its layer bit is in maths: BG2
    // (2) with maths = 3 does, BG3 (4) does not. Where the main screen is empty, the backdrop
    // colour blends if its bit is set.
    if (sub_set && o->subCoverage[i]) {
      const uint8_t* sp = o->subPicture + 3 * i;
      if (mc & maths) {
        for (int k = 0; k < 3; k++) m[k] = QvColourMaths(m[k], sp[k], subtract, half);
      } else if (!mc && backdrop) {
        for (int k = 0; k < 3; k++) m[k] = QvColourMaths(c0[k], sp[k], subtract, half);
        backdrop_blend = true;
      }
    }
    // Skips blended backdrop pixels, whose result would otherwise be overwritten by the plain
    // colour.
    if (!mc && !backdrop_blend) memcpy(m, c0, 3);
    // The main layer's bit wins. The sub layer's bit is kept only where it blended with the
    // backdrop: an empty main pixel over sub BG2 gives 2.
    if (o->merged) o->merged[i] = mc ? mc : backdrop_blend ? o->subCoverage[i] : 0;
  }

  o->sub = sub_set;
  o->mathsLayers = maths;
  o->subtract = subtract;
  o->half = half;
  // The maths loop needs main coverage in any case, so it is dropped only now, if nobody asked for
  // it.
  if (!want_planes && !want_coverage) {
    free(o->mainCoverage);
    o->mainCoverage = nullptr;
  }
  return 1;
}

// Hands the picture and the asked-for planes over and frees the rest.
static uint8_t* Deliver(ComposeOut* o, int32_t* width, int32_t* height, uint8_t** foreground,
                        uint8_t** main_coverage) {
  // Pointers that are handed over are set to null in the record, so the final ComposeOutFree
  // releases only what remains.
  uint8_t* picture = o->picture;
  if (width) *width = picture ? o->width : 0;
  if (height) *height = picture ? o->height : 0;
  if (foreground) {
    *foreground = o->foreground;
    o->foreground = nullptr;
  }
  if (main_coverage) {
    *main_coverage = o->mainCoverage;
    o->mainCoverage = nullptr;
  }
  o->picture = nullptr;
  ComposeOutFree(o);
  return picture;
}

uint8_t* QvSceneCompose(const QvScene* s, int32_t restriction, int32_t layers, int32_t* width, int32_t* height,
                        uint8_t** foreground, uint8_t** main_coverage) {
  ComposeOut o;
  // Cleared before any work, so a failure never leaves the caller with a stale pointer to free.
  if (foreground) *foreground = nullptr;
  if (main_coverage) *main_coverage = nullptr;
  // The level planes, the merged plane and the pre-maths picture are only
  // kept by a bake: a composition hands back none of them.
  if (!Compose(s, restriction, layers, foreground != nullptr, main_coverage != nullptr, false, &o)) {
    if (width) *width = 0;
    if (height) *height = 0;
    return nullptr;
  }
  return Deliver(&o, width, height, foreground, main_coverage);
}

// Moves ownership into the scene. Clearing the source keeps the later cleanup of ComposeOut from
// freeing a buffer that the scene now holds.
template <typename T>
static void Replace(T*& kept, T*& fresh) {
  free(kept);
  kept = fresh;
  fresh = nullptr;
}

// The scene is touched only after Compose has succeeded, so old and new planes are never mixed.
// The foreground is always composed; Deliver frees it when the caller passed no pointer for it.
uint8_t* QvSceneBakeMain(QvScene* s, int32_t* width, int32_t* height, uint8_t** foreground) {
  ComposeOut o;
  if (foreground) *foreground = nullptr;
  if (!Compose(s, kQvSceneAllLayers, 0, true, true, true, &o)) {
    if (width) *width = 0;
    if (height) *height = 0;
    return nullptr;
  }
  Replace(s->mainCoverage, o.mainCoverage);
  s->mainCoverageWidth = o.width;
  s->mainCoverageHeight = o.height;
  Replace(s->mergedPlane, o.merged);
  Replace(s->premath, o.premath);
  Replace(s->mainLevel, o.mainLevel);
  Replace(s->subLevel, o.subLevel);
  // Without a sub screen, the pictures kept from an earlier bake are dropped so they cannot be
  // paired with the new maths settings.
  if (o.sub) {
    Replace(s->keptSub, o.subPicture);
    Replace(s->keptSubCoverage, o.subCoverage);
  } else {
    free(s->keptSub);
    free(s->keptSubCoverage);
    s->keptSub = s->keptSubCoverage = nullptr;
  }
  s->keptMathsLayers = o.mathsLayers;
  s->keptSubtract = o.subtract;
  s->keptHalf = o.half;
  s->canvasesStale = 1;
  s->bakedOffsets[0] = s->l2OffsetX;
  s->bakedOffsets[1] = s->l2OffsetY;
  s->bakedOffsets[2] = s->l3OffsetX;
  s->bakedOffsets[3] = s->l3OffsetY;
  // Main coverage already belongs to the scene, so none is requested here.
  return Deliver(&o, width, height, foreground, nullptr);
}

uint8_t* QvSceneComposeOnly(const QvScene* s, int32_t layers, int32_t* width, int32_t* height, uint8_t** foreground,
                            uint8_t** main_coverage) {
  // An empty set would otherwise compose into a picture of plain backdrop; bits above 2 do not
  // count.
  if (!(layers & 7)) {
    if (width) *width = 0;
    if (height) *height = 0;
    if (foreground) *foreground = nullptr;
    if (main_coverage) *main_coverage = nullptr;
    return nullptr;
  }
  return QvSceneCompose(s, kQvSceneOnlyLayers, layers, width, height, foreground, main_coverage);
}

uint8_t* QvSceneComposeExcept(const QvScene* s, int32_t layers, int32_t* width, int32_t* height) {
  return QvSceneCompose(s, kQvSceneExceptLayers, layers, width, height, nullptr, nullptr);
}

uint8_t* QvSceneComposeExceptPlane(const QvScene* s, int32_t layers, int32_t* width, int32_t* height,
                                   uint8_t** main_coverage) {
  return QvSceneCompose(s, kQvSceneExceptLayers, layers, width, height, nullptr, main_coverage);
}

// The plane pointers come in the opposite order to QvSceneCompose: coverage first, then
// foreground.
uint8_t* QvSceneComposeExceptPlanes(const QvScene* s, int32_t layers, int32_t* width, int32_t* height,
                                    uint8_t** main_coverage, uint8_t** foreground) {
  return QvSceneCompose(s, kQvSceneExceptLayers, layers, width, height, foreground, main_coverage);
}

// Returns the six passes as separate canvases with the settings needed to combine them. The
// canvases are baked only when stale or missing; the layer sets, flags and backdrop colour are
// read again on each call.
int QvSceneLayerSetGet(QvScene* s, QvSceneLayerSet* out) {
  if (!s || !out) return 0;
  int32_t main_set, sub_set, maths;
  QvSceneLayerSets(s, &main_set, &sub_set, &maths);
  int32_t effect = QvSceneEffect(s);
  // An active override decides about sprites on the main screen; otherwise bit 3 of the
  // designation byte does, so 0x1B gives 1 and 0x13 gives 0.
  int32_t sprites_main = s->overrideOn ? s->overrideMainSprites : (QvSceneDesignationByte(s) >> 3) & 1;
  // Hiding affects only the reported sets. The canvases are baked for hidden layers too, so
  // toggling one needs no new bake.
  main_set &= ~s->hiddenLayers & 7;
  sub_set &= ~s->hiddenLayers & 7;

  bool never = false;
  for (int i = 0; i < 6; i++) never = never || !s->canvas[i];
  if (s->canvasesStale || never) {
    // Set before the work starts, so a return halfway through leaves the canvases marked for
    // another bake.
    s->canvasesStale = 1;
    uint8_t palette[sizeof s->palette];
    memcpy(palette, s->palette, sizeof palette);
    for (int i = 0; i < 6; i++) {
      const PassDef& d = kPasses[i];
      LayerSetup L = SetupOf(s, d.layer);
      int32_t w = s->layerSize[d.layer].width, h = s->layerSize[d.layer].height;
      // A canvas covers one full repeat of its layer: a 20 x 16 map gives 320 x 256 pixels, or 512
      // x 256 under the console wrap. A layer without a size gets a blank 16 x 16 canvas, so the
      // pointers are still filled.
      int32_t cw = 16, ch = 16;
      if (w > 0 && h > 0) {
        if (L.consoleWrap) {
          QvSceneConsoleWrap(w, h, &cw, &ch);
        } else {
          cw = 16 * w;
          ch = 16 * h;
        }
      }
      size_t n = size_t(cw) * size_t(ch);
      if (!s->canvas[i] || !s->canvasCoverage[i] || s->canvasWidth[i] != cw || s->canvasHeight[i] != ch) {
        free(s->canvas[i]);
        free(s->canvasCoverage[i]);
        s->canvas[i] = static_cast<uint8_t*>(malloc(3 * n));
        s->canvasCoverage[i] = static_cast<uint8_t*>(malloc(n));
        // Zeroed until both allocations succeed, so the sizes never describe a missing buffer.
        s->canvasWidth[i] = s->canvasHeight[i] = 0;
        if (!s->canvas[i] || !s->canvasCoverage[i]) return 0;
        s->canvasWidth[i] = cw;
        s->canvasHeight[i] = ch;
      }
      // Clearing comes before the map test, so a layer that has gone leaves a blank canvas and not
      // its old picture.
      memset(s->canvas[i], 0, 3 * n);
      memset(s->canvasCoverage[i], 0, n);
      if (!L.map) continue;  // BG3 without L3, or a layer without a map
      QvSceneLayerPass p = PassOf(L, d, s->canvas[i], s->canvasCoverage[i], cw, ch, palette);
      // The layer is baked unscrolled; its offset is not part of the canvas.
      p.offsetX = p.offsetY = 0;
      QvSceneLayerDraw(&p);
    }
    s->canvasesStale = 0;
  }

  *out = QvSceneLayerSet{};
  for (int i = 0; i < 6; i++) {
    // The set only borrows these buffers: the scene still owns them, and a later bake may rewrite
    // or free them.
    out->canvas[i] = s->canvas[i];
    out->coverage[i] = s->canvasCoverage[i];
    out->width[i] = s->canvasWidth[i];
    out->height[i] = s->canvasHeight[i];
  }
  out->mainLayers = main_set;
  out->subLayers = sub_set;
  out->mathsLayers = maths;
  out->subtract = (effect >> 7) & 1;
  out->half = (effect >> 6) & 1;
  out->backdrop = (effect >> 5) & 1;
  out->spritesMain = sprites_main;
  memcpy(out->backdropRgb, s->palette, 3);
  return 1;
}

uint8_t* QvScenePictureBuild(const QvAssetContainer* c, int32_t location, int32_t time, int32_t* width,
                             int32_t* height, uint8_t** foreground) {
  if (width) *width = 0;
  if (height) *height = 0;
  if (foreground) *foreground = nullptr;
  // Zeroed memory gives QvSceneBuild the scene without buffers that it requires.
  QvScene* tmp = static_cast<QvScene*>(calloc(1, sizeof(QvScene)));
  if (!tmp) return nullptr;
  QvSceneBuild(c, location, time, tmp, 1);
  uint8_t* picture = nullptr;
  // Here width and height keep the 0 set above, although the returned buffer holds one pixel.
  if (tmp->layerSize[0].width <= 0 || !tmp->map[0])
    picture = static_cast<uint8_t*>(calloc(1, 3));
  else
    picture = QvSceneCompose(tmp, kQvSceneAllLayers, 0, width, height, foreground, nullptr);
  QvSceneFree(tmp);
  return picture;
}
