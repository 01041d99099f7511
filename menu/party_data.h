// The party as the menu panels show it, the party order's swap, a new
// game's party and the reset shared with the boot.
#pragma once

#include <cstdint>

struct QvWram;

inline constexpr int kQvPartyNameMax = 16;  // a member's name with its zero

struct QvPartyMemberSummaryRecord {
  int32_t member, level, hp, hpMax, mp, mpMax;
  char name[kQvPartyNameMax];
};

// The member in party entry 0-8: 1 with the record filled, 0 (zeroed) for
// an empty entry, an entry out of range or a missing image.
int QvPartyMemberSummary(const QvWram* w, int32_t entry, QvPartyMemberSummaryRecord* out);
// Swaps two entries of the party order $2980-$2988; entries outside 0-8
// change nothing.
void QvPartySwap(QvWram* w, int32_t a, int32_t b);
// Clears $7F:0000-$7F:01FF, $0400-$04FF and $2990-$29AF and writes the
// configuration's defaults ($2990-$299B and $0408-$0410).
void QvSaveBootReset(QvWram* w);
// A new game: QvSaveBootReset, an empty bag, the eight 80-byte records from
// `records` (when at least 640 bytes), no gold, an empty party order.
void QvPartyNewGameInit(QvWram* w, const uint8_t* records, int32_t len);
