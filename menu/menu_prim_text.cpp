#include "menu/menu_prim_text.h"

static QvMenuPrimState g_prim{0, kQvMenuLineLimit, 0, nullptr, nullptr};

QvMenuPrimState* QvMenuPrimStateGet() { return &g_prim; }
void QvMenuPrimStateReset() { g_prim = QvMenuPrimState{0, kQvMenuLineLimit, 0, nullptr, nullptr}; }
void QvMenuColourModeSet(int32_t mode) { g_prim.colourMode = mode; }
int32_t QvMenuColourMode() { return g_prim.colourMode; }
void QvMenuLineLimitSet(int32_t limit) { g_prim.lineLimit = limit; }
int32_t QvMenuLineLimit() { return g_prim.lineLimit; }
int QvMenuLineDrawable(int32_t y) { return y >= 0 && y < g_prim.lineLimit; }
uint8_t QvMenuColour5To8(int32_t c) {
  c = c < 0 ? 0 : c > 31 ? 31 : c;
  return uint8_t(c << 3 | c >> 2);
}
void QvMenuColourBgr555(uint16_t word, uint8_t rgb[3]) {
  rgb[0] = QvMenuColour5To8(word & 31);
  rgb[1] = QvMenuColour5To8(word >> 5 & 31);
  rgb[2] = QvMenuColour5To8(word >> 10 & 31);
}
void QvMenuPixelPut(uint8_t*, int32_t, int32_t, uint8_t, uint8_t, uint8_t) {}
int32_t QvMenuGlyphCode(int32_t) { return kQvMenuNoGlyph; }
void QvMenuDrawText(const QvMenuContext*, uint8_t*, const char*, int32_t, int32_t) {}
void QvMenuGlyphDraw(const QvMenuContext*, uint8_t*, int32_t, int32_t, int32_t) {}
void QvMenuGlyphDrawBand(const QvMenuContext*, uint8_t*, int32_t, int32_t, int32_t) {}
void QvMenuGlyphDrawWhite(const QvMenuContext*, uint8_t*, int32_t, int32_t, int32_t) {}
void QvMenuGlyphDrawTone(const QvMenuContext*, uint8_t*, int32_t, int32_t, int32_t, int32_t) {}
