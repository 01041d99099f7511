/*
 * Paints 32 x 28 tile maps into the 256 x 224 RGB frame. Each map entry picks a tile and a palette
 * row; QvMenuChromeTilePixels and QvMenuPaletteColour swap in the skins held by the shared chrome
 * state, and window tiles then go through a precomputed shade table with the line's gradient
 * level. QvMenuTilemapRender honours the state's dim lines, line window and mask, while
 * QvMenuTilemapRegionDraw uses none of these but takes the installed gradient. Whatever a screen
 * wants from the state must therefore be set before it draws.
 */
#include "menu/menu_chrome.h"

#include <cstring>

#include "data/table_registry.h"
#include "menu/menu_chrome_state.h"
#include "menu/menu_draw.h"
#include "menu/menu_gradient.h"
#include "menu/menu_chrome_tiles.h"

static_assert(QV_MENU_CHROME_TMW == kQvMenuChromeCols && QV_MENU_CHROME_TMH == kQvMenuChromeRows);
static_assert(sizeof qvMenuChromeTile == size_t(QV_MENU_CHROME_NTILE) * 64);

// Black is written first, so a bad argument still leaves a defined colour. The palettes are told
// apart by address: a copy of qvMenuChromePal would get its plain colours and no skin. In the main
// palette, row 4, index 9 starts at byte 3 x 73 = 219, and a chosen colour set replaces it with
// halfColours[1].
void QvMenuPaletteColour(const uint8_t* palette, int32_t row, int32_t index, uint8_t out[3]) {
  if (!out) return;
  out[0] = out[1] = out[2] = 0;
  if (!palette || row < 0 || row > 7 || index < 0 || index > 15) return;
  const QvMenuChromeState* s = QvMenuChromeStateGet();
  const uint8_t* colour = palette + 3 * (16 * row + index);
  if (index >= 8) {
    const bool slots = palette == qvMenuChromeSavePal || palette == qvMenuChromeLoaderPal;
    const bool main = palette == qvMenuChromePal || palette == qvMenuChromeSavePal;
    // The slots take rows 1-3 and the skin and colour set rows 0 and 4, so the save palette, which
    // counts as both kinds, has no row with two claims.
    if (slots && row >= 1 && row <= 3) {
      const int32_t set = s->slotSet[row - 1];
      if (set >= 1 && set <= 7 && s->slotLoaded[set]) colour = s->slotSkins[set].colours[index - 8];
    } else if (main && row == 0 && s->skin >= 0) {
      colour = s->skinPixels.colours[index - 8];
    } else if (main && row == 4 && s->colourSet >= 0) {
      colour = s->halfColours[index - 8];
    }
  }
  out[0] = colour[0];
  out[1] = colour[1];
  out[2] = colour[2];
}

// The result points into the state's skins or the tile table and is not a copy, so it must not be
// kept across a change of skin. A slot whose set is none or not loaded gets the table's own tile.
const uint8_t* QvMenuChromeTilePixels(int32_t tile, int32_t paletteRow, const uint8_t* palette, int32_t skins) {
  if (tile < QV_MENU_CHROME_TILE0 || tile >= QV_MENU_CHROME_TILE0 + QV_MENU_CHROME_NTILE) return nullptr;
  const QvMenuChromeState* s = QvMenuChromeStateGet();
  if ((skins & kQvMenuTileSlotSkins) && (palette == qvMenuChromeSavePal || palette == qvMenuChromeLoaderPal) &&
      tile >= kQvMenuSlotTile0 && tile < kQvMenuSlotTile0 + kQvMenuSkinTiles && paletteRow >= 1 && paletteRow <= 3) {
    const int32_t set = s->slotSet[paletteRow - 1];
    if (set >= 1 && set <= 7 && s->slotLoaded[set]) return s->slotSkins[set].tiles[tile - kQvMenuSlotTile0];
  }
  if ((skins & kQvMenuTileWindowSkin) && s->skin >= 0 && tile >= kQvMenuWindowTile0 &&
      tile < kQvMenuWindowTile0 + kQvMenuSkinTiles)
    return s->skinPixels.tiles[tile - kQvMenuWindowTile0];
  return qvMenuChromeTile + 64 * (tile - QV_MENU_CHROME_TILE0);
}

