/*
 * Moves members between the three active and six reserve slots, changes their equipment and
 * health, and derives the palette and combination data that follow from them. A request enters
 * through QvFieldPartyOp, which stores both arguments in work RAM, runs the routine for the kind,
 * stores the result and then calls QvFieldPartyRefresh. An empty slot has bit 7 set but may keep
 * its old member number, so a search for the plain number passes over it. Equip reads its
 * arguments from $04C0/$04C9 and not from parameters, so they must be stored first.
 */
#include "field/party_routines.h"

#include "data/rom_view.h"
#include "field/inventory.h"
#include "field/wram.h"

namespace {

constexpr uint32_t kSlots = 0x7E2980;  // 0-2 active, 3-8 reserve; bit 7 = empty
constexpr uint32_t kRosterBits = 0x7E29AF;
constexpr uint32_t kLearned = 0x7E2837;
constexpr uint32_t kGear = 0x7E2857;
constexpr uint32_t kArg1 = 0x7E04C0;
constexpr uint32_t kResult = 0x7E04C1;
constexpr uint32_t kResultHigh = 0x7E04C2;
constexpr uint32_t kArg2 = 0x7E04C9;
constexpr uint32_t kComboFlags = 0x7E04A4;

// ROM tables (file offsets).
constexpr int32_t kMemberBits = 0x3FF9BB;
constexpr int32_t kColourIndex = 0x0D6CEC;
constexpr int32_t kColourSets = 0x114B00;
constexpr int32_t kComboMasks = 0x0C2983;
constexpr int32_t kComboNumbers = 0x0C2953;
constexpr int32_t kCategoryBase = 0x288A7;
constexpr int32_t kSlotOffsets = 0x2894F;
constexpr int32_t kSlotOffsetsEnd = 0x28952;
constexpr int32_t kDefaultsFromOffsets = 0x490;
constexpr int32_t kComboScanMinLen = 0x3FF9C4;

struct Rom {
  const uint8_t* image;
  int32_t len;
  uint8_t Byte(int32_t off) const { return QvRomByte(image, len, off); }
};

struct Found {
  uint32_t slot;
  uint8_t result;
};

}  // namespace

static uint8_t Ram(const QvWram* w, uint32_t a) { return QvWramRead8(w, a); }

// A record byte: record is the 16-bit address in bank $7E.
static uint32_t RecordAt(uint32_t record, uint32_t k) { return 0x7E0000 | ((record + k) & 0xFFFF); }

// The first of the first n slots holding m: its index and 0; none: n and 255.
static Found Find(QvWram* w, uint32_t n, uint8_t m) {
  // The search length, 3 or 9, stays in $04C2 beside the result; QvFieldPartyOp overwrites it only
  // for the two heals and the equip.
  QvWramWrite8(w, kResultHigh, n);
  for (uint32_t i = 0; i < n; ++i)
    if (Ram(w, kSlots + i) == m) return {i, 0};
  return {n, 255};
}

// The place step: m takes slot s and its bit joins the roster bits.
static uint8_t Place(QvWram* w, const Rom& rom, uint32_t s, uint8_t m) {
  QvWramWrite8(w, kRosterBits, Ram(w, kRosterBits) | rom.Byte(kMemberBits + m));
  QvWramWrite8(w, kSlots + s, m);
  return m;
}

// x goes to the head of the reserve, each slot passing its old value on
// until an empty one has been overwritten or slot 8 is passed.
static uint8_t ReserveInsert(QvWram* w, uint8_t x) {
  uint8_t carried = x;
  // With slots 3-5 holding 4, $85, 6 and x = 2, slot 3 takes 2, slot 4 takes 4 and the loop stops
  // because $85 was empty; slot 5 keeps 6 and $85 is returned. With six full slots the return
  // value is the member pushed out of slot 8.
  for (uint32_t s = 3; s <= 8; ++s) {
    const uint8_t old = Ram(w, kSlots + s);
    QvWramWrite8(w, kSlots + s, carried);
    carried = old;
    if (old & 0x80) break;
  }
  return carried;
}

// Bit 7 is added to the slot and the number stays below it, so member 5 leaves $85, which counts
// as empty. A member in none of the nine slots gives 255 and no write to the slots.
static uint8_t Unavailable(QvWram* w, uint8_t m) {
  const Found f = Find(w, 9, m);
  if (f.result) return 255;
  const uint8_t v = Ram(w, kSlots + f.slot) | 0x80;
  QvWramWrite8(w, kSlots + f.slot, v);
  return v;
}

static uint8_t Join(QvWram* w, const Rom& rom, uint8_t m) {
  // Emptying the member's present slot first keeps it from standing in two slots, and gives the
  // reserve shift a gap to end in: with 0, 1, 2 active and 3, 4 in reserve, joining 4 gives 0, 1,
  // 4 and 2, 3.
  Unavailable(w, m);
  for (uint32_t s = 0; s < 3; ++s)
    if (Ram(w, kSlots + s) & 0x80) return Place(w, rom, s, m);
  // A full party: slot 2's member makes way, without the place step.
  const uint8_t previous = Ram(w, kSlots + 2);
  QvWramWrite8(w, kSlots + 2, m);
  return ReserveInsert(w, previous);
}

