// What the chrome's renderers share: the window tiles, a tile's pixels with
// the skins over them, and the window shade of one pixel.
#pragma once

#include <cstdint>

#include "menu/menu_chrome.h"
#include "menu/menu_chrome_state.h"

inline constexpr int32_t kQvMenuTileSlotSkins = 1;   // the load and save screens' slot skins
inline constexpr int32_t kQvMenuTileWindowSkin = 2;  // the window skin

inline bool QvMenuWindowTile(int32_t tile) {
  return (tile >= kQvMenuWindowTile0 && tile < kQvMenuWindowTile0 + kQvMenuSkinTiles) ||
         (tile >= kQvMenuSlotTile0 && tile < kQvMenuSlotTile0 + kQvMenuSkinTiles);
}

// A chrome tile's 64 palette indices, the skins allowed by `skins` taking
// their tiles' place; null for a tile outside the chrome tiles.
const uint8_t* QvMenuChromeTilePixels(int32_t tile, int32_t paletteRow, const uint8_t* palette, int32_t skins);

// Each channel to 5 bits plus the line's level, halved (negatives first 0)
// on a dimmed pixel, clamped to 0-31 and widened back.
inline uint8_t QvMenuShadeChannel(uint8_t c, int32_t level, bool dim) {
  int32_t v = (c >> 3) + level;
  if (dim) v = (v < 0 ? 0 : v) / 2;
  v = v < 0 ? 0 : v > 31 ? 31 : v;
  return uint8_t((v << 3) | (v >> 2));
}

inline void QvMenuTileShade(uint8_t* rgb, int32_t level, bool dim) {
  for (int32_t k = 0; k < 3; k++) rgb[k] = QvMenuShadeChannel(rgb[k], level, dim);
}

// The shade of every 5-bit channel at every level, plain and dimmed: a
// window tile's pixel is three look-ups.
struct QvMenuShadeTable {
  uint8_t out[2][256][32];  // [dim][level + 128][c >> 3]
};
const QvMenuShadeTable* QvMenuShadeTableGet();

// The 16 colours of each palette row, as QvMenuPaletteColour gives them,
// looked up once a paint; black at 16 for a pixel whose index lies past the
// row.
struct QvMenuRowCache {
  const uint8_t* palette;
  uint8_t ready[8] = {};
  uint8_t colours[8][17][3];
  explicit QvMenuRowCache(const uint8_t* p) : palette(p) {}
  const uint8_t (*Row(int32_t row))[3] {
    row &= 7;
    if (!ready[row]) {
      for (int32_t i = 0; i < 16; i++) QvMenuPaletteColour(palette, row, i, colours[row][i]);
      colours[row][16][0] = colours[row][16][1] = colours[row][16][2] = 0;
      ready[row] = 1;
    }
    return colours[row];
  }
};
