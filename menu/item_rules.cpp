/*
 * Works out what a consumable in the bag does to party members and carries it out. A slot's id
 * becomes an Effect, and the restoring paths apply that to HP and MP through one shared routine.
 * Tabs instead find their stat byte through ROM tables, raise it in the record and have the
 * statistics recomputed. Taking the item out of the bag is a separate matter: QvItemUse does it,
 * while the built-in paths of QvItemApply and QvItemTabApply leave the bag as it is.
 */
#include "menu/item_rules.h"

#include "data/rom_view.h"
#include "data/table_registry.h"
#include "menu/equip_rules.h"
#include "menu/inventory.h"
#include "menu/menu_gates.h"
#include "menu/menu_services.h"
#include "menu/party_records.h"

namespace {

// ROM tables of the tabs (file offsets), by tab kind 1-6.
constexpr int32_t kTabStatOffsets = 0x3FCF2B;  // the stat's byte in the record, from +$0B
constexpr int32_t kTabStatLimits = 0x3FCF32;
constexpr int32_t kTabUseOffsets = 0x02B315;  // the use count's byte, from +$2F
// The last limit read is at 0x3FCF32 + 6 = 0x3FCF38, so this size covers kinds 1-6 in the three
// tables.
constexpr int32_t kTabRomMin = 0x3FCF3A;      // a ROM must hold the limits

// A consumable's effect; k < 0 for an id that has none.
struct Effect {
  // Index into the qvItemFx tables, so it must be checked for k < 0 before any of them is read.
  int32_t k;
  int32_t kind;
  bool hp, mp;  // which of the two it restores
  bool all;
  // Restores to the maximum, in which case amount is ignored.
  bool full;
  int32_t amount;
};

Effect EffectOf(int32_t id) {
  Effect e{id - ITFX_BASE, ITFX_NONE, false, false, false, false, 0};
  if (e.k < 0 || e.k >= ITFX_N) return Effect{-1, ITFX_NONE, false, false, false, false, 0};
  e.kind = qvItemFxKind[e.k];
  e.full = e.kind == ITFX_FULL;
  const uint8_t pool = qvItemFxPool[e.k];
  // The pool byte matters for a full restore alone: bit 0 is HP, bit 1 is MP, and 3 restores both.
  e.hp = e.kind == ITFX_HP || (e.full && (pool & 1));
  e.mp = e.kind == ITFX_MP || (e.full && (pool & 2));
  e.all = qvItemFxAll[e.k] != 0;
  e.amount = qvItemFxAmt[2 * e.k] | qvItemFxAmt[2 * e.k + 1] << 8;
  return e;
}

uint8_t SlotId(const QvWram* w, int32_t slot) {
  // A slot outside the bag reads as id 0, the same as an empty one.
  return slot >= 0 && slot < kQvBagSlots ? QvWramRead8(w, kQvBagIds + uint32_t(slot)) : 0;
}

// Party entry e's record, null when the entry is empty.
QvCharRecord* EntryRecord(QvWram* w, int32_t e) {
  if (e < 0 || e >= kQvPartyOrderLen) return nullptr;
  const uint8_t v = QvWramRead8(w, kQvPartyOrder + uint32_t(e));
  // Bit 7 marks an empty entry, otherwise the low three bits pick the record: 0x05 is member 5.
  return v & 0x80 ? nullptr : QvCharRecordOf(w, v & 7);
}

// A usable restoring item: consumable, neither nothing nor a tab.
bool Restores(const Effect& e, int32_t id) {
  return e.k >= 0 && e.kind != ITFX_NONE && e.kind != ITFX_TAB && QvItemMenuUsable(id);
}

// The effect on one member; the HP and MP amounts shown go to shown[0..1].
void Serve(QvCharRecord* r, const Effect& e, int32_t shown[2]) {
  const uint16_t hpMax = QvCharWord(r->hpMax), mpMax = QvCharWord(r->mpMax);
  // The amount shown is the nominal one, not the gain: at 480 of 500 HP an item of 50 shows 50 and
  // adds 20.
  const int32_t hpShown = e.full ? hpMax : e.amount;
  shown[0] = hpShown >= 1000 ? 999 : hpShown;
  shown[1] = e.full ? mpMax : e.amount;
  if (e.hp) {
    const int32_t add = e.amount < 999 ? e.amount : 999;
    const int32_t hp = e.full ? hpMax : QvCharWord(r->hp) + add;
    QvCharWordSet(r->hp, uint32_t(hp < hpMax ? hp : hpMax));
  }
  if (e.mp) {
    const int32_t mp = e.full ? mpMax : QvCharWord(r->mp) + e.amount;
    QvCharWordSet(r->mp, uint32_t(mp < mpMax ? mp : mpMax));
  }
}

}  // namespace

