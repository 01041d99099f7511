// Equipment in the menus: the candidates for a slot, putting one on, and the
// statistics a member's base values and equipment give.
#pragma once

#include <cstdint>

#include "menu/party_records.h"

// The bag's candidates for equipment slot 0-3 of the member, ordered by
// falling power (the later of equal entries first); ids end with a 0 when
// there is room. The count. ids and counts hold at least 243 entries.
int32_t QvPartyEquipCandidates(const QvWram* w, int32_t slot, int32_t member, int32_t* ids, int32_t* counts);
// The same, also copied into the game's lists: ids at $0F00 + k and counts
// at $0F62 + k for k below 98, $0F00 + count = 0 when the count is below 98.
int32_t QvMenuEquipCandidates(QvWram* w, int32_t slot, int32_t member, int32_t* ids, int32_t* counts);
// The member (0-7) puts on the item in equipment slot 0-3: the worn item goes
// back to the bag, one of the new leaves it, stats refreshed.
void QvPartyEquip(QvWram* w, int32_t member, int32_t slot, int32_t id);

// out[0-6] the seven derived stats, out[7] attack, out[8] defence,
// out[9..10] the maximum HP (little-endian, at most 999).
void QvPartyStatsCompute(const QvCharRecord* r, uint8_t out[11]);
// Writes the derived stats, attack, defence and maximum HP into the record;
// the HP falls to the maximum when above it.
void QvPartyStatsRefresh(QvCharRecord* r);
// The same for member & 7 of the image, and its HP threshold $0D38 + 2 x
// member = maximum HP / 10.
void QvPartyStatsRefreshMember(QvWram* w, int32_t member);
