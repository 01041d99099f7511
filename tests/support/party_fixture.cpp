/*
 * Swaps the engine's global item, equipment and tech tables for small made-up ones while a
 * QvTestPartyTables lives, and writes party members, order, bag and gold into a work-RAM image.
 * The constructor saves the tables and effect kinds, clears the tables and fills them; the
 * destructor copies the saved values back. The item and equipment setters write to the same
 * globals, so call them while such an object exists, or their changes stay for later tests.
 * Work-RAM writes are not undone.
 */
#include "support/party_fixture.h"

#include <cstring>
#include <vector>

#include "data/table_registry.h"

namespace {

struct Table {
  uint8_t* bytes;
  size_t size;
};

// Every table written in the constructor or by a setter has to be listed here; otherwise its
// changes would outlive the fixture. The sizes come from sizeof, so the entries must be real
// arrays, not pointers.
const Table kTables[] = {
    {qvItemFxKind, sizeof qvItemFxKind}, {qvItemFxAmt, sizeof qvItemFxAmt},
    {qvItemFxAll, sizeof qvItemFxAll},   {qvItemFxPool, sizeof qvItemFxPool},
    {qvItemFxNib, sizeof qvItemFxNib},   {qvItemFxDbf, sizeof qvItemFxDbf},
    {qvItemProp, sizeof qvItemProp},     {qvItemDesc, sizeof qvItemDesc},
    {qvOrgStart, sizeof qvOrgStart},     {qvOrgLen, sizeof qvOrgLen},
    {qvEqSheetOff, sizeof qvEqSheetOff}, {qvEqRange, sizeof qvEqRange},
    {qvEqMask, sizeof qvEqMask},         {qvEqPower, sizeof qvEqPower},
    {qvEqBonusIdx, sizeof qvEqBonusIdx}, {qvEqBonusSet, sizeof qvEqBonusSet},
    {qvEqStatOff, sizeof qvEqStatOff},   {qvEqStatCap, sizeof qvEqStatCap},
    {qvEqRuen, sizeof qvEqRuen},         {qvTechRng, sizeof qvTechRng},
    {qvCharBase, sizeof qvCharBase},
};

int32_t* const kKinds[] = {&ITFX_NONE, &ITFX_HP, &ITFX_MP, &ITFX_FULL, &ITFX_TAB, &ITFX_BASE};

// Effect tables are indexed from kQvTestFxBase, not by item id; -1 marks an id outside the ITFX_N
// entries.
int32_t FxIndex(int32_t id) {
  const int32_t k = id - kQvTestFxBase;
  return k >= 0 && k < ITFX_N ? k : -1;
}

}  // namespace

struct QvTestPartyTables::Saved {
  std::vector<std::vector<uint8_t>> tables;
  int32_t kinds[6];
};

