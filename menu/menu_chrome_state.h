// What the menus' chrome keeps between draws: the window skin and colour set
// loaded now, the slot skins of the load and save screens, the window
// gradients built so far, and the per-line tables, mask and gradient a
// screen installs around its drawing. One record the program keeps; each
// screen sets what it needs and puts it back.
#pragma once

#include <cstdint>

struct QvWram;

inline constexpr int32_t kQvMenuChromeLines = 224;
inline constexpr int32_t kQvMenuSkinTiles = 20;
inline constexpr int32_t kQvMenuSkinColours = 8;
inline constexpr int32_t kQvMenuGradientStyles = 10;
inline constexpr int32_t kQvMenuSlotSets = 8;  // colour sets 1-7 have a slot skin

// 20 tiles of 8 x 8 palette indices (0, or 8 + the tile's 3-bit value) and 8 RGB colours.
struct QvMenuSkinPixels {
  uint8_t tiles[kQvMenuSkinTiles][64];
  uint8_t colours[kQvMenuSkinColours][3];
};

struct QvMenuChromeState {
  // The window skin: number 0-7, -1 none; its colours are the set of its own number.
  int32_t skin;
  QvMenuSkinPixels skinPixels;
  // The colour set whose half-bright colours palette row 4 takes: 0-7, -1 none.
  int32_t colourSet;
  uint8_t halfColours[kQvMenuSkinColours][3];
  // Slot skins by colour set (1-7; entry 0 unused), loaded once.
  uint8_t slotLoaded[kQvMenuSlotSets];
  QvMenuSkinPixels slotSkins[kQvMenuSlotSets];
  // The colour set chosen for each save slot (rows 1-3 of the save and load palettes); -1 none.
  int32_t slotSet[3];
  // The styles' gradients, each built once.
  uint8_t gradientBuilt[kQvMenuGradientStyles];
  int8_t gradients[kQvMenuGradientStyles][kQvMenuChromeLines];
  uint8_t equipListBuilt;
  int8_t equipList[kQvMenuChromeLines];
  // The line window table: lines with left <= x <= right go without the gradient while in use.
  uint8_t lineTableOn;
  uint16_t lineLeft[kQvMenuChromeLines], lineRight[kQvMenuChromeLines];
  // Lines whose window tiles are drawn at half brightness in columns 16-239.
  uint8_t dim[kQvMenuChromeLines];
  // While set: 256 x 224 bytes, 1 where a pixel is drawn with index 0, 0 where drawn otherwise.
  uint8_t* mask;
  // While set: the region renderer's gradient in place of style 0.
  const int8_t* installedGradient;
  // The form slot list of the form chrome (9 bytes), while formSet.
  uint8_t formSet;
  uint8_t form[9];
  // The image whose member list and party order the member patch reads (null: none).
  const QvWram* party;
};

// The program's record (starts with no skin, no colour set, no tables).
QvMenuChromeState* QvMenuChromeStateGet();
// Back to the start: no skin, nothing built, every line (1, 0), no mask.
void QvMenuChromeStateReset(QvMenuChromeState* s);

// Test-only: resets the program's record.
void QvMenuChromeTestReset();
