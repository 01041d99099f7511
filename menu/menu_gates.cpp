/*
 * Prepares the menu's work RAM from the party order, the location word and a few flag bytes, with
 * a separate pass for each group of results. The member list comes out as two parallel arrays,
 * members and their entry numbers, which list rows later index by the same position. The item gate
 * is the one result kept outside work RAM, in a static that holds until it is next set.
 */
#include "menu/menu_gates.h"

#include "menu/equip_rules.h"
#include "menu/party_records.h"

// Set when the menu opens; QvItemMenuUsable has no image to read it from.
static int g_itemGate;

static uint16_t Location(const QvWram* w) { return QvWramRead16(w, 0x7E0100) & 0x1FF; }

void QvMenuMemberListBuild(QvWram* w) {
  if (!w) return;
  for (uint32_t k = 0; k < 9; k++) QvWramWrite8(w, 0x7E0D5F + k, 0xFF);
  uint32_t listed = 0, active = 0;
  for (uint32_t e = 0; e < uint32_t(kQvPartyOrderLen); e++) {
    const uint8_t v = QvWramRead8(w, kQvPartyOrder + e);
    // Bit 7 marks an entry to leave out, and skipping it packs the list: an order starting $00,
    // $80, $02 lists members 0 and 2 with entry numbers 0 and 2. Both count as active because
    // their entries, not their list positions, are below 3.
    if (v & 0x80) continue;
    QvWramWrite8(w, 0x7E0D5F + listed, v);
    QvWramWrite8(w, 0x7E0D68 + listed, e);
    listed++;
    if (e < 3) active++;
  }
  QvWramWrite8(w, 0x7E0073, active);
  QvWramWrite8(w, 0x7E0075, listed);
  if (QvWramRead8(w, 0x7F0000) > 72 && !(QvWramRead8(w, 0x7F00BA) & 1)) QvWramWrite8(w, 0x7E0073, listed);
  QvWramWrite8(w, 0x7E0085, QvWramRead8(w, 0x7E0073));
  QvWramWrite8(w, 0x7E0086, 0);
}

void QvMenuGatesSet(QvWram* w) {
  if (!w) return;
  QvWramWrite8(w, 0x7E0D7C, 0);
  const uint8_t flags = QvWramRead8(w, 0x7F00BA);
  if (flags & 1) {
    QvWramWrite16(w, 0x7E0D7C, 0xFFFF);
    if (!(flags & 2)) QvWramWrite16(w, 0x7E0D7E, 0xFFFF);
  }
  for (uint32_t a = 0x7E0D32; a <= 0x7E0D35; a++) QvWramWrite8(w, a, 0);
  QvWramWrite8(w, 0x7E0D36, 0xFF);
  if (Location(w) < 0x1F0) {
    QvWramWrite8(w, 0x7E0D32, 0xFF);
    // Set in exactly the cases where QvMenuItemGateSet leaves its gate at 0, so a change to one
    // condition affects their agreement.
    if (!(QvWramRead8(w, 0x7F01CF) & 0x80)) QvWramWrite8(w, 0x7E0D34, 0xFF);
  }
}

void QvMenuBagClean(QvWram* w) {
  if (!w) return;
  for (uint32_t s = 0; s < 256; s++) {
    const uint8_t id = QvWramRead8(w, kQvBagIds + s);
    const bool noItem = id == 0 || id == 90 || id == 123 || id == 148 || id > 241;
    if (!noItem && QvWramRead8(w, kQvBagCounts + s) != 0) continue;
    QvWramWrite8(w, kQvBagIds + s, 0);
    QvWramWrite8(w, kQvBagCounts + s, 0);
  }
  for (int32_t m = 0; m < 7; m++) QvPartyStatsRefreshMember(w, m);
}

void QvMenuItemGateSet(const QvWram* w) {
  if (!w) return;
  g_itemGate = Location(w) >= 0x1F0 || (QvWramRead8(w, 0x7F01CF) & 0x80) ? 1 : 0;
}

int QvMenuItemGate() { return g_itemGate; }
void QvMenuItemGateTestReset() { g_itemGate = 0; }
