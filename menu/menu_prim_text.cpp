/*
 * Turns characters and glyph numbers into pixels of the menu frame under one shared settings
 * record. QvMenuDrawText tests the line once, maps each byte to a glyph code and hands it to
 * QvMenuGlyphDraw. That picks a context callback by colour mode or, for modes 6 and 7, decodes the
 * font here and ends in QvMenuPixelPut. Settings outlive the call that made them, so a changed
 * colour mode or line limit holds for later draws until it is set again or reset.
 */
#include "menu/menu_prim_text.h"

#include "data/table_registry.h"
#include "menu/menu_context.h"

static constexpr QvMenuPrimState kDefaults{0, kQvMenuLineLimit, 0, nullptr, nullptr};
static QvMenuPrimState g_prim = kDefaults;

QvMenuPrimState* QvMenuPrimStateGet() { return &g_prim; }
void QvMenuPrimStateReset() { g_prim = kDefaults; }
void QvMenuColourModeSet(int32_t mode) { g_prim.colourMode = mode; }
int32_t QvMenuColourMode() { return g_prim.colourMode; }
void QvMenuLineLimitSet(int32_t limit) { g_prim.lineLimit = limit; }
int32_t QvMenuLineLimit() { return g_prim.lineLimit; }
int QvMenuLineDrawable(int32_t y) { return y >= 0 && y < g_prim.lineLimit; }

uint8_t QvMenuColour5To8(int32_t c) {
  c = c < 0 ? 0 : c > 31 ? 31 : c;
  // Repeating the top bits at the bottom makes the range end at full white: 31 gives 248 | 7 =
  // 255, 16 gives 128 | 4 = 132, and 0 stays 0.
  return uint8_t(c << 3 | c >> 2);
}

void QvMenuColourBgr555(uint16_t word, uint8_t rgb[3]) {
  // Red sits in the lowest five bits and bit 15 is ignored: 0x03FF gives 255, 255, 0.
  rgb[0] = QvMenuColour5To8(word & 31);
  rgb[1] = QvMenuColour5To8(word >> 5 & 31);
  rgb[2] = QvMenuColour5To8(word >> 10 & 31);
}

void QvMenuPixelPut(uint8_t* frame, int32_t x, int32_t y, uint8_t r, uint8_t g, uint8_t b) {
  if (!frame || x < 0 || x >= 256 || y < 0 || y >= 224) return;
  uint8_t* p = frame + 3 * (256 * y + x);
  p[0] = r;
  p[1] = g;
  p[2] = b;
}

// The three ranges lie back to back, so 'C' gives 0xA2, 'a' follows 'Z' at 0xBA and '7' gives
// 0xDB.
int32_t QvMenuGlyphCode(int32_t ch) {
  if (ch >= 'A' && ch <= 'Z') return 0xA0 + (ch - 'A');
  if (ch >= 'a' && ch <= 'z') return 0xBA + (ch - 'a');
  if (ch >= '0' && ch <= '9') return 0xD4 + (ch - '0');
  switch (ch) {
    case '!': return 0xDE;
    case '?': return 0xDF;
    case '/': return 0xE0;
    case ':': return 0xE3;
    case '&': return 0xE4;
    case '(': return 0xE5;
    case ')': return 0xE6;
    case '\'': return 0xE7;
    case '.': return 0xE8;
    case ',': return 0xE9;
    case '=': return 0xEA;
    case '-': return 0xEB;
    case '+': return 0xEC;
    case '%': return 0xED;
    case '#': return 0xF3;
    default: return kQvMenuNoGlyph;
  }
}

void QvMenuDrawText(const QvMenuContext* c, uint8_t* frame, const char* text, int32_t x, int32_t y) {
  if (!c || !frame || !text || !QvMenuLineDrawable(y)) return;
  for (const char* p = text; *p; p++, x += 8) {
    // The cast keeps bytes from 0x80 up positive where char is signed; they have no glyph and just
    // take up a cell.
    const int32_t code = QvMenuGlyphCode(uint8_t(*p));
    if (code != kQvMenuNoGlyph) QvMenuGlyphDraw(c, frame, code, x, y);
  }
}

// The callback of a colour mode; a missing one falls back to grey, then white.
static QvMenuGlyphFn ModeCallback(const QvMenuContext* c, int32_t mode) {
  QvMenuGlyphFn fn = nullptr;
  switch (mode) {
    // Mode 0 never tries grey: without a white callback the result is null and QvMenuGlyphDraw
    // draws nothing.
    case 0: return c->tileWhite;
    case 2: fn = c->tileDim; break;
    case 3: fn = c->tileYellow; break;
    case 4: fn = c->tileLight; break;
    case 5: fn = c->tileCyan; break;
    default: break;  // 1 and anything outside 0-7: grey
  }
  if (fn) return fn;
  return c->tileGrey ? c->tileGrey : c->tileWhite;
}

void QvMenuGlyphDraw(const QvMenuContext* c, uint8_t* frame, int32_t glyph, int32_t x, int32_t y) {
  if (!c || !frame) return;
  const int32_t mode = g_prim.colourMode;
  // Modes 6 and 7 must leave before ModeCallback, whose default branch would draw them grey.
  if (mode == 6 || mode == 7) {
    QvMenuGlyphDrawTone(c, frame, glyph, x, y, mode == 6 ? 1 : 5);
    return;
  }
  if (QvMenuGlyphFn fn = ModeCallback(c, mode)) fn(frame, glyph, x, y);
}

void QvMenuGlyphDrawBand(const QvMenuContext* c, uint8_t* frame, int32_t glyph, int32_t x, int32_t y) {
  if (QvMenuLineDrawable(y)) QvMenuGlyphDraw(c, frame, glyph, x, y);
}

void QvMenuGlyphDrawWhite(const QvMenuContext* c, uint8_t* frame, int32_t glyph, int32_t x, int32_t y) {
  if (c && frame && c->tileWhite) c->tileWhite(frame, glyph, x, y);
}

void QvMenuGlyphDrawTone(const QvMenuContext* c, uint8_t* frame, int32_t glyph, int32_t x, int32_t y,
                         int32_t row) {
  if (!c || !frame || !c->menuFont || glyph < 0 || glyph > 255 || row < 0 || row > 7) return;
  // A glyph is 16 bytes, two interleaved bit planes with one byte of each per line, so glyph 0xA0
  // starts at byte 2560.
  const uint8_t* tile = c->menuFont + 16 * glyph;
  // Row r of the chrome palette: 16 RGB colours; pixel values 1-3 take 5-7.
  const uint8_t* colours = qvMenuChromePal + 48 * row + 3 * 4;
  for (int32_t r = 0; r < 8; r++) {
    const uint8_t plane0 = tile[2 * r], plane1 = tile[2 * r + 1];
    for (int32_t k = 0; k < 8; k++) {
      const int32_t bit = 7 - k;
      // Bit 7 is the leftmost pixel and plane 1 the high bit: plane 0 clear with plane 1 set gives
      // 2, which is colour 6.
      const int32_t v = (plane1 >> bit & 1) << 1 | (plane0 >> bit & 1);
      // Value 0 is transparent and leaves the frame's pixel as it was.
      if (!v) continue;
      const uint8_t* e = colours + 3 * v;
      QvMenuPixelPut(frame, x + k, y + r, e[0], e[1], e[2]);
    }
  }
}
