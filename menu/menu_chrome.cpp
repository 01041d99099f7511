#include "menu/menu_chrome.h"

#include "data/table_registry.h"
#include "menu/menu_chrome_state.h"
#include "menu/menu_draw.h"
#include "menu/menu_gradient.h"
#include "menu/menu_chrome_tiles.h"

static_assert(QV_MENU_CHROME_TMW == kQvMenuChromeCols && QV_MENU_CHROME_TMH == kQvMenuChromeRows);
static_assert(sizeof qvMenuChromeTile == size_t(QV_MENU_CHROME_NTILE) * 64);

void QvMenuPaletteColour(const uint8_t* palette, int32_t row, int32_t index, uint8_t out[3]) {
  if (!out) return;
  out[0] = out[1] = out[2] = 0;
  if (!palette || row < 0 || row > 7 || index < 0 || index > 15) return;
  const QvMenuChromeState* s = QvMenuChromeStateGet();
  const uint8_t* colour = palette + 3 * (16 * row + index);
  if (index >= 8) {
    const bool slots = palette == qvMenuChromeSavePal || palette == qvMenuChromeLoaderPal;
    const bool main = palette == qvMenuChromePal || palette == qvMenuChromeSavePal;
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

static bool ClassDraws(int32_t cls, int32_t tile) {
  const bool panel = tile >= 932 && tile <= 940;
  return cls == 0 ? !panel : cls == 1 ? panel : true;
}

void QvMenuTilemapRender(uint8_t* frame, const uint16_t* map, int32_t cls, const uint8_t* palette,
                         const int8_t* gradient) {
  if (!frame || !map || !palette) return;
  if (!gradient) gradient = QvMenuGradient(0);
  const QvMenuChromeState* s = QvMenuChromeStateGet();
  for (int32_t row = 0; row < kQvMenuChromeRows; row++)
    for (int32_t col = 0; col < kQvMenuChromeCols; col++) {
      const uint16_t entry = map[row * kQvMenuChromeCols + col];
      const int32_t tile = entry & 0x3FF, prow = (entry >> 10) & 7;
      if (!ClassDraws(cls, tile)) continue;
      const uint8_t* pixels = QvMenuChromeTilePixels(tile, prow, palette, kQvMenuTileSlotSkins | kQvMenuTileWindowSkin);
      if (!pixels) continue;
      const bool window = QvMenuWindowTile(tile);
      for (int32_t j = 0; j < 8; j++) {
        const int32_t y = 8 * row + j;
        for (int32_t i = 0; i < 8; i++) {
          const int32_t x = 8 * col + i;
          const uint8_t index = pixels[8 * j + i];
          uint8_t* p = frame + 3 * (y * 256 + x);
          QvMenuPaletteColour(palette, prow, index, p);
          if (s->mask) s->mask[y * 256 + x] = index == 0 ? 1 : 0;
          if (!window) continue;
          const bool open = s->lineTableOn && x >= s->lineLeft[y] && x <= s->lineRight[y];
          QvMenuTileShade(p, open ? 0 : gradient[y], s->dim[y] && x >= 16 && x <= 239);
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
  const int8_t* gradient = s->installedGradient ? s->installedGradient : QvMenuGradient(0);
  if (firstRow < 0) firstRow = 0;
  if (lastRow > kQvMenuChromeRows - 1) lastRow = kQvMenuChromeRows - 1;
  if (firstCol < 0) firstCol = 0;
  if (lastCol > kQvMenuChromeCols - 1) lastCol = kQvMenuChromeCols - 1;
  if (top < 0) top = 0;
  if (bottom > kQvMenuChromeLines) bottom = kQvMenuChromeLines;
  for (int32_t row = firstRow; row <= lastRow; row++)
    for (int32_t col = firstCol; col <= lastCol; col++) {
      const uint16_t entry = map[row * kQvMenuChromeCols + col];
      const int32_t tile = entry & 0x3FF;
      int32_t prow = (entry >> 10) & 7;
      const uint8_t* pixels = QvMenuChromeTilePixels(tile, prow, qvMenuChromePal, kQvMenuTileWindowSkin);
      if (!pixels) continue;
      const bool window = QvMenuWindowTile(tile);
      if (window && dimOverride >= 0 && row >= 2 && row <= 7 && col <= 13) prow = (dimOverride ? 4 : 0) | (prow & 3);
      for (int32_t j = 0; j < 8; j++) {
        const int32_t y = 8 * row + j + yOffset;
        if (y < top || y >= bottom) continue;
        for (int32_t i = 0; i < 8; i++) {
          const int32_t x = 8 * col + i;
          uint8_t* p = frame + 3 * (y * 256 + x);
          QvMenuPaletteColour(qvMenuChromePal, prow, pixels[8 * j + i], p);
          if (window) QvMenuTileShade(p, gradient[y], false);
        }
      }
    }
}