static uint8_t Leave(QvWram* w, uint8_t m) {
  const Found f = Find(w, 3, m);
  if (f.result) return 255;
  // The later active members close up, so no hole opens in front of them: 0, 1, 2 without 0
  // becomes 1, 2, $82, the last slot keeping a number under its empty bit.
  for (uint32_t s = f.slot; s < 2; ++s) QvWramWrite8(w, kSlots + s, Ram(w, kSlots + s + 1));
  QvWramWrite8(w, kSlots + 2, Ram(w, kSlots + 2) | 0x80);
  return ReserveInsert(w, m);
}

static uint8_t AddReserve(QvWram* w, const Rom& rom, uint8_t m) {
  if (Find(w, 9, m).result == 0) return 0;
  for (uint32_t s = 3; s <= 8; ++s)
    if (Ram(w, kSlots + s) & 0x80) return Place(w, rom, s, m);
  return 255;  // no empty reserve slot
}

void QvFieldCharHpMax(QvWram* w, uint32_t record) {
  if (!w) return;
  const uint16_t v = QvWramRead8(w, RecordAt(record, 5)) | uint16_t(QvWramRead8(w, RecordAt(record, 6)) << 8);
  const uint8_t gear = Ram(w, RecordAt(record, 42));
  uint16_t hp = v;
  // The sum is cut to 16 bits before the limit of 999 applies. A base of 500 gives 750 here and
  // 625 with $A0, while 800 gives 1200 here and then 999.
  if (gear == 0xA1) hp = uint16_t(v + v / 2);
  else if (gear == 0xA0) hp = uint16_t(v + v / 4);
  if (hp > 999) hp = 999;
  QvWramWrite8(w, RecordAt(record, 3), hp & 0xFF);
  QvWramWrite8(w, RecordAt(record, 4), hp >> 8);
}

// A category limit; 255 past the image.
static uint8_t Limit(const Rom& rom, int32_t off) { return off < rom.len ? rom.Byte(off) : 255; }

// Member a ($04C0) puts on item c ($04C9); c = 0 puts the default equipment
// back. The member's HP word after the change, or 4 for an item of no
// category.
static uint16_t Equip(QvWram* w, const Rom& rom) {
  const uint8_t a = Ram(w, kArg1), c = Ram(w, kArg2);
  QvWramWrite8(w, 0x7E04CB, 1);
  QvWramWrite8(w, 0x7E04C5, c);
  // i becomes the first category whose upper limit lies above c, and 4 when c reaches all four
  // limits; such an item returns before any equipment changes, though the scratch bytes are
  // written.
  uint32_t i = 0;
  if (c != 0) {
    while (i < 4 && c >= Limit(rom, kCategoryBase + 1 + int32_t(i))) ++i;
    QvWramWrite8(w, 0x7E04CF, 0);
    QvWramWrite8(w, 0x7E04CE, uint8_t(c - Limit(rom, kCategoryBase + int32_t(i))));
    QvWramWrite8(w, 0x7E04CC, i);
    QvWramWrite8(w, 0x7E04CD, 0);
    if (i == 4) return 4;
  }
  // Because $2600 has a zero low byte, the offset's low byte is also the address's: member 4 gives
  // 80 x 4 = $0140, so $04C3 = $40 and $04C4 = $27.
  const uint32_t record = (0x2600 + 80 * uint32_t(a)) & 0xFFFF;
  QvWramWrite8(w, 0x7E04C3, (80 * uint32_t(a)) & 0xFF);
  QvWramWrite8(w, 0x7E04C4, record >> 8);
  // Only members 0-6 have records; another member's would lie over the
  // learned bits and the gear flags.
  if (a >= kQvPartyMembers) return 0;
  if (c != 0) {
    const uint32_t slot = RecordAt(record, rom.Byte(kSlotOffsets + int32_t(i)));
    // The worn item goes back to the bag while the slot still holds its number; after the write
    // below it would be lost.
    QvFieldItemGive(w, Ram(w, slot));
    QvWramWrite8(w, slot, c);
    QvFieldItemTake(w, c);
  } else {
    // Member 5 keeps the item of the first slot.
    for (int32_t p = a == 5 ? kSlotOffsets + 1 : kSlotOffsets; p <= kSlotOffsetsEnd; ++p)
      QvWramWrite8(w, RecordAt(record, rom.Byte(p)), rom.Byte(p + kDefaultsFromOffsets));
    QvWramWrite8(w, 0x7E04CC, 4);
    QvWramWrite8(w, 0x7E04CD, 4);
  }
  // The maximum depends on byte +42, so it is worked out after the gear bytes are written. It also
  // means that a change of equipment refills the member's HP.
  QvFieldCharHpMax(w, record);
  return QvWramRead16(w, RecordAt(record, 3));
}

