// The menus' window frame picture: the window style's tiles and colours from
// the ROM drawn over the window-frame tile map into an 80-row picture of 256
// RGB pixels a row, with the colour index of each pixel beside it. The
// dialogue box draws the field's text window with it.
#pragma once

#include <cstdint>

struct QvWram;

inline constexpr int32_t kQvWindowFrameRows = 80;
inline constexpr int32_t kQvWindowFrameWidth = 256;
inline constexpr int32_t kQvWindowFrameMapWords = 320;  // 10 rows of 32 tile words, the battle HUD's frame map
// The styles' tiles (20 of 32 bytes a style) and their colours in the ROM.
inline constexpr int32_t kQvWindowFrameTilesRom = 0x3F9E10;
inline constexpr int32_t kQvWindowFrameTilesBytes = 5120;
inline constexpr int32_t kQvWindowFrameColoursRom = 0x3FB210;
inline constexpr int32_t kQvWindowFrameColoursBytes = 128;

struct QvWindowFrame {
  uint8_t picture[kQvWindowFrameRows * kQvWindowFrameWidth * 3];  // R, G, B
  uint8_t map[kQvWindowFrameRows * kQvWindowFrameWidth];          // 0 = backdrop
  int32_t style;     // the style last built, -1 none
  uint32_t builds;   // raised by each build
};

// The window-frame tile map: row 0 the top edge, rows 1-8 the four-row
// body pattern twice, row 9 the bottom edge (tile words $20F0-$20FF and
// $23FC-$23FF).
void QvWindowFrameTilemap(uint16_t out[kQvWindowFrameMapWords]);

// Builds the frame for style ($2991 & 7) from the ROM through the guarded
// readers when the style differs from the one last built: 1 when it built,
// 0 when the style is unchanged or the ROM bytes are not there.
int QvWindowFrameBuild(QvWindowFrame* f, const QvWram* w, const uint8_t* rom, int32_t len);

// The program's frame over the program's ROM image (over the ROM-free
// runtime's blank image, from the container's ROM excerpts only); a build
// makes it the dialogue box's window picture and map and advances its change
// counter.
void QvMenuWindowFrameBake(QvWram* w);
const QvWindowFrame* QvMenuWindowFrameGet();

// The ROM the window style is read from: the program's image, or none over
// the ROM-free runtime's blank image (its excerpts alone answer then).
const uint8_t* QvMenuWindowRom(int32_t* len);

// Test-only: forgets the program's frame (no style built).
void QvMenuWindowFrameTestReset();
