#include "menu/menu_skin.h"

#include "menu/menu_chrome_state.h"
#include "menu/menu_context.h"
#include "menu/menu_draw.h"

void QvMenuSkinLoad(const QvMenuContext* c, int32_t style, int32_t colourSet) {
  if (const QvMenuDraw* d = QvMenuDrawGet(); d->skinLoad) {
    d->skinLoad(d->user, c, style, colourSet);
    return;
  }
}
void QvMenuSlotSkinLoad(const QvMenuContext*, int32_t) {}
void QvMenuSlotSetChoose(int32_t, int32_t) {}
int QvMenuSkinConvert(const uint8_t*, int32_t, int32_t, QvMenuSkinPixels*) { return 0; }
