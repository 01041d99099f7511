#include "battle_draw/object_blits.h"

#include <cstring>

#include "battle/battle_context.h"
#include "battle_draw/sprite_line_limit.h"
#include "data/table_registry.h"
#include "render/render_plot.h"

namespace {

QvBattleDrawState g_state{0, -1};
QvBattleDrawnBox g_box{kQvFrameMaxWidth, kQvFrameLines, -1, -1};

// A tile row's plane byte spread to one bit a column, column c at bit 4c:
// bit 7 is the first column, or with the flip bit 0.
struct Spread {
  uint32_t plain[256], flipped[256];
};
constexpr Spread MakeSpread() {
  Spread s{};
  for (int32_t b = 0; b < 256; b++)
    for (int32_t c = 0; c < 8; c++) {
      if ((b >> (7 - c)) & 1) s.plain[b] |= 1u << (4 * c);
      if ((b >> c) & 1) s.flipped[b] |= 1u << (4 * c);
    }
  return s;
}
constexpr Spread kSpreadTables = MakeSpread();
constexpr const uint32_t* kSpread = kSpreadTables.plain;
constexpr const uint32_t* kSpreadFlipped = kSpreadTables.flipped;

// Widens the drawn box by the tile's rectangle clipped to the frame.
void Widen(int32_t x, int32_t y, int32_t colEnd, int32_t lineEnd) {
  const int32_t x0 = x < 0 ? 0 : x, y0 = y < 0 ? 0 : y;
  const int32_t x1 = x + 7 < colEnd - 1 ? x + 7 : colEnd - 1, y1 = y + 7 < lineEnd - 1 ? y + 7 : lineEnd - 1;
  if (x0 > x1 || y0 > y1) return;
  if (x0 < g_box.x0) g_box.x0 = x0;
  if (y0 < g_box.y0) g_box.y0 = y0;
  if (x1 > g_box.x1) g_box.x1 = x1;
  if (y1 > g_box.y1) g_box.y1 = y1;
}

// The 16 colours of a sprite as RGB, colour 0 never plotted.
struct Rgb16 {
  uint8_t c[16][3];
};

Rgb16 RgbOf(const uint16_t pal[16]) {
  Rgb16 out{};
  if (pal)
    for (int32_t i = 0; i < 16; i++) QvBattleRgbOf(pal[i], out.c[i]);
  return out;
}

// One 8 x 8 planar tile at (x, y) through the plot state (taken by value:
// the pixel stores then need not reload it); when dither is given, a pixel
// shows only where its threshold is at least level. Without a sliver mask,
// a motion record or sprite planes that blend, a pixel is only its colour,
// its priority and its mask code: those stores are made here directly, the
// same bytes the plot would write.
void Tile8(const QvPlotState p, uint8_t* frame, const uint8_t* tile, int32_t x, int32_t y, const Rgb16& rgb,
           int32_t hflip, int32_t vflip, const uint8_t* dither = nullptr, int32_t level = 0,
           int32_t maxCol = kQvFrameMaxWidth, int32_t maxLine = kQvFrameLines) {
  const QvSpritePlanes* sp = p.planes;
  const bool blends = p.priority >= 0 && p.priority <= 3 && sp && sp->on && sp->width == p.frameWidth;
  const bool plain = frame && !p.sliverMask && !p.motion && !blends;
  const int32_t width = p.frameWidth;
  uint8_t* const prio = p.priorityMap && width == 256 && p.priority >= 0 && p.priority <= 3 ? p.priorityMap : nullptr;
  const uint8_t prioValue = uint8_t(p.priority);
  uint8_t* const math = p.mathMask;
  const uint8_t mathValue = uint8_t(p.palette < 0 ? 255 : p.palette);
  const int32_t colEnd = maxCol < width ? maxCol : width;
  Widen(x, y, colEnd, maxLine < kQvFrameLines ? maxLine : kQvFrameLines);
  // The tile's columns inside the frame, and its colours where the frame's
  // stores cannot overwrite them.
  const int32_t cFirst = x < 0 ? -x : 0, cEnd = colEnd - x < 8 ? colEnd - x : 8;
  uint8_t colours[16][3];
  if (plain) memcpy(colours, rgb.c, sizeof colours);
  for (int32_t r = 0; r < 8; r++) {
    const int32_t line = y + r;
    if (line >= maxLine) break;
    if (line < 0) continue;
    const int32_t src = vflip ? 7 - r : r;
    const uint32_t p0 = tile[2 * src], p1 = tile[2 * src + 1], p2 = tile[16 + 2 * src], p3 = tile[17 + 2 * src];
    if (!(p0 | p1 | p2 | p3)) continue;
    if (plain && line < kQvFrameLines) {
      // The row's eight colour indexes, column c in bits 4c-4c+3.
      const uint32_t* spread = hflip ? kSpreadFlipped : kSpread;
      const uint32_t row = spread[p0] | spread[p1] << 1 | spread[p2] << 2 | spread[p3] << 3;
      const size_t rowAt = size_t(line) * size_t(width) + size_t(x);
      for (int32_t c = cFirst; c < cEnd; c++) {
        const uint32_t v = row >> (4 * c) & 15;
        if (!v) continue;
        if (dither && dither[src * 8 + (hflip ? 7 - c : c)] < level) continue;
        const size_t at = rowAt + size_t(c);
        uint8_t* px = frame + 3 * at;
        px[0] = colours[v][0];
        px[1] = colours[v][1];
        px[2] = colours[v][2];
        if (prio) prio[at] = prioValue;
        if (math) math[at] = mathValue;
      }
      continue;
    }
    for (int32_t c = 0; c < 8; c++) {
      // Bit 7 is the tile's first column.
      const int32_t sc = hflip ? 7 - c : c, bit = 7 - sc;
      const uint32_t v = (p0 >> bit & 1) | (p1 >> bit & 1) << 1 | (p2 >> bit & 1) << 2 | (p3 >> bit & 1) << 3;
      if (!v) continue;
      // The threshold belongs to the pixel's place in the tile itself.
      if (dither && dither[src * 8 + sc] < level) continue;
      const int32_t col = x + c;
      if (col >= maxCol) break;
      QvRenderPlotWith(p, frame, col, line, rgb.c[v][0], rgb.c[v][1], rgb.c[v][2]);
    }
  }
}

// The four tiles of a 16 x 16 sprite: quarter q of the source (q & 1 right,
// q >> 1 bottom) lands mirrored by the flips.
void Tiles16(const QvPlotState& p, uint8_t* frame, const uint8_t* const tiles[4], int32_t x, int32_t y,
             const Rgb16& rgb, int32_t hflip, int32_t vflip, int32_t maxCol = kQvFrameMaxWidth,
             int32_t maxLine = kQvFrameLines) {
  for (int32_t q = 0; q < 4; q++) {
    if (!tiles[q]) continue;
    const int32_t dx = ((q & 1) ^ (hflip ? 1 : 0)) * 8, dy = ((q >> 1) ^ (vflip ? 1 : 0)) * 8;
    Tile8(p, frame, tiles[q], x + dx, y + dy, rgb, hflip, vflip, nullptr, 0, maxCol, maxLine);
  }
}

// Sheet tile t, or null past the sheet.
const uint8_t* SheetTile(const uint8_t* sheet, int32_t sheetTiles, int32_t t) {
  if (!sheet || t < 0 || t >= sheetTiles) return nullptr;
  return sheet + 32 * size_t(t);
}

}  // namespace