// Saving comes before clearing, table by table. If two of these objects overlap, destroy the later
// one first, since it saved the earlier one's values.
QvTestPartyTables::QvTestPartyTables() : saved_(new Saved) {
  for (const Table& t : kTables) {
    saved_->tables.emplace_back(t.bytes, t.bytes + t.size);
    memset(t.bytes, 0, t.size);
  }
  for (int k = 0; k < 6; k++) saved_->kinds[k] = *kKinds[k];
  ITFX_NONE = kQvTestFxNone, ITFX_HP = kQvTestFxHp, ITFX_MP = kQvTestFxMp;
  ITFX_FULL = kQvTestFxFull, ITFX_TAB = kQvTestFxTab, ITFX_BASE = kQvTestFxBase;

  QvTestItemFxSet(kQvTestTonic, {kQvTestFxHp, 50, 0, 0, 0, 0});
  QvTestItemFxSet(kQvTestEther, {kQvTestFxMp, 20, 0, 0, 0, 0});
  QvTestItemFxSet(kQvTestElixir, {kQvTestFxFull, 0, 0, 3, 0, 0});
  QvTestItemFxSet(kQvTestHealAll, {kQvTestFxHp, 200, 1, 0, 0, 0});
  QvTestItemFxSet(kQvTestFullHp, {kQvTestFxFull, 0, 0, 1, 0, 0});
  QvTestItemFxSet(kQvTestCheckout, {kQvTestFxHp, 10, 0, 0, 0, 0});
  QvTestItemFxSet(kQvTestTabPower, {kQvTestFxTab, 0, 0, 0, 0, 0});
  QvTestItemFxSet(kQvTestTabSpeed, {kQvTestFxTab, 0, 0, 0, 0, 0});
  QvTestItemFxSet(kQvTestTabMagic, {kQvTestFxTab, 0, 0, 0, 0, 0});
  for (int32_t id = kQvTestFxBase; id < kQvTestFxBase + ITFX_N; id++) qvItemProp[id] |= 0x02;

  const uint8_t starts[5] = {uint8_t(kQvTestFxBase), kQvTestWeaponFirst, kQvTestArmourFirst, kQvTestHelmFirst,
                             kQvTestAccessoryFirst};
  // The end constants are exclusive, so a length is end minus first.
  const uint8_t lens[5] = {uint8_t(ITFX_N), kQvTestWeaponEnd - kQvTestWeaponFirst,
                           kQvTestArmourEnd - kQvTestArmourFirst, kQvTestHelmEnd - kQvTestHelmFirst,
                           kQvTestAccessoryEnd - kQvTestAccessoryFirst};
  memcpy(qvOrgStart, starts, 5);
  memcpy(qvOrgLen, lens, 5);
  const uint8_t sheet[4] = {0x27, 0x28, 0x29, 0x2A};
  memcpy(qvEqSheetOff, sheet, 4);
  // First and end pairs in the order armour, helm, weapon, accessory, which differs from the order
  // of the starts above.
  const uint8_t ranges[8] = {kQvTestArmourFirst, kQvTestArmourEnd, kQvTestHelmFirst,      kQvTestHelmEnd,
                             kQvTestWeaponFirst, kQvTestWeaponEnd, kQvTestAccessoryFirst, kQvTestAccessoryEnd};
  memcpy(qvEqRange, ranges, 8);
  memset(qvEqMask, 0xFF, sizeof qvEqMask);
  // Powers run from 1 to 40 and repeat: id 39 gets 40, id 40 gets 1. Id 0 keeps the cleared 0, and
  // ids 90 and 123 are set back to 0 below.
  for (int32_t id = 1; id < 148; id++) qvEqPower[id] = uint8_t(id % 40 + 1);
  qvEqPower[90] = qvEqPower[123] = 0;
  for (int k = 0; k < 7; k++) qvEqStatOff[k] = uint8_t(k), qvEqStatCap[k] = 99;
  // Only the even byte of each pair is set; the odd one stays 0 from the clearing.
  for (int k = 0; k < 100; k++) qvEqRuen[2 * k] = uint8_t(k);
  // The cast wraps after 255, so entries 256-271 repeat 0-15.
  for (int k = 0; k < 272; k++) qvTechRng[k] = uint8_t(k);
}

QvTestPartyTables::~QvTestPartyTables() {
  size_t i = 0;
  // The copies are matched by position, so this loop must walk kTables in the order the
  // constructor did.
  for (const Table& t : kTables) memcpy(t.bytes, saved_->tables[i++].data(), t.size);
  for (int k = 0; k < 6; k++) *kKinds[k] = saved_->kinds[k];
}

void QvTestItemFxSet(int32_t id, const QvTestItemFx& fx) {
  const int32_t k = FxIndex(id);
  if (k < 0) return;
  qvItemFxKind[k] = uint8_t(fx.kind);
  // The amount is stored low byte first: 300 becomes 2C 01.
  qvItemFxAmt[2 * k] = uint8_t(fx.amount), qvItemFxAmt[2 * k + 1] = uint8_t(fx.amount >> 8);
  qvItemFxAll[k] = uint8_t(fx.all);
  qvItemFxPool[k] = uint8_t(fx.pool);
  qvItemFxNib[k] = uint8_t(fx.nib);
  qvItemFxDbf[k] = uint8_t(fx.dbf);
}

void QvTestItemPropSet(int32_t id, uint8_t bits) {
  if (id >= 0 && id < int32_t(sizeof qvItemProp)) qvItemProp[id] = bits;
}

void QvTestEqPowerSet(int32_t id, uint8_t power) {
  if (id >= 0 && id < int32_t(sizeof qvEqPower)) qvEqPower[id] = power;
}