uint8_t QvFieldPartyRefresh(QvWram* w, const uint8_t* image, int32_t len) {
  if (!w) return 0;
  const Rom rom{image, len};
  for (uint32_t i = 0; i < 3; ++i) {
    const uint8_t m = Ram(w, kSlots + i);
    if (m & 0x80) continue;
    const uint8_t set = Ram(w, QvCharRecordAddr(m) + 41);
    QvWramWrite8(w, 0x7E041B, set);
    QvWramWrite8(w, 0x7E041C, 0);
    const int32_t from = kColourSets + 6 * int32_t(rom.Byte(kColourIndex + set));
    for (uint32_t k = 0; k < 6; ++k) QvWramWrite8(w, 0x7E21BA + 32 * i + k, rom.Byte(from + int32_t(k)));
  }
  // Without the scan the flags $04A4-$04A8 keep their former values, and the gear loop below still
  // reads them.
  if (len >= kComboScanMinLen) {
    uint8_t away = 0xFE;  // bits of the members not in the nine slots
    for (uint32_t s = 0; s < 9; ++s) {
      const uint8_t m = Ram(w, kSlots + s);
      if (!(m & 0x80)) away &= uint8_t(~rom.Byte(kMemberBits + m));
    }
    QvWramWrite8(w, 0x7E04A3, away);
    for (uint32_t k = 0; k < 5; ++k) {
      QvWramWrite8(w, 0x7E04A0, k);
      QvWramWrite8(w, kComboFlags + k, 0);
      if (rom.Byte(kComboMasks + int32_t(k)) & away) continue;
      QvWramWrite8(w, 0x7E04A1, 3);
      bool learned = true;
      for (uint32_t j = 0; j < 3 && learned; ++j) {
        // Combination numbers count from 1: number 12 gives b = 11, hence bit entry 3 for the byte
        // at $2838. The highest b, 255, reads $2856, just below the gear flags.
        const uint8_t b = uint8_t(rom.Byte(kComboNumbers + int32_t(3 * k + j)) - 1);
        QvWramWrite8(w, 0x7E04A2, b);
        learned = (Ram(w, kLearned + b / 8) & rom.Byte(kMemberBits + (b & 7))) != 0;
      }
      if (learned) QvWramWrite8(w, kComboFlags + k, 1);
    }
  }
  for (uint32_t k = 0; k < 5; ++k) QvWramWrite8(w, kGear + k, 0);
  int value = -1;
  for (int m = 0; m < kQvPartyMembers; ++m) {
    const uint8_t gear = Ram(w, QvCharRecordAddr(m) + 42);
    if (gear < 0xAE || gear > 0xB2) continue;
    // $AE-$B2 match the five combinations in order: $B0 looks at $04A6 and sets $2859. The value
    // is kept even when the flag stays 0.
    value = gear;
    if (Ram(w, kComboFlags + (gear - 0xAE))) QvWramWrite8(w, kGear + (gear - 0xAE), 0x80);
  }
  return value >= 0 ? uint8_t(value) : Ram(w, 0x7E285C);
}

uint16_t QvFieldPartyOp(QvWram* w, const uint8_t* image, int32_t len, int32_t kind, int32_t arg1, int32_t arg2,
                        int32_t* refresh) {
  if (!w) return 0;
  const Rom rom{image, len};
  const uint8_t m = uint8_t(arg1);
  QvWramWrite8(w, kArg1, m);
  QvWramWrite8(w, kArg2, uint8_t(arg2));
  uint16_t result = 0;
  switch (kind) {
    case kQvPartyFindActive:
      result = Find(w, 3, m).result;
      break;
    case kQvPartyJoin:
      result = Join(w, rom, m);
      break;
    case kQvPartyLeave:
      result = Leave(w, m);
      break;
    case kQvPartyFindRoster:
      result = Find(w, 9, m).result;
      break;
    case kQvPartyAddReserve:
      result = AddReserve(w, rom, m);
      break;
    case kQvPartyUnavailable:
      result = Unavailable(w, m);
      break;
    case kQvPartyHealHp:
      for (int k = 0; k < kQvPartyMembers; ++k) QvFieldCharHpMax(w, QvCharRecordAddr(k) & 0xFFFF);
      break;
    case kQvPartyHealMp:
      for (int k = 0; k < kQvPartyMembers; ++k)
        QvWramWrite8(w, QvCharRecordAddr(k) + 7, Ram(w, QvCharRecordAddr(k) + 9));
      break;
    case kQvPartyEquip:
      result = Equip(w, rom);
      break;
    case kQvPartyCreationFinish:
      result = 22;
      break;
    default:
      result = QvFieldItemCount(w);
      break;
  }
  if (kind == kQvPartyHealHp || kind == kQvPartyHealMp) {
    QvWramWrite8(w, kResult, 0);
    QvWramWrite8(w, kResultHigh, 0);
  } else if (kind == kQvPartyEquip) {
    QvWramWrite8(w, kResult, result & 0xFF);
    QvWramWrite8(w, kResultHigh, result >> 8);
  } else {
    QvWramWrite8(w, kResult, result & 0xFF);
  }
  const uint8_t value = QvFieldPartyRefresh(w, image, len);
  if (refresh) *refresh = value;
  return result;
}
