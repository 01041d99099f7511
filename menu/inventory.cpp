#include "menu/inventory.h"

#include "data/table_registry.h"
#include "menu/menu_services.h"
#include "menu/party_records.h"

static uint8_t Id(const QvWram* w, int32_t s) { return QvWramRead8(w, kQvBagIds + uint32_t(s)); }
static uint8_t Count(const QvWram* w, int32_t s) { return QvWramRead8(w, kQvBagCounts + uint32_t(s)); }
static void Put(QvWram* w, int32_t s, uint32_t id, uint32_t count) {
  QvWramWrite8(w, kQvBagIds + uint32_t(s), id);
  QvWramWrite8(w, kQvBagCounts + uint32_t(s), count);
}
static bool InBag(int32_t slot) { return slot >= 0 && slot < kQvBagSlots; }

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
    // A free id byte, the 14 past the bag included as the game scans them.
    for (int32_t k = 0; k < 256 && s < 0; k++)
      if (Id(w, k) == 0) s = k;
    if (s < 0) return 255;
    Put(w, s, item, 0);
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

void QvInventoryTakeOne(QvWram* w, int32_t slot) {
  if (!w || !InBag(slot)) return;
  const uint8_t n = Count(w, slot);
  if (n > 1) {
    QvWramWrite8(w, kQvBagCounts + uint32_t(slot), uint32_t(n - 1));
    return;
  }
  Put(w, slot, 0, 0);
}

void QvInventorySwap(QvWram* w, int32_t a, int32_t b) {
  if (!w || a == b || !InBag(a) || !InBag(b)) return;
  const uint8_t idA = Id(w, a), countA = Count(w, a);
  Put(w, a, Id(w, b), Count(w, b));
  Put(w, b, idA, countA);
}

namespace {

struct Sorter {
  QvWram* w;
  uint8_t total[256];
  bool present[256];
  int32_t placed;

  void Place(int32_t id) {
    if (placed >= kQvBagSlots || !present[id]) return;
    Put(w, placed++, uint32_t(id), total[id]);
    present[id] = false;  // each id once
  }
  // Organize range r in id order, the ids sorted by id (bit 3) left out.
  void Range(int32_t r) {
    const int32_t first = qvOrgStart[r];
    for (int32_t id = first; id < first + qvOrgLen[r] && id <= 242; id++)
      if (!(qvItemProp[id] & 0x08)) Place(id);
  }
};

}  // namespace

// "Organize": the stacks of an id merge (at most 99), then the bag is
// refilled range by range, the bit-3 items after range 0.
void QvInventorySort(QvWram* w) {
  if (const QvMenuServices* s = QvMenuServicesGet(); s->inventorySort) {
    s->inventorySort(s->user, w);
    return;
  }
  if (!w) return;
  Sorter o{w, {}, {}, 0};
  for (int32_t s = 0; s < kQvBagSlots; s++) {
    const uint8_t id = Id(w, s);
    if (id == 0) continue;
    const int32_t sum = o.total[id] + Count(w, s);
    o.total[id] = uint8_t(sum >= 100 ? 99 : sum);
    o.present[id] = true;
  }
  o.Range(0);
  for (int32_t id = 0; id < kQvBagSlots; id++)
    if (qvItemProp[id] & 0x08) o.Place(id);
  for (int32_t r = 1; r < 5; r++) o.Range(r);
  // An id of no range would be lost; it keeps a slot after range 4.
  for (int32_t id = 1; id < 256; id++) o.Place(id);
  for (int32_t s = o.placed; s < kQvBagSlots; s++) Put(w, s, 0, 0);
}
