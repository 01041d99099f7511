// The party's test world: the table pack's item, equipment and character
// tables filled with made-up values (saved and put back by a scope), and
// work-RAM party images (members' records, the party order, the bag and the
// gold) written at the game's addresses. Nothing in it comes from the game.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>

#include "menu/party_records.h"

// The effect kinds and the first consumable id the fixture's pack sets.
inline constexpr int32_t kQvTestFxNone = 0;
inline constexpr int32_t kQvTestFxHp = 1;
inline constexpr int32_t kQvTestFxMp = 2;
inline constexpr int32_t kQvTestFxFull = 3;
inline constexpr int32_t kQvTestFxTab = 4;
inline constexpr int32_t kQvTestFxBase = 189;  // consumables 189-208

// The standard pack's items (each id inside its slot's range).
inline constexpr int32_t kQvTestTonic = 189;      // HP +50, one member
inline constexpr int32_t kQvTestEther = 190;      // MP +20, one member
inline constexpr int32_t kQvTestElixir = 191;     // full HP and MP, one member
inline constexpr int32_t kQvTestHealAll = 192;    // HP +200, the whole party
inline constexpr int32_t kQvTestFullHp = 193;     // full HP only (pool bit 0)
inline constexpr int32_t kQvTestCheckout = 200;   // HP +10, usable only past the gate
inline constexpr int32_t kQvTestTabPower = 204;   // a tab of kind 2
inline constexpr int32_t kQvTestTabSpeed = 205;   // a tab of kind 1
inline constexpr int32_t kQvTestTabMagic = 206;   // a tab of kind 6

// Equipment slot ranges [first, end): 0 and 1 armour, 2 weapons, 3 accessories.
inline constexpr int32_t kQvTestArmourFirst = 91, kQvTestArmourEnd = 123;
inline constexpr int32_t kQvTestHelmFirst = 124, kQvTestHelmEnd = 148;
inline constexpr int32_t kQvTestWeaponFirst = 1, kQvTestWeaponEnd = 90;
inline constexpr int32_t kQvTestAccessoryFirst = 149, kQvTestAccessoryEnd = 189;

// Saves every table and #define variable the party rules read, fills them
// with the standard pack below, and puts the saved ones back when it ends.
//
// The standard pack: kinds and base as above; qvItemProp bit 1 on every
// consumable; organize ranges 189/20, 1/89, 91/32, 124/24, 149/40; slot
// offsets $27, $28, $29, $2A; every item wearable by everyone; power
// (id % 40) + 1 for ids 1-147 (0 for 90 and 123); stat numbers 0-6 with cap
// 99 each; no bonus sets; qvEqRuen[k] = k; qvTechRng[k] = k.
class QvTestPartyTables {
 public:
  QvTestPartyTables();
  ~QvTestPartyTables();
  QvTestPartyTables(const QvTestPartyTables&) = delete;
  QvTestPartyTables& operator=(const QvTestPartyTables&) = delete;

 private:
  struct Saved;
  std::unique_ptr<Saved> saved_;
};

// One consumable's effect (id from kQvTestFxBase for 20 ids).
struct QvTestItemFx {
  int32_t kind;
  int32_t amount;
  int32_t all;   // whole party
  int32_t pool;  // bit 0 HP, bit 1 MP (full restores)
  int32_t nib;   // multiplier nibble and flags
  int32_t dbf;   // power byte
};
void QvTestItemFxSet(int32_t id, const QvTestItemFx& fx);
void QvTestItemPropSet(int32_t id, uint8_t bits);
void QvTestEqPowerSet(int32_t id, uint8_t power);
// Who may wear the item: bit (7 - member) per member.
void QvTestEqMaskSet(int32_t id, uint8_t mask);
// Bonus set `set` (1-255): the amount and the stat bits (bit 7 - k for the
// k-th entry of qvEqStatOff); the item wears it.
void QvTestEqBonusSet(int32_t id, int32_t set, uint8_t amount, uint8_t statBits);
void QvTestEqStatCapSet(int32_t k, uint8_t cap);
// Row id of qvItemDesc (at most 35 letters).
void QvTestItemDescSet(int32_t id, const char* text);

// A member's record as the tests write it; the rest of the 80 bytes stays 0.
struct QvTestMember {
  int32_t level = 1;
  int32_t hp = 100, hpBase = 100, mp = 10, mpMax = 10;
  uint8_t stats[7] = {10, 10, 10, 10, 10, 10, 10};
  uint8_t armour = 0, helm = 0, weapon = 0, accessory = 0;
};
// Writes member m's record (member number m at +$00; the maximum HP +$3F =
// hpBase).
void QvTestMemberPut(QvWram* w, int32_t m, const QvTestMember& member);
// The party order: the entries given, the rest empty ($80). Each member
// listed also gets its recruited bit.
void QvTestPartyOrderPut(QvWram* w, std::initializer_list<int32_t> entries);
void QvTestBagPut(QvWram* w, int32_t slot, int32_t id, int32_t count);
void QvTestBagClear(QvWram* w);
void QvTestGoldPut(QvWram* w, uint32_t gold);
