/*
 * Moves game state between the work RAM and the three slots of the battery image. Writing and
 * loading walk the same region table in opposite directions, while the summary reads fixed slot
 * offsets that follow from that table. A write ends by storing the sum and the marker, which the
 * validity test later compares. Boot scanning and style choice build on that test. Several entry
 * points first look for a replacement in the menu services and run their own code only when there
 * is none.
 */
#include "menu/save_slot.h"

#include <cstring>

#include "base/le.h"
#include "field/wram.h"
#include "menu/menu_context.h"
#include "menu/menu_rules.h"
#include "menu/menu_services.h"
#include "menu/party_data.h"

// Slot offset k below 0x5B0 holds $2400 + k, so $2991 is slot byte 0x591. The summary and the
// style choice use such offsets as plain numbers: moving or resizing a region means changing them
// too, and it breaks existing saves.
const QvSaveRegion kQvSaveRegionTable[kQvSaveRegions] = {
    {0x000, 0x7E2400, 1456},  // bag, member records, party order, configuration, save count
    {0x5B0, 0x7E2C23, 48},
    {0x5E0, 0x7E2C53, 3},     // gold
    {0x5E3, 0x7E0400, 16},    // play-time counters at $0400-$0405
    {0x5F3, 0x7E0100, 16},    // location word at $0100
    {0x603, 0x7F0000, 512},   // the game's flags
    {0x803, 0x7E027E, 2},
    {0x805, 0x7E0290, 16},
    {0x815, 0x7E02A0, 1},
    {0x816, 0x7E2C7C, 16},
    {0x826, 0x7E2C8C, 8},
    {0x82E, 0x7E2C94, 4},
    {0x832, 0x7E2C98, 2},
};

// FF/FAA3 leaves its table of save regions at $9890: eight entries of
// {address word, bank, length word}.
static const uint8_t kLoadRegionTable[40] = {
    0x00, 0x24, 0x7E, 0xB0, 0x05, 0x23, 0x2C, 0x7E, 0x33, 0x00, 0x00, 0x04, 0x7E, 0x10,
    0x00, 0x00, 0x01, 0x00, 0x10, 0x00, 0x00, 0x00, 0x7F, 0x00, 0x02, 0x7E, 0x02, 0x00,
    0x02, 0x00, 0x90, 0x02, 0x00, 0x11, 0x00, 0x7C, 0x2C, 0x7E, 0x1E, 0x00,
};

static constexpr uint16_t kSaveCount = 0x299C;  // word; stops at $FFFF

// The mask keeps the low 13 bits: slot 1's sum word at $7FF2 becomes image offset 0x1FF2.
int32_t QvSaveSumOffset(int32_t slot) { return (0x7FF0 + 2 * slot) & (kQvSaveImageBytes - 1); }
int32_t QvSaveMarkerOffset(int32_t slot) { return (0x7FF8 + 2 * slot) & (kQvSaveImageBytes - 1); }

static bool Refused(const uint8_t* image, int32_t length, int32_t slot) {
  return !image || length < kQvSaveImageBytes || slot < 0 || slot >= kQvSaveSlots;
}

// Dropping the last carry makes the order matter: words 0xFFFF, 1, 0 added in that order give 1,
// while 0, 1, 0xFFFF give 0.
uint16_t QvSaveChecksum(const uint8_t* slot) {
  if (!slot) return 0;
  uint16_t sum = 0;
  uint32_t carry = 0;
  for (int32_t at = kQvSaveSlotBytes - 2; at >= 0; at -= 2) {
    const uint32_t t = uint32_t(QvLe16(slot + at)) + sum + carry;
    carry = t > 0xFFFF ? 1 : 0;
    sum = uint16_t(t);
  }
  return sum;
}