int QvItemTargetsAll(QvWram* w, int32_t slot) {
  if (const QvMenuServices* s = QvMenuServicesGet(); s->itemTargetsAll) return s->itemTargetsAll(s->user, w, slot);
  if (!w) return 0;
  const Effect e = EffectOf(SlotId(w, slot));
  return e.k >= 0 ? qvItemFxAll[e.k] : 0;
}

int QvItemMenuUsable(int32_t id) {
  if (const QvMenuServices* s = QvMenuServicesGet(); s->itemMenuUsable) return s->itemMenuUsable(s->user, id);
  if (id < ITFX_BASE || id > 242 || id < 0) return 0;
  if (!(qvItemProp[id] & 0x02)) return 0;
  // The || binds before the ?:, so the other ids that got this far give 1 and 200 alone asks the
  // gate.
  return id != 200 || QvMenuItemGate() ? 1 : 0;
}

int32_t QvItemApply(QvWram* w, int32_t slot, int32_t target, int32_t amounts[6]) {
  if (const QvMenuServices* s = QvMenuServicesGet(); s->itemApply)
    return s->itemApply(s->user, w, slot, target, amounts);
  // An entry that is not served keeps -1, and the caller's array is filled even when nothing was
  // applied.
  int32_t shown[6] = {-1, -1, -1, -1, -1, -1};
  int32_t result = 0;
  const uint8_t id = w ? SlotId(w, slot) : 0;
  const Effect e = EffectOf(id);
  if (w && Restores(e, id)) {
    // The game's own effect amounts, kept where its later steps read them.
    int32_t fx[6];
    // These six words go to $0022-$002D; Serve restores by the Effect's own amount and does not
    // read them.
    QvMenuEffectAmounts(QvWramRead8(w, 0x7E0DBF), qvItemFxNib[e.k], QvWramRead8(w, 0x7E0D00), fx);
    for (uint32_t k = 0; k < 6; k++) QvWramWrite16(w, 0x7E0022 + 2 * k, uint32_t(fx[k]));
    for (int32_t a = 0; a < 3; a++) {
      QvCharRecord* r = e.all || target == a ? EntryRecord(w, a) : nullptr;
      if (!r) continue;
      Serve(r, e, shown + 2 * a);
      // Bit 0 stands for HP and bit 1 for MP. They tell what the item restores, even if the member
      // was already at the maximum.
      result |= (e.hp ? 1 : 0) | (e.mp ? 2 : 0);
    }
  }
  if (amounts)
    for (int k = 0; k < 6; k++) amounts[k] = shown[k];
  return result;
}

int QvItemUseful(QvWram* w, int32_t slot, int32_t target) {
  if (const QvMenuServices* s = QvMenuServicesGet(); s->itemUseful) return s->itemUseful(s->user, w, slot, target);
  if (!w) return 0;
  const Effect e = EffectOf(SlotId(w, slot));
  if (e.k < 0 || e.kind == ITFX_NONE || (!e.hp && !e.mp)) return 0;
  int32_t first = target, last = target;
  if (e.all) {
    int32_t n = 0;
    for (int32_t a = 0; a < 3; a++) n += EntryRecord(w, a) != nullptr;
    if (n == 0) return 0;
    first = 0, last = n - 1;  // n slots are passed, occupied or not
  } else if (target < 0 || target > 2) {
    return 0;
  }
  for (int32_t a = first; a <= last; a++) {
    const QvCharRecord* r = EntryRecord(w, a);
    if (!r) continue;
    const int hp = e.hp && QvCharWord(r->hp) < QvCharWord(r->hpMax);
    const int mp = e.mp && QvCharWord(r->mp) < QvCharWord(r->mpMax);
    // 2 means HP is below its maximum, 1 means MP is, 3 means both. The first member with a
    // nonzero answer decides, and later ones are not looked at.
    const int answer = e.mp ? 2 * hp + mp : 2 * hp;
    if (answer) return answer;
  }
  return 0;
}

int QvItemUse(QvWram* w, int32_t slot, int32_t entry) {
  if (!w) return 0;
  const uint8_t id = SlotId(w, slot);
  const Effect e = EffectOf(id);
  if (!Restores(e, id)) return 0;
  int32_t shown[2];
  if (e.all) {
    for (int32_t a = 0; a < 3; a++)
      if (QvCharRecord* r = EntryRecord(w, a)) Serve(r, e, shown);
  } else {
    QvCharRecord* r = EntryRecord(w, entry & 3);
    // Leaves before the item is taken, so choosing an empty entry costs nothing.
    if (!r) return 0;
    Serve(r, e, shown);
  }
  // The item is spent even if everyone was at the maximum; whether it would help is QvItemUseful's
  // question.
  QvInventoryTakeOne(w, slot);
  return 1;
}

