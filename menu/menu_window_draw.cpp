#include "menu/menu_window_draw.h"

int QvMenuWindowDraw(const uint8_t*, int32_t, const uint8_t[6], int32_t, QvMenuWindowTileFn, void*) { return 0; }
int QvMenuWindowToTilemap(const QvMenuContext*, uint16_t*, const uint8_t[6], int32_t) { return 0; }
