#include "menu/menu_prim_number.h"

void QvMenuDrawNumber(const QvMenuContext*, uint8_t*, int64_t, int32_t, int32_t) {}
void QvMenuDrawCappedNumber(const QvMenuContext*, uint8_t*, int64_t, int32_t, int32_t, int32_t) {}
void QvMenuDrawDigitRow(const QvMenuContext*, uint8_t*, int32_t, int32_t, int32_t, int32_t) {}