QvBattleDrawState* QvBattleDrawStateGet() { return &g_state; }

QvBattleDrawnBox* QvBattleDrawnBoxGet() { return &g_box; }

void QvBattleDrawnBoxEmpty() { g_box = {kQvFrameMaxWidth, kQvFrameLines, -1, -1}; }

int32_t QvBattleDrawCtxValid(const QvBattleContext* ctx) { return ctx && ctx->wram ? 1 : 0; }

void QvBattleRgbOf(uint16_t v, uint8_t rgb[3]) {
  rgb[0] = uint8_t((v & 31) << 3 | ((v >> 2) & 7));
  rgb[1] = uint8_t(((v >> 5) & 31) << 3 | ((v >> 7) & 7));
  rgb[2] = uint8_t(((v >> 10) & 31) << 3 | ((v >> 12) & 7));
}

void QvBattleObjPalette(const uint8_t* colours, int32_t row, uint16_t pal[16]) {
  for (int32_t i = 0; i < 16; i++) {
    const size_t at = 2 * size_t(128 + 16 * (row & 7) + i);
    pal[i] = colours ? uint16_t(colours[at] | colours[at + 1] << 8) : 0;
  }
}

int32_t QvBattleOamScreenPos(int32_t x, int32_t y, int32_t* sx, int32_t* sy) {
  const uint16_t x16 = uint16_t(x), y16 = uint16_t(y);
  const int32_t ninth = (x16 >= 256 && y16 < 256) || (y16 >= 256 && (y16 & 0xFF) < 240) ? 1 : 0;
  if (sx) *sx = int32_t(x16 & 0xFF) - (ninth ? 256 : 0);
  if (sy) {
    const int32_t low = y16 & 0xFF;
    *sy = low > 240 ? low - 256 : low;
  }
  return ninth;
}

void QvBattleBlitTiles16(uint8_t* frame, const uint8_t* const tiles[4], int32_t x, int32_t y, const uint16_t pal[16],
                         int32_t hflip, int32_t vflip) {
  if (QvRenderSpriteLineNote(x, y, 16)) {
    const QvPlotState p = *QvRenderPlotState();
    Tiles16(p, frame, tiles, x, y, RgbOf(pal), hflip, vflip);
  }
  QvRenderSpriteLineEnd();
}