// Built once, on the first call. Levels -128 to 127 cover all that an int8_t gradient can hold, so
// callers index with level + 128 without a bounds check.
const QvMenuShadeTable* QvMenuShadeTableGet() {
  static const QvMenuShadeTable* table = [] {
    static QvMenuShadeTable t;
    for (int32_t dim = 0; dim < 2; dim++)
      for (int32_t level = -128; level < 128; level++)
        for (int32_t v = 0; v < 32; v++)
          t.out[dim][level + 128][v] = QvMenuShadeChannel(uint8_t(v << 3), level, dim != 0);
    return &t;
  }();
  return table;
}

static bool ClassDraws(int32_t cls, int32_t tile) {
  const bool panel = tile >= 932 && tile <= 940;
  return cls == 0 ? !panel : cls == 1 ? panel : true;
}

// Goes tile row by tile row, then line by line, so that the shading of a palette row can be shared
// by the window tiles of a line. Pixels of index 0 are painted like the others, so a drawn tile
// covers its whole 8 x 8 square; tiles that the class leaves out keep the frame and mask as they
// were.
void QvMenuTilemapRender(uint8_t* frame, const uint16_t* map, int32_t cls, const uint8_t* palette,
                         const int8_t* gradient) {
  if (!frame || !map || !palette) return;
  if (!gradient) gradient = QvMenuGradient(0);
  const QvMenuChromeState* s = QvMenuChromeStateGet();
  const QvMenuShadeTable* shade = QvMenuShadeTableGet();
  QvMenuRowCache rows(palette);
  for (int32_t row = 0; row < kQvMenuChromeRows; row++) {
    // The row's tiles once: their pixels (null: not drawn), palette rows and kinds.
    const uint8_t* pixels[kQvMenuChromeCols];
    int32_t prows[kQvMenuChromeCols];
    bool windows[kQvMenuChromeCols];
    for (int32_t col = 0; col < kQvMenuChromeCols; col++) {
      const uint16_t entry = map[row * kQvMenuChromeCols + col];
      const int32_t tile = entry & 0x3FF;
      prows[col] = (entry >> 10) & 7;
      pixels[col] = ClassDraws(cls, tile) ? QvMenuChromeTilePixels(tile, prows[col], palette,
                                                                   kQvMenuTileSlotSkins | kQvMenuTileWindowSkin)
                                          : nullptr;
      windows[col] = pixels[col] && QvMenuWindowTile(tile);
    }
    for (int32_t j = 0; j < 8; j++) {
      const int32_t y = 8 * row + j;
      const int32_t level = gradient[y];
      // The line window's columns go without the gradient; the dim flag
      // halves columns 16-239. Lines with neither take each row's colours
      // shaded once.
      const int32_t left = s->lineTableOn ? s->lineLeft[y] : 1, right = s->lineTableOn ? s->lineRight[y] : 0;
      // left > right is an empty line window, as (1, 0) is with the table off. All window pixels
      // of the line then have the same level, and one shaded copy of each palette row serves them.
      const bool plainLine = left > right && !s->dim[y];
      uint8_t shadedReady[8] = {};
      uint8_t shaded[8][17][3];
      for (int32_t col = 0; col < kQvMenuChromeCols; col++) {
        if (!pixels[col]) continue;
        const uint8_t* line = pixels[col] + 8 * j;
        const int32_t x0 = 8 * col;
        uint8_t* p = frame + 3 * (y * 256 + x0);
        if (s->mask)
          for (int32_t i = 0; i < 8; i++) s->mask[y * 256 + x0 + i] = line[i] == 0 ? 1 : 0;
        const uint8_t(*colours)[3] = rows.Row(prows[col]);
        if (windows[col] && plainLine) {
          const int32_t r = prows[col];
          if (!shadedReady[r]) {
            const uint8_t* t = shade->out[0][level + 128];
            for (int32_t k = 0; k < 17; k++)
              for (int32_t ch = 0; ch < 3; ch++) shaded[r][k][ch] = t[colours[k][ch] >> 3];
            shadedReady[r] = 1;
          }
          colours = shaded[r];
        } else if (windows[col]) {
          for (int32_t i = 0; i < 8; i++, p += 3) {
            const int32_t x = x0 + i;
            const bool open = x >= left && x <= right;
            // Inside the line window the level is 0, but the dimming still applies. On a dimmed
            // line of level 8, a 5-bit channel of 20 gives 28, halved to 14 and widened to 115;
            // inside the window it gives 10 and 82.
            const uint8_t* t = shade->out[s->dim[y] && x >= 16 && x <= 239][(open ? 0 : level) + 128];
            const uint8_t* c = colours[line[i] > 15 ? 16 : line[i]];
            p[0] = t[c[0] >> 3], p[1] = t[c[1] >> 3], p[2] = t[c[2] >> 3];
          }
          continue;
        }
        uint8_t out[24];
        for (int32_t i = 0; i < 8; i++) {
          const uint8_t* c = colours[line[i] > 15 ? 16 : line[i]];
          out[3 * i] = c[0], out[3 * i + 1] = c[1], out[3 * i + 2] = c[2];
        }
        memcpy(p, out, sizeof out);
      }
    }
  }
}