// Takes no length, so the caller must already know that the image has 8,192 bytes; SlotValid
// checks that first.
uint16_t QvSaveSlotSum(const uint8_t* image, int32_t slot) {
  if (Refused(image, kQvSaveImageBytes, slot)) return 0;
  return QvSaveChecksum(image + QvSaveSlotOffset(slot));
}

static int SlotValid(const uint8_t* image, int32_t length, int32_t slot) {
  if (Refused(image, length, slot)) return 0;
  // The sum alone is not enough: an all-zero slot adds up to 0 and would match a stored 0, but its
  // marker fails.
  return QvLe16(image + QvSaveMarkerOffset(slot)) == kQvSaveMarker &&
         QvLe16(image + QvSaveSumOffset(slot)) == QvSaveSlotSum(image, slot);
}

int QvSaveSlotValid(const uint8_t* image, int32_t length, int32_t slot) {
  if (const QvMenuServices* s = QvMenuServicesGet(); s->saveSlotValid)
    return s->saveSlotValid(s->user, image, length, slot);
  return SlotValid(image, length, slot);
}

// C2/CF37
int32_t QvSaveSlotWrite(uint8_t* image, int32_t length, int32_t slot, QvWram* w) {
  if (const QvMenuServices* s = QvMenuServicesGet(); s->saveSlotWrite)
    return s->saveSlotWrite(s->user, image, length, slot, w);
  if (Refused(image, length, slot) || !w) return 0;
  // Raised before the copy, since $299C lies in the first region and the slot must hold the new
  // count.
  const uint16_t count = QvWramRead16(w, 0x7E0000 + kSaveCount);
  if (count != 0xFFFF) QvWramWrite16(w, 0x7E0000 + kSaveCount, uint16_t(count + 1));
  QvWramWrite8(w, 0x7E0414, uint8_t(slot));
  uint8_t* s = image + QvSaveSlotOffset(slot);
  const uint8_t* ram = QvWramBytes(w);
  for (const QvSaveRegion& r : kQvSaveRegionTable) memcpy(s + r.slotOffset, ram + (r.address - kQvWramBase), r.length);
  // Summed after the copy and over all 2,560 bytes, so the 460 bytes past the regions count with
  // whatever the image already held.
  QvPutLe16(image + QvSaveSumOffset(slot), QvSaveChecksum(s));
  QvPutLe16(image + QvSaveMarkerOffset(slot), kQvSaveMarker);
  image[kQvSaveLastSlot] = uint8_t(slot);
  // With both at 5 the image's byte becomes 6 while $299E stays 5, so saving again from the same
  // state does not raise it further.
  if (image[kQvSaveGeneration] == QvWramRead8(w, 0x7E299E)) image[kQvSaveGeneration]++;
  return kQvSaveSlotWritten;
}

// FF/FAA3
int32_t QvSaveSlotLoad(const uint8_t* image, int32_t length, int32_t slot, QvWram* w) {
  if (const QvMenuServices* s = QvMenuServicesGet(); s->saveSlotLoad)
    return s->saveSlotLoad(s->user, image, length, slot, w);
  if (Refused(image, length, slot) || !w) return 0;
  const uint8_t* s = image + QvSaveSlotOffset(slot);
  uint8_t* ram = QvWramBytes(w);
  for (const QvSaveRegion& r : kQvSaveRegionTable) {
    memcpy(ram + (r.address - kQvWramBase), s + r.slotOffset, r.length);
    // memcpy goes around the QvWramWrite calls, so each copied range is reported separately.
    QvWramWritten(r.address, r.length);
  }
  // What the game's own copy loop leaves behind.
  QvWramWrite16(w, 0x7E0000, 0x2C7C);
  QvWramWrite16(w, 0x7E007B, uint32_t(0x6000 + QvSaveSlotOffset(slot)));  // the slot at $30:6000 + offset
  QvWramWrite8(w, 0x7E9690, 0x54);
  QvWramWrite8(w, 0x7E9691, 0x7E);
  QvWramWrite16(w, 0x7E9692, 0x6B30);
  memcpy(ram + 0x9890, kLoadRegionTable, sizeof kLoadRegionTable);
  QvWramWritten(0x7E9890, int(sizeof kLoadRegionTable));
  return kQvSaveSlotWritten;
}

