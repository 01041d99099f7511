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
inline void QvMenuTileShade(uint8_t* rgb, int32_t level, bool dim) {
  for (int32_t k = 0; k < 3; k++) {
    int32_t v = (rgb[k] >> 3) + level;
    if (dim) v = (v < 0 ? 0 : v) / 2;
    v = v < 0 ? 0 : v > 31 ? 31 : v;
    rgb[k] = uint8_t((v << 3) | (v >> 2));
  }
}