void QvMenuTilemapDraw(uint8_t* frame, const uint16_t* map, int32_t cls, const uint8_t* palette) {
  QvMenuTilemapRender(frame, map, cls, palette, nullptr);
}

void QvMenuTilemapDrawGrad(uint8_t* frame, const uint16_t* map, int32_t cls, const uint8_t* palette,
                           const int8_t* gradient) {
  QvMenuTilemapRender(frame, map, cls, palette, gradient);
}

void QvMenuTilemapRegionDraw(uint8_t* frame, const uint16_t* map, int32_t firstRow, int32_t lastRow,
                             int32_t firstCol, int32_t lastCol, int32_t yOffset, int32_t dimOverride, int32_t top,
                             int32_t bottom) {
  if (!frame || !map) return;
  const QvMenuChromeState* s = QvMenuChromeStateGet();
  const QvMenuShadeTable* shade = QvMenuShadeTableGet();
  const int8_t* gradient = s->installedGradient ? s->installedGradient : QvMenuGradient(0);
  if (firstRow < 0) firstRow = 0;
  if (lastRow > kQvMenuChromeRows - 1) lastRow = kQvMenuChromeRows - 1;
  if (firstCol < 0) firstCol = 0;
  if (lastCol > kQvMenuChromeCols - 1) lastCol = kQvMenuChromeCols - 1;
  if (top < 0) top = 0;
  if (bottom > kQvMenuChromeLines) bottom = kQvMenuChromeLines;
  QvMenuRowCache rows(qvMenuChromePal);
  for (int32_t row = firstRow; row <= lastRow; row++)
    for (int32_t col = firstCol; col <= lastCol; col++) {
      const uint16_t entry = map[row * kQvMenuChromeCols + col];
      const int32_t tile = entry & 0x3FF;
      int32_t prow = (entry >> 10) & 7;
      const uint8_t* pixels = QvMenuChromeTilePixels(tile, prow, qvMenuChromePal, kQvMenuTileWindowSkin);
      if (!pixels) continue;
      const bool window = QvMenuWindowTile(tile);
      // An override of 1 turns palette row 2 into 6, and an override of 0 turns 6 into 2; the low
      // two bits survive.
      if (window && dimOverride >= 0 && row >= 2 && row <= 7 && col <= 13) prow = (dimOverride ? 4 : 0) | (prow & 3);
      const uint8_t(*colours)[3] = rows.Row(prow);
      for (int32_t j = 0; j < 8; j++) {
        const int32_t y = 8 * row + j + yOffset;
        if (y < top || y >= bottom) continue;
        const uint8_t* t = shade->out[0][(window ? gradient[y] : 0) + 128];
        uint8_t* p = frame + 3 * (y * 256 + 8 * col);
        for (int32_t i = 0; i < 8; i++, p += 3) {
          const uint8_t* c = colours[pixels[8 * j + i] > 15 ? 16 : pixels[8 * j + i]];
          if (window) p[0] = t[c[0] >> 3], p[1] = t[c[1] >> 3], p[2] = t[c[2] >> 3];
          else p[0] = c[0], p[1] = c[1], p[2] = c[2];
        }
      }
    }
}
