/*
 * Reads and changes the party directly in the work-RAM image. A summary goes from a party-order
 * entry to the member number and then to that member's record. Starting a new game builds on the
 * boot reset: the reset runs first, then the bag, records, gold and party order are set over it.
 */
#include "menu/party_data.h"

#include <cstring>

#include "field/field_state.h"
#include "menu/menu_services.h"
#include "menu/party_records.h"

int QvPartyMemberSummary(const QvWram* w, int32_t entry, QvPartyMemberSummaryRecord* out) {
  if (!out) return 0;
  *out = QvPartyMemberSummaryRecord{};
  if (!w || entry < 0 || entry >= kQvPartyOrderLen) return 0;
  const uint8_t v = QvWramRead8(w, kQvPartyOrder + uint32_t(entry));
  if (v & 0x80) return 0;
  // Three bits give 0-7, the range QvCharRecordOf accepts, so the record pointer needs no null
  // test here.
  const int32_t m = v & 7;
  const QvCharRecord* r = QvCharRecordOf(w, m);
  out->member = m;
  out->level = r->level;
  out->hp = QvCharWord(r->hp);
  out->hpMax = QvCharWord(r->hpMax);
  out->mp = QvCharWord(r->mp);
  out->mpMax = QvCharWord(r->mpMax);
  const char* name = QvFieldPartyName(m);
  // At most 15 characters are copied; the zeroed record supplies the ending zero even for a longer
  // name.
  if (name) strncpy(out->name, name, kQvPartyNameMax - 1);
  return 1;
}

void QvPartySwap(QvWram* w, int32_t a, int32_t b) {
  if (!w || a < 0 || a >= kQvPartyOrderLen || b < 0 || b >= kQvPartyOrderLen) return;
  const uint8_t t = QvWramRead8(w, kQvPartyOrder + uint32_t(a));
  QvWramWrite8(w, kQvPartyOrder + uint32_t(a), QvWramRead8(w, kQvPartyOrder + uint32_t(b)));
  QvWramWrite8(w, kQvPartyOrder + uint32_t(b), t);
}

static void Clear(QvWram* w, uint32_t first, uint32_t last) {
  for (uint32_t a = first; a <= last; a++) QvWramWrite8(w, a, 0);
}

void QvSaveBootReset(QvWram* w) {
  if (!w) return;
  // The clears must come before the defaults below, which lie inside the cleared ranges.
  Clear(w, 0x7F0000, 0x7F01FF);
  Clear(w, 0x7E0400, 0x7E04FF);
  Clear(w, 0x7E2990, 0x7E29AF);
  // The configuration's defaults and the switches beside the play time.
  static const uint8_t kConfig[12] = {0x84, 0xA0, 0x01, 0x80, 0x08, 0x40, 0x08, 0x02, 0x04, 0x10, 0x20, 0x40};
  static const uint8_t kSwitches[9] = {0x80, 0x08, 0x40, 0x08, 0x02, 0x04, 0x10, 0x20, 0x40};
  for (uint32_t k = 0; k < 12; k++) QvWramWrite8(w, 0x7E2990 + k, kConfig[k]);
  for (uint32_t k = 0; k < 9; k++) QvWramWrite8(w, 0x7E0408 + k, kSwitches[k]);
}

void QvPartyNewGameInit(QvWram* w, const uint8_t* records, int32_t len) {
  if (const QvMenuServices* s = QvMenuServicesGet(); s->partyNewGameInit) {
    s->partyNewGameInit(s->user, w, records, len);
    return;
  }
  if (!w) return;
  QvSaveBootReset(w);
  Clear(w, kQvBagIds, kQvBagCounts + 0xFF);
  // With no records or too few bytes, the member records in the image stay as they were.
  if (records && len >= 80 * kQvCharRecordCount)
    for (uint32_t i = 0; i < 80 * uint32_t(kQvCharRecordCount); i++) QvWramWrite8(w, kQvCharRecords + i, records[i]);
  // All three bytes of the gold: a new game after a richer one starts at 0.
  Clear(w, kQvGold, kQvGold + 2);
  for (uint32_t e = 0; e < uint32_t(kQvPartyOrderLen); e++) QvWramWrite8(w, kQvPartyOrder + e, 0x80);
  // Bit 7 is member 0, who counts as joined although the order is empty. The reset clears this
  // byte too, so it must run earlier.
  QvWramWrite8(w, kQvRecruited, 0x80);
  QvWramWrite8(w, 0x7E29B0, 0);
  // These 30 bytes are the last four save regions (16 + 8 + 4 + 2).
  Clear(w, 0x7E2C7C, 0x7E2C99);
}