// A null out still gets the answer whether the slot is listed. With out given, a refused slot
// leaves it zeroed.
int QvSaveSlotSummaryRead(const QvMenuContext* c, int32_t slot, QvSaveSlotSummary* out) {
  if (const QvMenuServices* s = QvMenuServicesGet(); s->saveSlotSummaryRead)
    return s->saveSlotSummaryRead(s->user, c, slot, out);
  if (out) *out = QvSaveSlotSummary{};
  if (!c || Refused(c->sram, c->sramSize, slot)) return 0;
  // The marker alone lists a slot: a bad sum still shows what it holds.
  if (QvLe16(c->sram + QvSaveMarkerOffset(slot)) != kQvSaveMarker) return 0;
  const uint8_t* s = c->sram + QvSaveSlotOffset(slot);
  const uint8_t lead = s[0x580];  // the first party entry ($2980)
  if (lead & 0x80) return 0;
  if (!out) return 1;
  out->used = 1;
  out->member = lead & 7;
  // Records start at slot byte 0x200 and the level is at +0x12: member 3's is at 0x212 + 240 =
  // 0x302.
  out->level = s[0x212 + 80 * out->member];
  out->location = QvLe16(s + 0x5F3) & 0x1FF;
  out->gold = int32_t(QvLe24(s + 0x5E0));
  const uint16_t count = QvLe16(s + 0x59C);
  out->saveCount = count >= 1000 ? 999 : count;
  // Each time value is two decimal digits, units first: bytes 7 and 1 make 17 hours.
  out->hours = s[0x5E7] + 10 * s[0x5E8];
  out->minutes = s[0x5E5] + 10 * s[0x5E6];
  return 1;
}

int QvMenuSaveAllowed(QvWram* w) {
  if (const QvMenuServices* s = QvMenuServicesGet(); s->saveAllowed) return s->saveAllowed(s->user, w);
  if (!w) return 0;
  const int place = QvWramRead16(w, 0x7E0100) >= 0x1F0 || (QvWramRead8(w, 0x7F01CF) & 0x80);
  // The three bytes are merged because bit 6 in any one of them forbids saving.
  const uint8_t busy = QvWramRead8(w, 0x7E0294) | QvWramRead8(w, 0x7E0299) | QvWramRead8(w, 0x7E029E);
  return place && !(busy & 0x40) ? 1 : 0;
}

// C2/8D6A
int32_t QvSaveBootScan(const uint8_t* image, int32_t length, QvWram* w, const uint8_t* records,
                       int32_t recordsLength) {
  for (int32_t slot = 0; slot < kQvSaveSlots; slot++) {
    // The first valid slot ends the scan. Nothing is loaded from it here; only the reset runs.
    if (!QvSaveSlotValid(image, length, slot)) continue;
    QvSaveBootReset(w);
    return 2;
  }
  QvPartyNewGameInit(w, records, recordsLength);
  return 0;
}

void QvSaveSlotStylesChoose(const QvMenuContext* c, const int32_t* styles, int32_t sets[kQvSaveSlots]) {
  if (!sets) return;
  for (int32_t slot = 0; slot < kQvSaveSlots; slot++) {
    if (styles) {
      sets[slot] = styles[slot] & 7;
      continue;
    }
    // A slot rule of its own may call a slot valid over a missing image.
    const bool valid = c && c->sram && c->sramSize >= kQvSaveImageBytes && QvSaveSlotValid(c->sram, c->sramSize, slot);
    sets[slot] = valid ? c->sram[QvSaveSlotOffset(slot) + 0x591] & 7 : 0;  // $2991
  }
}
