#include "menu/menu_prim_cursor.h"

#include "menu/menu_prim_text.h"

void QvMenuCursorDraw(const QvMenuContext*, uint8_t*, int32_t, int32_t) {}
void QvMenuCursorMirrorSet(int32_t on) { QvMenuPrimStateGet()->mirror = on; }