void QvItemPowerSet(QvWram* w, int32_t id) {
  if (const QvMenuServices* s = QvMenuServicesGet(); s->itemPowerSet) {
    s->itemPowerSet(s->user, w, id);
    return;
  }
  const Effect e = EffectOf(id);
  // A zero table entry keeps the earlier $0DBF. QvItemApply reads that byte as the power, so this
  // has to run before it to have an effect there.
  if (w && e.k >= 0 && qvItemFxDbf[e.k] != 0) QvWramWrite8(w, 0x7E0DBF, qvItemFxDbf[e.k]);
}

int32_t QvItemTabStat(int32_t id) {
  if (const QvMenuServices* s = QvMenuServicesGet(); s->itemTabStat) return s->itemTabStat(s->user, id);
  const Effect e = EffectOf(id);
  if (e.k < 0 || e.kind != ITFX_TAB) return 0;
  // The result is the index into the ROM tables; 0 is kept for an id that is no tab.
  return id == 205 ? 1 : id == 206 ? 6 : 2;
}

int QvItemTabUsable(const uint8_t* rom, int32_t size, QvWram* w, int32_t slot, int32_t target) {
  if (const QvMenuServices* s = QvMenuServicesGet(); s->itemTabUsable)
    return s->itemTabUsable(s->user, rom, size, w, slot, target);
  if (!rom || size < kTabRomMin || !w) return 0;
  const int32_t kind = QvItemTabStat(SlotId(w, slot));
  if (kind == 0 || QvWramRead8(w, kQvBagCounts + uint32_t(slot)) == 0) return 0;
  const QvCharRecord* r = EntryRecord(w, target);
  if (!r) return 0;
  const uint32_t stat = uint32_t(reinterpret_cast<const uint8_t*>(r) - w->bytes) + kQvWramBase + 0x0B +
                        QvRomByte(rom, size, kTabStatOffsets + kind);
  // Reaching the limit already refuses: with a limit of 50, a stat of 49 gives 2 and 50 gives 0.
  return QvWramRead8(w, stat) < QvRomByte(rom, size, kTabStatLimits + kind) ? 2 : 0;
}

void QvItemTabApply(const uint8_t* rom, int32_t size, QvWram* w, int32_t target, int32_t kind) {
  if (const QvMenuServices* s = QvMenuServicesGet(); s->itemTabApply) {
    s->itemTabApply(s->user, rom, size, w, target, kind);
    return;
  }
  if (!rom || size < kTabRomMin || !w || kind < 1 || kind > 6) return;
  QvCharRecord* r = EntryRecord(w, target);
  if (!r) return;
  const uint32_t base = uint32_t(reinterpret_cast<uint8_t*>(r) - w->bytes) + kQvWramBase;
  const uint32_t stat = base + 0x0B + QvRomByte(rom, size, kTabStatOffsets + kind);
  // The limit is not tested here, so QvItemTabUsable must be asked first. The increment is a word,
  // and a byte of 0xFF would carry into its neighbour.
  QvWramWrite16(w, stat, uint32_t(QvWramRead16(w, stat) + 1));
  const uint32_t uses = base + 0x2F + QvRomByte(rom, size, kTabUseOffsets + kind);
  if (QvWramRead8(w, uses) < 99) QvWramWrite8(w, uses, uint32_t(QvWramRead8(w, uses) + 1));
  // Comes after the stat write because it computes from the record's current values.
  QvPartyStatsRefresh(r);
}

void QvMenuEffectAmounts(int32_t power, int32_t flags, int32_t random, int32_t out[6]) {
  if (!out) return;
  const uint8_t p = uint8_t(power), f = uint8_t(flags);
  // The second modulo brings negative input into 0-271: -1 becomes 271.
  const int32_t r = ((random % 272) + 272) % 272;
  for (int32_t i = 0; i < 6; i++) {
    uint16_t a;
    if (p & 0x80) {
      // Bit 7 of the power selects a fixed amount without the random table: power 0x85 with flags
      // 3 gives 5 * 3 = 15.
      a = uint16_t((p & 0x7F) * (f & 15));
    } else {
      const uint32_t base = uint32_t(p) * (f & 0x1F), m = uint32_t(p + 1) & 0xFF;
      // The six results read the table downwards from r + 5 to r, wrapping at 272. Power 20 with
      // flags 3 and a table value of 128 gives 60 + 128 * 21 / 256 = 70.
      a = uint16_t(base + qvTechRng[(r + 5 - i) % 272] * m / 256);
    }
    // The negation stays in 16 bits, so 70 is returned as 65466, not as -70.
    if (f & 0x80) a = uint16_t(-a);
    out[i] = a;
  }
}
