#include "menu/menu_prim_sprite.h"

#include "menu/menu_prim_text.h"

static QvMenuSpriteLook g_look{};

int QvMenuPictureBounds(const QvSheetPicture*, int32_t*, int32_t*, int32_t*, int32_t*) { return 0; }
void QvMenuSpritePictureDraw(uint8_t*, const QvSheetPicture*, int32_t, int32_t, int32_t) {}
void QvMenuSpriteLineMaskSet(const uint8_t* mask) { QvMenuPrimStateGet()->lineMask = mask; }
void QvMenuSpritePaletteOverrideSet(const uint16_t* words) { QvMenuPrimStateGet()->paletteOverride = words; }
const QvSheetPicture* QvMenuMemberPicture(const QvMenuContext*, int32_t) { return nullptr; }
const uint8_t* QvMenuMemberSequence(const QvMenuContext*, int32_t, int32_t, int32_t* outCount) {
  if (outCount) *outCount = 0;
  return nullptr;
}
void QvMenuSpriteLookSet(const QvMenuSpriteLook* look) { g_look = look ? *look : QvMenuSpriteLook{}; }
const QvMenuSpriteLook* QvMenuSpriteLookGet() { return &g_look; }
void QvMenuMemberSpriteFrameDraw(const QvMenuContext*, uint8_t*, int32_t, int32_t, int32_t, int32_t, int32_t) {}
void QvMenuMemberSpriteDraw(const QvMenuContext*, uint8_t*, int32_t, int32_t, int32_t, int32_t) {}
void QvMenuSpriteWantSet(QvWram*, int32_t, int32_t) {}
