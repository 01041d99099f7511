#include "menu/menu_chrome.h"

#include "menu/menu_chrome_state.h"
#include "menu/menu_draw.h"

void QvMenuPaletteColour(const uint8_t* palette, int32_t row, int32_t index, uint8_t out[3]) {
  if (!out) return;
  out[0] = out[1] = out[2] = 0;
  if (!palette) return;
  (void)row;
  (void)index;
}

void QvMenuTilemapRender(uint8_t*, const uint16_t*, int32_t, const uint8_t*, const int8_t*) {}
void QvMenuTilemapDraw(uint8_t* frame, const uint16_t* map, int32_t cls, const uint8_t* palette) {
  QvMenuTilemapRender(frame, map, cls, palette, nullptr);
}
void QvMenuTilemapDrawGrad(uint8_t* frame, const uint16_t* map, int32_t cls, const uint8_t* palette,
                           const int8_t* gradient) {
  QvMenuTilemapRender(frame, map, cls, palette, gradient);
}
void QvMenuTilemapRegionDraw(uint8_t*, const uint16_t*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                             int32_t) {}

void QvMenuChromePartySet(const QvWram* w) { QvMenuChromeStateGet()->party = w; }

void QvMenuChromeFormSet(const uint8_t* slots) {
  if (const QvMenuDraw* d = QvMenuDrawGet(); d->chromeFormSet) {
    d->chromeFormSet(d->user, slots);
    return;
  }
}

void QvMenuChromeDraw(uint8_t* frame, int32_t screen, int32_t option, int32_t flags) {
  if (const QvMenuDraw* d = QvMenuDrawGet(); d->chromeDraw) {
    d->chromeDraw(d->user, frame, screen, option, flags);
    return;
  }
}

void QvMenuEquipChromeDraw(const QvMenuContext* c, uint8_t* frame) {
  if (const QvMenuDraw* d = QvMenuDrawGet(); d->equipChromeDraw) {
    d->equipChromeDraw(d->user, c, frame);
    return;
  }
}

void QvMenuLoaderTilemapRender(uint8_t*, const uint16_t*, const uint8_t*, int32_t) {}
void QvMenuLoaderChromeDraw(uint8_t*, int32_t) {}
int32_t QvMenuLoaderLineShade(int32_t) { return 0; }
int32_t QvMenuLoaderLineRow(int32_t) { return -1; }
int32_t QvMenuLoaderRowTop(int32_t row) { return row == 3 ? 9 : 41 + 32 * row; }
