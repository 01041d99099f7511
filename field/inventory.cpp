#include "field/inventory.h"

#include "field/wram.h"

namespace {

constexpr uint32_t kBagIds = 0x7E2400;
constexpr uint32_t kBagCounts = 0x7E2500;
constexpr uint32_t kGoldLow = 0x7E2C53;  // word; $2C55 is the high byte
constexpr uint32_t kGoldHigh = 0x7E2C55;
constexpr uint32_t kValue = 0x7EAEF7;     // word
constexpr uint32_t kFreeSlot = 0x7EAEF9;  // word; for a purchase the remaining low word
constexpr uint32_t kFreeFound = 0x7EAEFB;
constexpr uint8_t kCountMax = 99;

}  // namespace

static uint8_t BagFind(const QvWram* w, uint8_t item) {
  for (uint32_t i = 0; i < 256; ++i)
    if (QvWramRead8(w, kBagIds + i) == item) return item;
  return 0;
}

static uint8_t BagAddOne(QvWram* w, uint8_t item) {
  QvWramWrite16(w, kFreeSlot, 0);
  QvWramWrite8(w, kFreeFound, 0);
  int found = 0;
  for (uint32_t i = 0; i < 256; ++i) {
    const uint8_t id = QvWramRead8(w, kBagIds + i);
    if (id == 0 && !found) {
      QvWramWrite16(w, kFreeSlot, i);
      QvWramWrite8(w, kFreeFound, 1);
      found = 1;
    }
    if (id != item) continue;
    const uint8_t count = QvWramRead8(w, kBagCounts + i);
    if (count >= kCountMax) return 0;
    QvWramWrite8(w, kBagCounts + i, uint8_t(count + 1));
    return uint8_t(count + 1);
  }
  // A full bag has no slot for a new item: nothing is added rather than
  // overwriting slot 0's item.
  if (!found) return 0;
  const uint32_t slot = QvWramRead16(w, kFreeSlot);
  const uint8_t count = uint8_t(QvWramRead8(w, kBagCounts + slot) + 1);
  QvWramWrite8(w, kBagIds + slot, item);
  QvWramWrite8(w, kBagCounts + slot, count);
  return count;
}

static uint8_t BagRemoveOne(QvWram* w, uint8_t item) {
  for (uint32_t i = 0; i < 256; ++i) {
    if (QvWramRead8(w, kBagIds + i) != item) continue;
    const uint8_t count = QvWramRead8(w, kBagCounts + i);
    if (count == 0) return 0;
    QvWramWrite8(w, kBagCounts + i, uint8_t(count - 1));
    if (count - 1 != 0) return uint8_t(count - 1);
    QvWramWrite8(w, kBagIds + i, 0);
    return 255;
  }
  return 0;
}

static uint8_t GoldTest(const QvWram* w, uint16_t value) {
  if (QvWramRead16(w, kGoldLow) < value && QvWramRead8(w, kGoldHigh) == 0) return 0;
  return 255;
}

static uint8_t GoldAdd(QvWram* w, uint16_t value) {
  const uint32_t sum = uint32_t(QvWramRead16(w, kGoldLow)) + value;
  const uint16_t low = uint16_t(sum);
  const uint8_t carry = uint8_t(sum >> 16);
  // 16 bits, so that a carry out of a (corrupt) $FF high byte is still over
  // the cap rather than a total near 0.
  const uint16_t high = uint16_t(QvWramRead8(w, kGoldHigh) + carry);
  QvWramWrite16(w, kGoldLow, low);
  QvWramWrite8(w, kGoldHigh, high);
  if (high < 0x98) return 255;
  // A total past $98FFFF (the high byte carried beyond $98) is over the cap
  // too; clamping only the high byte would keep the wrapped low word and
  // leave less gold than before the addition.
  if (high > 0x98 || low >= 0x9680) {
    QvWramWrite16(w, kGoldLow, 0x967F);
    QvWramWrite8(w, kGoldHigh, 0x98);
    return 0;
  }
  return 255;
}

