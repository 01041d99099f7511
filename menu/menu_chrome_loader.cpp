/*
 * Paints the load screen's background from a 64-row map that scrolls by bands of lines. For each
 * frame line, the band table gives the scroll that picks the map row, and the line's place on the
 * screen gives the window shade and tells whether to dim. Shade and dimming touch window tiles
 * only, and the cursor's row is the one kept bright among the four.
 */
#include <cstring>

#include "base/le.h"
#include "data/table_registry.h"
#include "menu/menu_chrome.h"
#include "menu/menu_chrome_tiles.h"

static_assert(sizeof qvMenuChromeLoaderTM == size_t(QV_MENU_LOADER_TMH) * kQvMenuChromeCols * 2);
static_assert(QV_MENU_LOADER_TMH == kQvMenuLoaderRows);
static_assert(sizeof qvMenuLoaderBand == size_t(QV_MENU_LOADER_NBAND) * 6);

int32_t QvMenuLoaderLineRow(int32_t line) {
  if (line < 9 || line > 136) return -1;
  static const int32_t kRows[4] = {3, 0, 1, 2};  // "New Game" sits above the three slots
  return kRows[(line - 9) / 32];
}

int32_t QvMenuLoaderRowTop(int32_t row) { return row == 3 ? 9 : 41 + 32 * row; }

int32_t QvMenuLoaderLineShade(int32_t line) {
  if (line < 9) return 0;
  if (line <= 136) {
    const int32_t top = 9 + 32 * ((line - 9) / 32);
    const int32_t step = 16 * (line - top) / 32;
    return 8 - (step < 15 ? step : 15);
  }
  const int32_t step = 16 * (line - 137) / 80;
  return 8 - (step < 15 ? step : 15);
}

// A band's scroll: {first line, last line, scroll}, 16-bit words.
static int32_t LineScroll(int32_t line) {
  for (int32_t band = 0; band < QV_MENU_LOADER_NBAND; band++) {
    const uint8_t* b = qvMenuLoaderBand + 6 * band;
    if (line >= int16_t(QvLe16(b)) && line <= int16_t(QvLe16(b + 2))) return int16_t(QvLe16(b + 4));
  }
  // A line that lies in no band takes the last band's scroll.
  return int16_t(QvLe16(qvMenuLoaderBand + 6 * (QV_MENU_LOADER_NBAND - 1) + 4));
}

void QvMenuLoaderTilemapRender(uint8_t* frame, const uint16_t* map, const uint8_t* palette, int32_t cursorRow) {
  if (!frame) return;
  // Clearing comes before the map check, so a null map or palette gives a black frame; squares
  // whose tile has no pixels stay black too.
  memset(frame, 0, size_t(256) * kQvMenuChromeLines * 3);
  if (!map || !palette) return;
  QvMenuRowCache rows(palette);
  for (int32_t line = 0; line < kQvMenuChromeLines; line++) {
    const int32_t y = line + LineScroll(line);
    const int32_t mapRow = (y >> 3) & (kQvMenuLoaderRows - 1), tileRowDown = y & 7;
    const int32_t row = QvMenuLoaderLineRow(line);
    const bool dim = row >= 0 && row != cursorRow;
    const int32_t shade = QvMenuLoaderLineShade(line);
    for (int32_t col = 0; col < kQvMenuChromeCols; col++) {
      const uint16_t entry = map[mapRow * kQvMenuChromeCols + col];
      const int32_t tile = entry & 0x3FF, prow = (entry >> 10) & 7;
      const uint8_t* pixels = QvMenuChromeTilePixels(tile, prow, palette, kQvMenuTileSlotSkins);
      if (!pixels) continue;
      const int32_t tileRow = (entry & 0x8000) ? 7 - tileRowDown : tileRowDown;
      const bool window = QvMenuWindowTile(tile);
      const uint8_t(*colours)[3] = rows.Row(prow);
      for (int32_t i = 0; i < 8; i++) {
        const int32_t x = 8 * col + i;
        const int32_t column = (entry & 0x4000) ? 7 - i : i;
        uint8_t* p = frame + 3 * (line * 256 + x);
        const uint8_t index = pixels[8 * tileRow + column];
        const uint8_t* c = colours[index > 15 ? 16 : index];
        p[0] = c[0], p[1] = c[1], p[2] = c[2];
        if (!window) continue;
        for (int32_t k = 0; k < 3; k++) {
          int32_t v = (p[k] >> 3) + shade;
          if (v < 0) v = 0;
          // Halving comes before the upper clamp: 25 + 8 = 33 dims to 16, where clamping first
          // would give 15.
          if (dim) v /= 2;
          if (v > 31) v = 31;
          p[k] = uint8_t((v << 3) | (v >> 2));
        }
      }
    }
  }
}

void QvMenuLoaderChromeDraw(uint8_t* frame, int32_t cursorRow) {
  uint16_t map[kQvMenuLoaderRows * kQvMenuChromeCols];
  memcpy(map, qvMenuChromeLoaderTM, sizeof map);
  QvMenuLoaderTilemapRender(frame, map, qvMenuChromeLoaderPal, cursorRow);
}
