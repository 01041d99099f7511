/*
 * Works out what the load screen shows and where its cursor starts. Slot validity comes from the
 * save-slot rules, and the starting row uses those flags together with the image's last-written
 * byte. Titles and era names are looked up in tables of text pointers.
 */
#include "menu/save_slot_loader.h"

#include <cstring>

#include "data/table_registry.h"
#include "menu/menu_context.h"
#include "menu/menu_services.h"
#include "menu/save_slot.h"

int32_t QvMenuLoaderSlotsValid(const QvMenuContext* c, int32_t flags[4]) {
  int32_t f[4] = {0, 0, 0, 0xFF}, count = 0;
  for (int32_t slot = 0; c && slot < kQvSaveSlots; slot++) {
    f[slot] = QvSaveSlotValid(c->sram, c->sramSize, slot) ? 1 : 0;
    count += f[slot];
  }
  if (flags) memcpy(flags, f, sizeof f);
  return count;
}

int32_t QvMenuLoaderFirstRow(const QvMenuContext* c) {
  int32_t flags[4];
  if (QvMenuLoaderSlotsValid(c, flags) == 0) return 3;
  // A slot rule of its own may call slots valid over a short or missing image.
  int32_t row = c->sram && c->sramSize >= kQvSaveImageBytes ? c->sram[kQvSaveLastSlot] : 0;
  // A stored 3 is kept and opens on row 3, whose flag is always set; larger bytes would index past
  // the flags.
  if (row > 3) row = 0;
  return flags[row] ? row : QvMenuLoaderRowValid(c, row, 0);
}

void QvMenuLoaderRowPos(int32_t row, int32_t* x, int32_t* y) {
  static const int32_t kY[4] = {53, 85, 117, 21};
  if (row < 0 || row > 3) row = 0;
  if (x) *x = 8;
  if (y) *y = kY[row];
}

// Entry k of a table of text pointers, "" for an empty one.
static const char* TextAt(const uint8_t* table, int32_t k) {
  const char* text = nullptr;
  // Entries are 8 bytes apart in a plain byte table, so the pointer is copied out rather than read
  // through a cast.
  memcpy(&text, table + 8 * k, sizeof text);
  return text ? text : "";
}

const char* QvMenuLoaderChapter(int32_t progress, int32_t valid) {
  if (!valid) return TextAt(qvLoaderChapter, 26);
  // Searching downward returns the highest threshold reached, provided the thresholds rise with k.
  for (int32_t k = 25; k >= 1; k--)
    if (progress >= qvLoaderChapThr[k]) return TextAt(qvLoaderChapter, k);
  return TextAt(qvLoaderChapter, 0);
}

const char* QvMenuLoaderEra(int32_t location) {
  return TextAt(qvLoaderEra, qvLoaderEraOf[location & 0x1FF] & 7);
}