// Blit 1: four sheet tiles as one 16 x 16 sprite.
void QvBattleBlitSheet16(uint8_t* frame, const uint8_t* sheet, int32_t sheetTiles, int32_t tile, int32_t x, int32_t y,
                         const uint16_t pal[16], int32_t hflip, int32_t vflip) {
  if (!sheet) return;
  const uint8_t* const tiles[4] = {SheetTile(sheet, sheetTiles, tile), SheetTile(sheet, sheetTiles, tile + 1),
                                   SheetTile(sheet, sheetTiles, tile + 16), SheetTile(sheet, sheetTiles, tile + 17)};
  QvBattleBlitTiles16(frame, tiles, x, y, pal, hflip, vflip);
}

void QvBattleBlitOam16(uint8_t* frame, const uint8_t* sheet, int32_t sheetTiles, int32_t tile, int32_t x, int32_t y,
                       const uint16_t pal[16], int32_t hflip, int32_t vflip) {
  int32_t sx = 0, sy = 0;
  QvBattleOamScreenPos(x, y, &sx, &sy);
  QvBattleBlitSheet16(frame, sheet, sheetTiles, tile, sx, sy, pal, hflip, vflip);
}

void QvBattleBlitDissolve(uint8_t* frame, const uint8_t* sheet, int32_t sheetTiles, const QvBattleDissolveCell* cells,
                          int32_t count, const uint16_t pal[16], int32_t level, int32_t groupCount, int32_t groupSize) {
  if (!sheet || !cells) return;
  const Rgb16 rgb = RgbOf(pal);
  for (int32_t i = 0; i < count; i++) {
    const QvBattleDissolveCell& cell = cells[i];
    if (QvRenderSpriteLineNote(cell.x, cell.y, 16)) {
      const QvPlotState p = *QvRenderPlotState();
      for (int32_t q = 0; q < 4; q++) {
        const int32_t t = cell.tile + (q & 1) + 16 * (q >> 1);
        const uint8_t* tile = SheetTile(sheet, sheetTiles, t);
        if (!tile) continue;
        // The first groups of tiles dissolve one step ahead of the rest.
        const int32_t raise = groupSize > 0 && t / groupSize < groupCount ? 1 : 0;
        Tile8(p, frame, tile, cell.x + 8 * (q & 1), cell.y + 8 * (q >> 1), rgb, 0, 0, qvBattleDissolveDither,
              level + raise);
      }
    }
    QvRenderSpriteLineEnd();
  }
}

void QvBattleBlitTile8(uint8_t* frame, const uint8_t* tile, int32_t x, int32_t y, const uint16_t pal[16], int32_t hflip,
                       int32_t vflip) {
  if (!tile) return;
  if (QvRenderSpriteLineNote(x, y, 8)) {
    const QvPlotState p = *QvRenderPlotState();
    Tile8(p, frame, tile, x, y, RgbOf(pal), hflip, vflip);
  }
  QvRenderSpriteLineEnd();
}

void QvBattleBlitObj(uint8_t* frame, const uint8_t* objTiles, const uint8_t* colours, int32_t x, int32_t y,
                     int32_t tileByte, int32_t attr, int32_t large) {
  if (!objTiles || !colours) return;
  QvPlotState* p = QvRenderPlotState();
  const int32_t savedPriority = p->priority, savedPalette = p->palette;
  const int32_t row = (attr >> 1) & 7;
  p->palette = row;
  if (p->priorityMap) p->priority = (attr >> 4) & 3;
  uint16_t pal[16];
  QvBattleObjPalette(colours, row, pal);
  const Rgb16 rgb = RgbOf(pal);
  const int32_t first = (tileByte & 0xFF) | (attr & 1) << 8;
  const int32_t n = large ? 2 : 1, size = 8 * n;
  const int32_t hflip = (attr >> 6) & 1, vflip = (attr >> 7) & 1;
  if (QvRenderSpriteLineNote(x, y, size)) {
    const QvPlotState state = *p;
    for (int32_t ty = 0; ty < n; ty++)
      for (int32_t tx = 0; tx < n; tx++) {
        // Only the object-tile copy's tiles 192-383 are there to draw.
        const int32_t t = first + tx + 16 * ty;
        if (t < 192 || t > 383) continue;
        const int32_t dx = (hflip ? n - 1 - tx : tx) * 8, dy = (vflip ? n - 1 - ty : ty) * 8;
        Tile8(state, frame, objTiles + 32 * size_t(t - 192), x + dx, y + dy, rgb, hflip, vflip, nullptr, 0, 256, 224);
      }
  }
  QvRenderSpriteLineEnd();
  p->priority = savedPriority;
  p->palette = savedPalette;
}
