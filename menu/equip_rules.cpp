/*
 * Lists the bag items a member can wear, exchanges worn gear with the bag, and derives statistics
 * from base values plus gear. Equipping writes the item byte into the member's record inside the
 * memory image and refreshes the statistics last, because they are computed from the worn items.
 * The menu's candidate list and the equipping hand over to a menu service when one is set; the
 * computation itself reads just the record and the tables.
 */
#include "menu/equip_rules.h"

#include <cstring>

#include "data/table_registry.h"
#include "menu/inventory.h"
#include "menu/menu_services.h"

namespace {

// An item's power (attack or defence); 0 past the power table.
int32_t Power(int32_t id) { return id >= 0 && id < int32_t(sizeof qvEqPower) ? qvEqPower[id] : 0; }

int32_t Word(const uint8_t* table, int32_t k) { return table[2 * k] | table[2 * k + 1] << 8; }

// The record must lie inside w->bytes, since its address is its offset from there.
uint32_t RecordAddr(const QvWram* w, const QvCharRecord* r) {
  return uint32_t(reinterpret_cast<const uint8_t*>(r) - w->bytes) + kQvWramBase;
}

}  // namespace

int32_t QvPartyEquipCandidates(const QvWram* w, int32_t slot, int32_t member, int32_t* ids, int32_t* counts) {
  if (!w || !ids || !counts || slot < 0 || slot > 3 || member < 0 || member > 7) return 0;
  const int32_t first = qvEqRange[2 * slot], end = qvEqRange[2 * slot + 1];
  // Member 0 is the top bit of the mask byte, so member 2 tests 0x20.
  const uint8_t who = uint8_t(0x80 >> member);
  int32_t n = 0;
  for (int32_t s = 0; s < kQvBagSlots; s++) {
    const uint8_t id = QvWramRead8(w, kQvBagIds + uint32_t(s));
    if (id == 0 || id < first || id >= end || id >= int32_t(sizeof qvEqMask) || !(qvEqMask[id] & who)) continue;
    ids[n] = id;
    counts[n++] = QvWramRead8(w, kQvBagCounts + uint32_t(s));
  }
  ids[n] = 0;
  counts[n] = 0;
  // The game's exchange sort: the later of equal powers ends first.
  for (int32_t i = 0; i < n && ids[i] != 0; i++) {
    int32_t best = ids[i] > 147 ? 0 : Power(ids[i]);
    for (int32_t j = i + 1; j < n; j++) {
      // An id above 147 or one without power ends the pass; nothing behind it is compared for this
      // i.
      if (ids[j] == 0 || ids[j] > 147 || Power(ids[j]) == 0) break;
      // Equal powers swap too, which reverses them: 5, 9a, 9b becomes 9a, 5, 9b, then 9b, 5, 9a,
      // and the next i gives 9b, 9a, 5.
      if (Power(ids[j]) < best) continue;
      const int32_t id = ids[i], count = counts[i];
      ids[i] = ids[j], counts[i] = counts[j];
      ids[j] = id, counts[j] = count;
      best = Power(ids[i]);
    }
  }
  return n;
}

int32_t QvMenuEquipCandidates(QvWram* w, int32_t slot, int32_t member, int32_t* ids, int32_t* counts) {
  if (const QvMenuServices* s = QvMenuServicesGet(); s->equipCandidates)
    return s->equipCandidates(s->user, w, slot, member, ids, counts);
  int32_t ownIds[kQvBagSlots + 1], ownCounts[kQvBagSlots + 1];
  if (!ids) ids = ownIds;
  if (!counts) counts = ownCounts;
  const int32_t n = QvPartyEquipCandidates(w, slot, member, ids, counts);
  if (!w) return n;
  // The two lists lie 0x62 = 98 bytes apart, so an id at k = 98 would overwrite the first count.
  for (int32_t k = 0; k < n && k < 98; k++) {
    QvWramWrite8(w, 0x7E0F00 + uint32_t(k), uint32_t(ids[k]));
    QvWramWrite8(w, 0x7E0F62 + uint32_t(k), uint32_t(counts[k]));
  }
  if (n < 98) QvWramWrite8(w, 0x7E0F00 + uint32_t(n), 0);
  return n;
}

