#include "menu/menu_prim_rom_text.h"

static int32_t Empty(char* out, int32_t capacity) {
  if (out && capacity > 0) out[0] = 0;
  return 0;
}
uint8_t QvMenuRomExcerptByte(int32_t) { return 0; }
int32_t QvMenuTextDecode(int32_t, char* out, int32_t capacity) { return Empty(out, capacity); }
int32_t QvMenuRomNameDecode(int32_t, char* out, int32_t capacity) { return Empty(out, capacity); }
int32_t QvMenuItemCategoryName(int32_t, char* out, int32_t capacity) { return Empty(out, capacity); }
