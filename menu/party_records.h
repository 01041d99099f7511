// The party's work-RAM layouts as the menus read and change them: the bag,
// the members' 80-byte records, the party order, the recruited mask and the
// gold, at the game's own addresses.
#pragma once

#include <cstddef>
#include <cstdint>

#include "field/wram.h"

// The bag: item id of slot s at $2400 + s, its count at $2500 + s. The game
// scans all 256 id bytes for a free one, but only slots 0-241 are the bag.
struct QvInventory {
  uint8_t ids[256];
  uint8_t counts[256];
};
static_assert(sizeof(QvInventory) == 512);

inline constexpr uint32_t kQvBagIds = 0x7E2400;
inline constexpr uint32_t kQvBagCounts = 0x7E2500;
inline constexpr int32_t kQvBagSlots = 242;
inline constexpr int32_t kQvBagCountMax = 99;

// One member's record at $2600 + 80 x member (members 0-7). Words are
// little-endian byte pairs: the record has no alignment of its own.
struct QvCharRecord {
  uint8_t member;        // +$00 low 3 bits
  uint8_t _01[2];
  uint8_t hp[2];         // +$03
  uint8_t hpBase[2];     // +$05 base maximum HP
  uint8_t mp[2];         // +$07
  uint8_t mpMax[2];      // +$09
  uint8_t stats[7];      // +$0B-+$11 the base stats (the tabs raise them as words)
  uint8_t level;         // +$12
  uint8_t _13[0x14];
  uint8_t armour[2];     // +$27, +$28
  uint8_t weapon;        // +$29
  uint8_t accessory;     // +$2A
  uint8_t _2B[4];
  uint8_t tabUses[7];    // +$2F-+$35
  uint8_t derived[7];    // +$36-+$3C
  uint8_t attack;        // +$3D
  uint8_t defence;       // +$3E
  uint8_t hpMax[2];      // +$3F
  uint8_t _41[0x0F];
};
static_assert(sizeof(QvCharRecord) == 80);
static_assert(offsetof(QvCharRecord, hp) == 0x03 && offsetof(QvCharRecord, hpBase) == 0x05);
static_assert(offsetof(QvCharRecord, mp) == 0x07 && offsetof(QvCharRecord, mpMax) == 0x09);
static_assert(offsetof(QvCharRecord, stats) == 0x0B && offsetof(QvCharRecord, level) == 0x12);
static_assert(offsetof(QvCharRecord, armour) == 0x27 && offsetof(QvCharRecord, weapon) == 0x29);
static_assert(offsetof(QvCharRecord, accessory) == 0x2A && offsetof(QvCharRecord, tabUses) == 0x2F);
static_assert(offsetof(QvCharRecord, derived) == 0x36 && offsetof(QvCharRecord, attack) == 0x3D);
static_assert(offsetof(QvCharRecord, defence) == 0x3E && offsetof(QvCharRecord, hpMax) == 0x3F);

inline constexpr uint32_t kQvCharRecords = 0x7E2600;
inline constexpr int32_t kQvCharRecordCount = 8;
inline constexpr uint32_t kQvPartyOrder = 0x7E2980;  // 0-2 active, 3-8 reserve; bit 7 = empty
inline constexpr int32_t kQvPartyOrderLen = 9;
inline constexpr uint32_t kQvRecruited = 0x7E29AF;  // bit (7 - member) per member who joined
inline constexpr uint32_t kQvGold = 0x7E2C53;       // 24 bits

// Member m's record inside the image (members 0-7), else null.
inline QvCharRecord* QvCharRecordOf(QvWram* w, int32_t m) {
  if (!w || m < 0 || m >= kQvCharRecordCount) return nullptr;
  return reinterpret_cast<QvCharRecord*>(w->bytes + (kQvCharRecords - kQvWramBase) + 80 * uint32_t(m));
}
inline const QvCharRecord* QvCharRecordOf(const QvWram* w, int32_t m) {
  return QvCharRecordOf(const_cast<QvWram*>(w), m);
}

inline uint16_t QvCharWord(const uint8_t p[2]) { return uint16_t(p[0] | p[1] << 8); }
inline void QvCharWordSet(uint8_t p[2], uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
