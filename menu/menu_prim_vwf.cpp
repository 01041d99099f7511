#include "menu/menu_prim_vwf.h"

void QvMenuDrawTextVwf(const QvMenuContext*, uint8_t*, const char*, int32_t, int32_t) {}
void QvMenuDrawTextVwfNonEmpty(const QvMenuContext*, uint8_t*, const char*, int32_t, int32_t) {}
void QvMenuDrawTextVwfTone(const QvMenuContext*, uint8_t*, const char*, int32_t, int32_t, const uint8_t[12]) {}
