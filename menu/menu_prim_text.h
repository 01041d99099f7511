// The menus' 8 x 8 text: glyphs of the menu font drawn straight into the
// 256 x 224 RGB menu frame (3 bytes a pixel, R, G, B, 768 bytes a line), in
// the current colour mode, on the drawable lines only. Also the settings
// every primitive shares (colour mode, line limit, the hand's mirror flag,
// the sprites' line mask and palette override): a screen sets them before
// it draws and puts them back after.
#pragma once

#include <cstdint>

struct QvMenuContext;

inline constexpr int32_t kQvMenuLineLimit = 224;        // the whole frame
inline constexpr int32_t kQvMenuLineLimitStatus = 176;  // the status page under the equipment list
inline constexpr int32_t kQvMenuNoGlyph = -1;

// The primitives' shared settings. One record for the program: the menus
// draw from one thread, one screen at a time.
struct QvMenuPrimState {
  int32_t colourMode;            // 0-7 (see QvMenuGlyphDraw); 0 by default
  int32_t lineLimit;             // text rows draw when 0 <= top < lineLimit; 224 by default
  int32_t mirror;                // the pointing hand faces the other way; 0 by default
  const uint8_t* lineMask;       // 224 bytes: sprite pixels hidden where 0; null: none
  const uint16_t* paletteOverride;  // 3 BGR555 words for sprite indices 13-15; null: none
};
QvMenuPrimState* QvMenuPrimStateGet();
// Back to the defaults above (a screen's start, and tests).
void QvMenuPrimStateReset();

void QvMenuColourModeSet(int32_t mode);
int32_t QvMenuColourMode();
void QvMenuLineLimitSet(int32_t limit);
int32_t QvMenuLineLimit();
// 1 when a row of text whose top line is y is drawn.
int QvMenuLineDrawable(int32_t y);

// A 5-bit channel (clamped to 0-31) widened to 8 bits: (c << 3) | (c >> 2).
uint8_t QvMenuColour5To8(int32_t c);
// A BGR555 word to R, G, B.
void QvMenuColourBgr555(uint16_t word, uint8_t rgb[3]);
// One pixel into a 256 x 224 RGB frame; dropped outside it.
void QvMenuPixelPut(uint8_t* frame, int32_t x, int32_t y, uint8_t r, uint8_t g, uint8_t b);

// The game's text code of an ASCII character, or kQvMenuNoGlyph (the blank
// included).
int32_t QvMenuGlyphCode(int32_t ch);

// An ASCII string, 8 px a character (characters without a glyph leave their
// cell empty), in the current colour mode; nothing when y is not drawable.
void QvMenuDrawText(const QvMenuContext* c, uint8_t* frame, const char* text, int32_t x, int32_t y);
// One glyph in the current colour mode, with no line test:
//   0 white; 2 dim; 3 yellow; 4 light; 5 cyan (each missing one falls back
//   to grey, then white); 1 and anything outside 0-7 grey, else white;
//   6 and 7 the font glyph in rows 1 and 5 of the chrome palette.
void QvMenuGlyphDraw(const QvMenuContext* c, uint8_t* frame, int32_t glyph, int32_t x, int32_t y);
// The same, only when y is drawable.
void QvMenuGlyphDrawBand(const QvMenuContext* c, uint8_t* frame, int32_t glyph, int32_t x, int32_t y);
// Always the white callback, no line test.
void QvMenuGlyphDrawWhite(const QvMenuContext* c, uint8_t* frame, int32_t glyph, int32_t x, int32_t y);
// The context's menu font glyph, pixel values 1-3 in colours 5-7 of that row
// (0-7) of the chrome palette.
void QvMenuGlyphDrawTone(const QvMenuContext* c, uint8_t* frame, int32_t glyph, int32_t x, int32_t y,
                         int32_t row);
