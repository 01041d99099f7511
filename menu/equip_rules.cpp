#include "menu/equip_rules.h"

#include <cstring>

int32_t QvPartyEquipCandidates(const QvWram* w, int32_t slot, int32_t member, int32_t* ids, int32_t* counts) {
  (void)w, (void)slot, (void)member;
  if (ids) ids[0] = 0;
  if (counts) counts[0] = 0;
  return 0;
}

void QvPartyStatsCompute(const QvCharRecord* r, uint8_t out[11]) {
  (void)r;
  if (out) memset(out, 0, 11);
}

void QvPartyStatsRefresh(QvCharRecord* r) { (void)r; }

void QvPartyStatsRefreshMember(QvWram* w, int32_t member) { (void)w, (void)member; }
