// TEMPORARY: the sprite blits and drawing state the combatant sprites use,
// so that they build and show real pixels before the object drawing's own
// blits land; that file replaces this one (delete this file then). Only
// blits 1-3 are here.
#include <cstdint>
#include <cstring>

#include "battle/battle_context.h"
#include "battle_draw/object_blits.h"
#include "battle_draw/sprite_line_limit.h"
#include "data/table_registry.h"
#include "render/render_plot.h"

namespace {

QvBattleDrawState g_state{0, -1};

// Colour index 0-15 of pixel (px, py) of a 4-bit planar tile.
inline int32_t TilePixel(const uint8_t* t, int32_t px, int32_t py) {
  // Bit 7 of a plane byte is the leftmost pixel, so px 0 shifts by 7.
  const int32_t bit = 7 - px;
  // Each plane gives one bit of the index, plane 0 the lowest; row 3, for example, reads bytes 6,
  // 7, 22 and 23.
  return ((t[2 * py] >> bit) & 1) | ((t[2 * py + 1] >> bit) & 1) << 1 | ((t[16 + 2 * py] >> bit) & 1) << 2 |
         ((t[17 + 2 * py] >> bit) & 1) << 3;
}

// Callers drop index 0 first, since this plots whatever index it is given.
inline void PlotIndex(uint8_t* frame, int32_t x, int32_t y, const uint16_t pal[16], int32_t ci) {
  uint8_t rgb[3];
  QvBattleRgbOf(pal[ci], rgb);
  QvRenderPlot(frame, x, y, rgb[0], rgb[1], rgb[2]);
}

// The four tiles of a 16 x 16 sprite: quadrant q (0 top left, 1 top right,
// 2 bottom left, 3 bottom right) takes tile + {0, 1, 16, 17}[q].
void Draw16(uint8_t* frame, const uint8_t* sheet, int32_t sheetTiles, int32_t tile, int32_t x, int32_t y,
            const uint16_t pal[16], int32_t hflip, int32_t vflip) {
  static const int32_t kPlace[4] = {0, 1, 16, 17};
  for (int32_t q = 0; q < 4; q++) {
    const int32_t t = tile + kPlace[q];
    // A tile outside the sheet leaves only its own quarter blank; the other quarters still draw.
    if (t < 0 || t >= sheetTiles) continue;
    const uint8_t* src = sheet + 32 * t;
    int32_t qx = (q & 1) * 8, qy = (q >> 1) * 8;
    // Swaps the halves (0 becomes 8, 8 becomes 0). The pixels inside each tile are mirrored at the
    // plot below, and both steps are needed: with hflip, the top left tile's column 0 lands at x +
    // 15.
    if (hflip) qx = 8 - qx;
    if (vflip) qy = 8 - qy;
    for (int32_t py = 0; py < 8; py++)
      for (int32_t px = 0; px < 8; px++) {
        const int32_t ci = TilePixel(src, px, py);
        if (!ci) continue;
        PlotIndex(frame, x + qx + (hflip ? 7 - px : px), y + qy + (vflip ? 7 - py : py), pal, ci);
      }
  }
}

}  // namespace

QvBattleDrawState* QvBattleDrawStateGet() { return &g_state; }

int32_t QvBattleDrawCtxValid(const QvBattleContext* ctx) { return ctx && ctx->wram ? 1 : 0; }

void QvBattleRgbOf(uint16_t v, uint8_t rgb[3]) {
  // Repeating a channel's top three bits below its five spreads 0-31 over the full 0-255: 31 gives
  // 255 and 16 gives 132.
  rgb[0] = uint8_t((v & 31) << 3 | ((v >> 2) & 7));
  rgb[1] = uint8_t(((v >> 5) & 31) << 3 | ((v >> 7) & 7));
  rgb[2] = uint8_t(((v >> 10) & 31) << 3 | ((v >> 12) & 7));
}

void QvBattleObjPalette(const uint8_t* colours, int32_t row, uint16_t pal[16]) {
  // Byte 256 is colour 128 at two bytes a colour, and a row takes 32 bytes, so row 2 starts at
  // byte 320. The mask keeps the read inside the 512-byte copy.
  const uint8_t* p = colours + 256 + 32 * (row & 7);
  for (int32_t i = 0; i < 16; i++) pal[i] = uint16_t(p[2 * i] | p[2 * i + 1] << 8);
}

void QvBattleBlitSheet16(uint8_t* frame, const uint8_t* sheet, int32_t sheetTiles, int32_t tile, int32_t x, int32_t y,
                         const uint16_t pal[16], int32_t hflip, int32_t vflip) {
  if (!frame || !sheet || !pal) return;
  if (QvRenderSpriteLineNote(x, y, 16)) Draw16(frame, sheet, sheetTiles, tile, x, y, pal, hflip, vflip);
  // Ends the sprite even when the note returned 0 and nothing was drawn, so every note has its
  // end.
  QvRenderSpriteLineEnd();
}

void QvBattleBlitOam16(uint8_t* frame, const uint8_t* sheet, int32_t sheetTiles, int32_t tile, int32_t x, int32_t y,
                       const uint16_t pal[16], int32_t hflip, int32_t vflip) {
  // For example, x 300 with y 10 sets the ninth bit, and the column becomes 44 - 256 = -212.
  const int32_t ninth = (x >= 256 && y < 256) || (y >= 256 && (y & 0xFF) < 240);
  const int32_t sx = (x & 0xFF) - (ninth ? 256 : 0);
  const int32_t sy = (y & 0xFF) > 240 ? (y & 0xFF) - 256 : (y & 0xFF);
  QvBattleBlitSheet16(frame, sheet, sheetTiles, tile, sx, sy, pal, hflip, vflip);
}

void QvBattleBlitDissolve(uint8_t* frame, const uint8_t* sheet, int32_t sheetTiles, const QvBattleDissolveCell* cells,
                          int32_t count, const uint16_t pal[16], int32_t level, int32_t groupCount, int32_t groupSize) {
  if (!frame || !sheet || !cells || !pal) return;
  static const int32_t kPlace[4] = {0, 1, 16, 17};
  for (int32_t n = 0; n < count; n++) {
    const QvBattleDissolveCell& c = cells[n];
    if (QvRenderSpriteLineNote(c.x, c.y, 16)) {
      for (int32_t q = 0; q < 4; q++) {
        const int32_t t = c.tile + kPlace[q];
        if (t < 0 || t >= sheetTiles) continue;
        // With groupSize 16 and groupCount 2, tiles 0-31 use level + 1. The groupSize test comes
        // first so that a zero never divides.
        const int32_t tileLevel = level + (groupSize > 0 && t / groupSize < groupCount ? 1 : 0);
        const uint8_t* src = sheet + 32 * t;
        for (int32_t py = 0; py < 8; py++)
          for (int32_t px = 0; px < 8; px++) {
            const int32_t ci = TilePixel(src, px, py);
            // The threshold is looked up by place in the tile, so all four quarters share one
            // pattern; a threshold equal to the level still draws.
            if (!ci || qvBattleDissolveDither[8 * py + px] < tileLevel) continue;
            PlotIndex(frame, c.x + (q & 1) * 8 + px, c.y + (q >> 1) * 8 + py, pal, ci);
          }
      }
    }
    QvRenderSpriteLineEnd();
  }
}
