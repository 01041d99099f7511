// The menus' chrome: the frames, panels and backgrounds of the screens, tile
// maps of the table pack painted into the 256 x 224 RGB frame. A map entry's
// bits 0-9 are the tile, bits 10-12 the palette row. Window tiles (988-1007,
// and 768-787 on the load and save screens) take the loaded window skin's
// shapes and colours and are shaded line by line by a window gradient.
//
// QvMenuChromeDraw (the main menu's chrome, screen 0 with ribbon option 0-5,
// and the entered screens' 1-6, with the member and form patches),
// QvMenuEquipChromeDraw and QvMenuChromeFormSet are declared in menu_draw.h;
// they are built here and run when their QvMenuDraw slot is empty (a filled
// slot, a test's fake, takes the call instead).
#pragma once

#include <cstdint>

struct QvWram;

inline constexpr int32_t kQvMenuChromeCols = 32;
inline constexpr int32_t kQvMenuChromeRows = 28;
inline constexpr int32_t kQvMenuLoaderRows = 64;
inline constexpr int32_t kQvMenuWindowTile0 = 988;  // the window skin's 20 tiles
inline constexpr int32_t kQvMenuSlotTile0 = 768;    // the slot skins' 20 tiles

// The colour of palette index 0-15 in that row (0-7) of one of the three
// chrome palettes (qvMenuChromePal, qvMenuChromeSavePal,
// qvMenuChromeLoaderPal), with the skin's, the colour set's and the slots'
// colours over indices 8-15. out: R, G, B.
void QvMenuPaletteColour(const uint8_t* palette, int32_t row, int32_t index, uint8_t out[3]);

// Paints a whole 32 x 28 map. Class 0: every tile but 932-940; class 1:
// only 932-940; any other class: all. No gradient: style 0.
void QvMenuTilemapRender(uint8_t* frame, const uint16_t* map, int32_t cls, const uint8_t* palette,
                         const int8_t* gradient);
void QvMenuTilemapDraw(uint8_t* frame, const uint16_t* map, int32_t cls, const uint8_t* palette);
void QvMenuTilemapDrawGrad(uint8_t* frame, const uint16_t* map, int32_t cls, const uint8_t* palette,
                           const int8_t* gradient);

// Paints rows first..last, columns first..last of a 32-column map in
// qvMenuChromePal, shifted down by yOffset pixels, on lines top <= line <
// bottom only. dimOverride >= 0: window tiles of map rows 2-7, columns 0-13
// take palette row (override ? 4 : 0) | (row & 3).
void QvMenuTilemapRegionDraw(uint8_t* frame, const uint16_t* map, int32_t firstRow, int32_t lastRow,
                             int32_t firstCol, int32_t lastCol, int32_t yOffset, int32_t dimOverride, int32_t top,
                             int32_t bottom);

// The image whose member list and party order the member patch reads
// (null: none, and the panels are left as the map has them).
void QvMenuChromePartySet(const QvWram* w);

// The load screen's scrolling background for cursor row 0-3.
void QvMenuLoaderTilemapRender(uint8_t* frame, const uint16_t* map, const uint8_t* palette, int32_t cursorRow);
void QvMenuLoaderChromeDraw(uint8_t* frame, int32_t cursorRow);
// The window shade of a frame line of the load screen.
int32_t QvMenuLoaderLineShade(int32_t line);
// The slot row a line belongs to (0 the "New Game" row, 1-3 the slots), -1 none.
int32_t QvMenuLoaderLineRow(int32_t line);
// A row's first line: 9 for row 3, 41 + 32 row for rows 0-2.
int32_t QvMenuLoaderRowTop(int32_t row);
