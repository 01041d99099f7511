#include "menu/menu_prim_blit.h"

void QvMenuPictureBlit(uint8_t*, const uint8_t*, int32_t, int32_t, int32_t, int32_t) {}
void QvMenuPictureBlitFlipV(uint8_t*, const uint8_t*, int32_t, int32_t, int32_t, int32_t) {}
void QvMenuIconBlit(uint8_t*, const uint8_t*, int32_t, int32_t) {}
void QvMenuKeyedIconBlit(uint8_t*, const uint32_t*, int32_t, int32_t) {}
void QvMenuIndexedBlit(uint8_t*, const uint8_t*, int32_t, int32_t, int32_t, int32_t, const uint32_t[16]) {}
void QvMenuRomTilesBlit(const QvMenuContext*, uint8_t*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {}
void QvMenuRomDigitsDraw(const QvMenuContext*, uint8_t*, int32_t, int32_t, int32_t, int32_t, int32_t) {}