void QvTestEqMaskSet(int32_t id, uint8_t mask) {
  if (id >= 0 && id < int32_t(sizeof qvEqMask)) qvEqMask[id] = mask;
}

void QvTestEqBonusSet(int32_t id, int32_t set, uint8_t amount, uint8_t statBits) {
  // Set 0 is refused because every id without a bonus points to it after the clearing; filling it
  // would give them all that bonus. Ids that share a set also share its latest values.
  if (id < 0 || id >= int32_t(sizeof qvEqBonusIdx) || set < 1 || set > 255) return;
  qvEqBonusIdx[id] = uint8_t(set);
  qvEqBonusSet[2 * set] = statBits;
  qvEqBonusSet[2 * set + 1] = amount;
}

void QvTestEqStatCapSet(int32_t k, uint8_t cap) {
  if (k >= 0 && k < 7) qvEqStatCap[k] = cap;
}

void QvTestItemDescSet(int32_t id, const char* text) {
  if (id < 0 || id >= 242) return;
  char* row = reinterpret_cast<char*>(qvItemDesc) + 36 * id;
  // Clearing the row first and copying at most 35 characters keeps a terminating zero in the
  // 36-byte row. A null text leaves it empty.
  memset(row, 0, 36);
  if (text) strncpy(row, text, 35);
}

void QvTestMemberPut(QvWram* w, int32_t m, const QvTestMember& member) {
  QvCharRecord* r = QvCharRecordOf(w, m);
  if (!r) return;
  // Wipes the old record, so fields the test member does not supply are 0 rather than left over.
  memset(r, 0, sizeof *r);
  r->member = uint8_t(m);
  r->level = uint8_t(member.level);
  QvCharWordSet(r->hp, uint32_t(member.hp));
  QvCharWordSet(r->hpBase, uint32_t(member.hpBase));
  QvCharWordSet(r->mp, uint32_t(member.mp));
  QvCharWordSet(r->mpMax, uint32_t(member.mpMax));
  memcpy(r->stats, member.stats, 7);
  r->armour[0] = member.armour, r->armour[1] = member.helm;
  r->weapon = member.weapon, r->accessory = member.accessory;
  // Maximum HP starts equal to the base value; nothing here adds equipment bonuses or limits hp to
  // it.
  QvCharWordSet(r->hpMax, uint32_t(member.hpBase));
}

void QvTestPartyOrderPut(QvWram* w, std::initializer_list<int32_t> entries) {
  if (!w) return;
  // Fills every place with $80 first, so a shorter list leaves no earlier member behind. Entries
  // beyond the order's length are ignored.
  for (int32_t e = 0; e < kQvPartyOrderLen; e++) QvWramWrite8(w, kQvPartyOrder + uint32_t(e), 0x80);
  int32_t e = 0;
  for (int32_t m : entries) {
    if (e >= kQvPartyOrderLen) break;
    QvWramWrite8(w, kQvPartyOrder + uint32_t(e++), uint32_t(m) & 0xFF);
    // Member 0 is the top bit, so member 2 sets $20. Bits are only added: members recruited
    // earlier stay recruited. An entry outside 0-7 is placed in the order but recruits nobody.
    if (m >= 0 && m < 8) QvWramWrite8(w, kQvRecruited, QvWramRead8(w, kQvRecruited) | (0x80u >> m));
  }
}

void QvTestBagPut(QvWram* w, int32_t slot, int32_t id, int32_t count) {
  if (!w || slot < 0 || slot > 255) return;
  QvWramWrite8(w, kQvBagIds + uint32_t(slot), uint32_t(id));
  QvWramWrite8(w, kQvBagCounts + uint32_t(slot), uint32_t(count));
}

void QvTestBagClear(QvWram* w) {
  // Covers all 256 slots; a null image is harmless because QvTestBagPut returns at once.
  for (int32_t s = 0; s < 256; s++) QvTestBagPut(w, s, 0, 0);
}

void QvTestGoldPut(QvWram* w, uint32_t gold) {
  if (!w) return;
  // Three bytes, lowest first: 100000 ($0186A0) is stored as A0 86 01. Anything above $FFFFFF
  // loses its top byte.
  for (uint32_t k = 0; k < 3; k++) QvWramWrite8(w, kQvGold + k, gold >> (8 * k));
}
