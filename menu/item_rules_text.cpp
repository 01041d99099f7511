/*
 * Looks up item descriptions and names in the table pack and copies them out as terminated
 * strings, answering an id out of range with an empty string and 0.
 */
#include "menu/item_rules_text.h"

#include <cstring>

#include "data/table_registry.h"
#include "menu/menu_prim_rom_text.h"

static const char* Row(int32_t id) {
  if (id < 0 || id >= 242) return nullptr;
  return reinterpret_cast<const char*>(qvItemDesc) + 36 * id;
}

int32_t QvMenuItemDescLength(int32_t id) {
  const char* row = Row(id);
  // A row filled to all 36 bytes has no terminator, so the count stops at the row's end.
  return row ? int32_t(strnlen(row, 36)) : 0;
}

int32_t QvMenuItemDesc(int32_t id, char* out, int32_t capacity) {
  if (!out || capacity <= 0) return 0;
  out[0] = 0;
  const char* row = Row(id);
  if (!row) return 0;
  int32_t n = QvMenuItemDescLength(id);
  // One byte stays free for the terminator: with capacity 10, a 25-byte description is cut to 9
  // and 9 is returned.
  if (n > capacity - 1) n = capacity - 1;
  memcpy(out, row, size_t(n));
  out[n] = 0;
  return n;
}

int32_t QvMenuItemDescStats(int32_t* nonEmpty) {
  int32_t n = 0;
  for (int32_t id = 0; id < 242; id++) n += Row(id)[0] != 0;
  if (nonEmpty) *nonEmpty = n;
  return 242;
}

int32_t QvMenuItemName(const uint8_t* rom, int32_t size, int32_t id, char* out, int32_t capacity) {
  (void)rom, (void)size;  // the names come from the table pack's excerpts
  if (!out || capacity <= 0) return 0;
  out[0] = 0;
  if (id < 0 || id > 255) return 0;
  return QvMenuRomNameDecode(0x0C0B5E + kQvMenuNameBytes * id, out, capacity);
}
