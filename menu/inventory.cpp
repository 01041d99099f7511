#include "menu/inventory.h"

#include "menu/party_records.h"

static uint8_t Id(const QvWram* w, int32_t s) { return QvWramRead8(w, kQvBagIds + uint32_t(s)); }
static uint8_t Count(const QvWram* w, int32_t s) { return QvWramRead8(w, kQvBagCounts + uint32_t(s)); }

// The empty-equipment ids: what an empty slot "wears", never an item.
static bool NoItem(int32_t id) { return id == 0 || id == 90 || id == 123 || id == 148; }

// The slot holding the id with a nonzero count, recorded at $04C7 ($04C8
// cleared); -1 when none.
static int32_t Holding(QvWram* w, uint8_t id) {
  for (int32_t s = 0; s < 256; s++) {
    if (Id(w, s) == id && Count(w, s) != 0) {
      QvWramWrite8(w, 0x7E04C7, uint32_t(s));
      QvWramWrite8(w, 0x7E04C8, 0);
      return s;
    }
  }
  return -1;
}

int32_t QvInventoryAdd(QvWram* w, int32_t id, int32_t n) {
  if (!w) return 255;
  if (NoItem(id & 0xFF)) return id & 0xFF;
  const uint8_t item = uint8_t(id);
  int32_t s = Holding(w, item);
  if (s < 0) {
    for (int32_t k = 0; k < 256 && s < 0; k++)
      if (Id(w, k) == 0) s = k;
    if (s < 0) return 255;
    QvWramWrite8(w, kQvBagIds + uint32_t(s), item);
    QvWramWrite8(w, kQvBagCounts + uint32_t(s), 0);
  }
  const int32_t total = Count(w, s) + (n > 0 ? n : 0);
  QvWramWrite8(w, kQvBagCounts + uint32_t(s), uint32_t(total < kQvBagCountMax ? total : kQvBagCountMax));
  return 0;
}

int32_t QvInventoryRemove(QvWram* w, int32_t id, int32_t n) {
  if (!w) return 255;
  const int32_t s = Holding(w, uint8_t(id));
  if (s < 0) return 255;
  const uint8_t c = Count(w, s);
  if (c < n) return 254;
  const uint8_t left = uint8_t(c - (n > 0 ? n : 0));
  QvWramWrite8(w, kQvBagCounts + uint32_t(s), left);
  if (left == 0) QvWramWrite8(w, kQvBagIds + uint32_t(s), 0);
  return 0;
}