static uint8_t GoldSpend(QvWram* w, uint16_t value) {
  const uint16_t low = QvWramRead16(w, kGoldLow);
  const uint16_t d = uint16_t(low - value);
  QvWramWrite16(w, kFreeSlot, d);
  if (low < value) {
    const uint8_t high = QvWramRead8(w, kGoldHigh);
    if (high == 0) return 0;
    QvWramWrite8(w, kGoldHigh, uint8_t(high - 1));
  }
  QvWramWrite16(w, kGoldLow, d);
  return 255;
}

uint8_t QvFieldInventoryOp(QvWram* w, int32_t kind, int32_t value) {
  if (!w) return 0;
  const uint16_t v = uint16_t(value);
  QvWramWrite16(w, kValue, v);
  const uint8_t item = uint8_t(v);
  switch (kind) {
    case kQvInventoryFind:
      return item == 0 ? 0 : BagFind(w, item);
    case kQvInventoryAdd:
      return item == 0 ? 0 : BagAddOne(w, item);
    case kQvInventoryRemove:
      return item == 0 ? 0 : BagRemoveOne(w, item);
    case kQvInventoryGoldTest:
      return v == 0 ? 255 : GoldTest(w, v);
    case kQvInventoryGoldAdd:
      return v == 0 ? 255 : GoldAdd(w, v);
    case kQvInventoryGoldSpend:
      return v == 0 ? 255 : GoldSpend(w, v);
    default:
      return 0;
  }
}

// The first slot holding the item with a nonzero count, -1 when none.
static int HeldSlot(const QvWram* w, uint8_t item) {
  for (uint32_t i = 0; i < 256; ++i)
    if (QvWramRead8(w, kBagIds + i) == item && QvWramRead8(w, kBagCounts + i) != 0) return int(i);
  return -1;
}

void QvFieldItemGive(QvWram* w, int32_t item) {
  if (!w) return;
  const uint8_t id = uint8_t(item);
  // The empty entries of the equipment categories are no items.
  if (id == 0 || id == 0x5A || id == 0x7B || id == 0x94) return;
  int slot = HeldSlot(w, id);
  if (slot < 0) {
    for (uint32_t i = 0; i < 256 && slot < 0; ++i)
      if (QvWramRead8(w, kBagIds + i) == 0) slot = int(i);
    if (slot < 0) return;
    QvWramWrite8(w, kBagIds + uint32_t(slot), id);
    QvWramWrite8(w, kBagCounts + uint32_t(slot), 0);
  }
  const uint32_t sum = uint32_t(QvWramRead8(w, kBagCounts + uint32_t(slot))) + QvWramRead8(w, 0x7E04CB);
  QvWramWrite8(w, kBagCounts + uint32_t(slot), sum > kCountMax ? kCountMax : sum);
}

void QvFieldItemTake(QvWram* w, int32_t item) {
  if (!w) return;
  const int slot = HeldSlot(w, uint8_t(item));
  if (slot < 0) return;
  const uint8_t count = QvWramRead8(w, kBagCounts + uint32_t(slot));
  const uint8_t take = QvWramRead8(w, 0x7E04CB);
  if (count < take) return;
  if (count == take) QvWramWrite8(w, kBagIds + uint32_t(slot), 0);
  QvWramWrite8(w, kBagCounts + uint32_t(slot), uint8_t(count - take));
}

uint8_t QvFieldItemCount(QvWram* w) {
  if (!w) return 0;
  const int slot = HeldSlot(w, QvWramRead8(w, 0x7E04C9));
  if (slot < 0) return 0;
  QvWramWrite8(w, 0x7E04C7, uint32_t(slot));
  QvWramWrite8(w, 0x7E04C8, 0);
  return QvWramRead8(w, kBagCounts + uint32_t(slot));
}
