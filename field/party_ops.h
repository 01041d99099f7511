// The event ops that test or change the bag, the gold and the party: $C7,
// $C9-$CE (items and gold) and $CF-$D7, $F8-$FA (line-up, roster, equipment,
// health), in both interpreter phases, over the routines of inventory.h and
// party_routines.h.
#pragma once

#include <cstdint>

#include "field/vm.h"

// $C7, $C9-$CE: $01C7/$01C8 := the pointer after the operands; the tests
// skip as the branch ops do ($01D9 := the skip byte, $01DA := 0). Claims
// nothing else.
int QvVmPortItemOps(const QvVmPortCall* c, QvVmPortResult* out);
// $CF, $D0, $D1, $D3-$D7, $F8-$FA: $01C7/$01C8 := the pointer after the
// operands; $D0, $D1, $D3, $D5 and $F8-$FA end the frame, $D4 and $D6 go on
// when the last member byte they compared was at least b1. $D2 is the
// interpreters' own (QvFieldPartyOpRun/Init). Claims nothing else.
int QvVmPortPartyOps(const QvVmPortCall* c, QvVmPortResult* out);

// The engine's partyRun and partyInit slots: every op above, $D2 included.
// The run phase then copies each changed $1100+2n of the location's objects
// into `mode` and the record's `modeInit`. Another op: kQvVmUnrouted (run)
// or 0 (init), so that it is stepped over.
int QvFieldPartyOpRun(void* user, QvFieldState* s, int n, int32_t at, int32_t len);
int QvFieldPartyOpInit(void* user, QvFieldState* s, int n, int32_t at, int32_t len, int32_t* next);

// The engine's partyFinish slot: the end of a creation, party routine kind
// 11 with $04C0 := lastOpLow and $04C9 := slot1Low.
void QvVmPortPartyFinish(void* user, QvFieldState* s, int lastOpLow, int slot1Low);