void QvPartyEquip(QvWram* w, int32_t member, int32_t slot, int32_t id) {
  if (const QvMenuServices* s = QvMenuServicesGet(); s->partyEquip) {
    s->partyEquip(s->user, w, member, slot, id);
    return;
  }
  QvCharRecord* r = QvCharRecordOf(w, member);
  if (!r || slot < 0 || slot > 3) return;
  const uint32_t at = RecordAddr(w, r) + qvEqSheetOff[slot];
  // The worn id has to be read before the next line replaces it.
  QvInventoryAdd(w, QvWramRead8(w, at), 1);
  QvWramWrite8(w, at, uint32_t(id));
  QvInventoryRemove(w, id, 1);
  if (slot == 0 && member <= 5) QvWramWrite8(w, 0x7F00B4 + uint32_t(member), 0);
  QvPartyStatsRefreshMember(w, member);
}

void QvPartyStatsCompute(const QvCharRecord* r, uint8_t out[11]) {
  if (!out) return;
  memset(out, 0, 11);
  if (!r) return;
  // The bonus sets of the accessory and the three worn items.
  int32_t bonus[8] = {};
  const uint8_t worn[4] = {r->accessory, r->armour[0], r->armour[1], r->weapon};
  for (uint8_t item : worn) {
    const int32_t set = item < sizeof qvEqBonusIdx ? qvEqBonusIdx[item] : 0;
    if (set == 0) continue;
    // The high byte is the amount, the low byte marks the stats that gain it, from bit 7 for k = 0
    // to bit 1 for k = 6: 0x0580 adds 5 to the stat of k = 0.
    const int32_t bits = Word(qvEqBonusSet, set) & 0xFFFE;
    for (int32_t k = 0; k < 7; k++)
      if (bits & (0x80 >> k)) bonus[qvEqStatOff[k] & 7] += bits >> 8;
  }
  int32_t hpMax = QvCharWord(r->hpBase);
  // A base of 700 with accessory 161 gives 1050, which the limit below cuts to 999.
  if (r->accessory == 161) hpMax += hpMax / 2;
  else if (r->accessory == 160) hpMax += hpMax / 4;
  if (hpMax > 999) hpMax = 999;
  for (int32_t j = 6; j >= 0; j--) {
    const int32_t s = qvEqStatOff[j] & 7;
    // Stat 7 would be the level byte; the attack below writes over it.
    const int32_t v = (s < 7 ? r->stats[s] : r->level) + bonus[s];
    out[s] = uint8_t(v < qvEqStatCap[j] ? v : qvEqStatCap[j]);
  }
  const int32_t m = r->member & 7;
  int32_t attack;
  // These use the capped stats with bonuses, so the loop above must have run. With weapon power 20
  // and out[0] = 10, the last formula gives (100 + 120) / 9 = 24.
  if (m == 1 || m == 2) attack = (Power(r->weapon) + out[4]) * 2 / 3;
  else if (m == 5) attack = (out[0] * 16 + Word(qvEqRuen, r->level % 100)) / 9;
  else attack = (Power(r->weapon) * 5 + out[0] * 12) / 9;
  out[7] = uint8_t(attack < 255 ? attack : 255);
  const int32_t defence = Power(r->armour[0]) + Power(r->armour[1]) + out[1];
  out[8] = uint8_t(defence < 255 ? defence : 255);
  // Doubled after the cap was applied, so the result can exceed the table's limit.
  if (r->accessory == 168) out[5] = uint8_t(out[5] * 2);
  out[9] = uint8_t(hpMax);
  out[10] = uint8_t(hpMax >> 8);
}

void QvPartyStatsRefresh(QvCharRecord* r) {
  if (!r) return;
  uint8_t out[11];
  QvPartyStatsCompute(r, out);
  memcpy(r->derived, out, 7);
  r->attack = out[7];
  r->defence = out[8];
  r->hpMax[0] = out[9], r->hpMax[1] = out[10];
  if (QvCharWord(r->hp) > QvCharWord(r->hpMax)) memcpy(r->hp, r->hpMax, 2);
}

void QvPartyStatsRefreshMember(QvWram* w, int32_t member) {
  QvCharRecord* r = QvCharRecordOf(w, member & 7);
  if (!r) return;
  QvPartyStatsRefresh(r);
  QvWramWritten(RecordAddr(w, r), 80);
  const uint32_t threshold = 0x7E0D38 + 2 * uint32_t(member & 7);
  // The maximum is at most 999, so the quotient is at most 99 and the high byte is 0.
  QvWramWrite8(w, threshold, uint32_t(QvCharWord(r->hpMax) / 10));
  QvWramWrite8(w, threshold + 1, 0);
}
