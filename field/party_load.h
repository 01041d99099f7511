// The party's objects when a location starts: the lead put at the entry
// point, the followers put on the lead (or at the entry point when there is
// no lead), the member bound to its object and the party object's collision
// and slot bytes.
//
// Objects are given as their index n (0-63; the game's object offset is 2n)
// with their record; a null image or record, or an index outside 0-63, does
// nothing.
#pragma once

#include <cstdint>

struct QvFieldObject;
struct QvFieldState;
struct QvWram;

// The lead's part of the party load: $0B89 = 2n, $0B8A = 0 (piece-buffer slot 1),
// words $0D00+2n = 8 and $1700+2n = 0, $1000+2n keeps its stop bit and takes
// period 1, then QvFieldEntryPlace.
void QvFieldLeadSetup(QvWram* w, int n, QvFieldObject* rec);
// QvFieldLeadSetup, then the record forgets any position: fixX = fixY = -1,
// placed = 0, pixelX = pixelY = 0.
void QvFieldLeadLoad(QvWram* w, int n, QvFieldObject* rec);
// The follower's slot bytes for party slot s = rec->modeInit (1 or 2): with
// $0178 set, $0178 = 2 and $1601+2n = 0; the word at $0B8A (s 1) or $0B8B
// (s 2) = 2n; words $0D00+2n = 32 or 40 and $1700+2n = 32 or 64; $1000+2n
// keeps its stop bit and takes period 1. For another s only $0178 and
// $1000+2n are written.
void QvFieldFollowerSetup(QvWram* w, int n, QvFieldObject* rec);
// QvFieldFollowerSetup; the trail cursors $01AB-$01AD = 0; the follower
// stands on the lead ($0197) with the lead's facing, or at the entry point
// when $0197 has bit 7 set; the record is placed there. Prints the
// "[folload]" lines under QV_FOLDBG.
void QvFieldFollowerLoad(QvWram* w, int n, QvFieldObject* rec);
// The entry point $0102 (tile x), $0103 (tile y), $0104 (facing in bits 0-1;
// bit 2: sub-tile x 0 instead of $80; bit 3: sub-tile y $7F instead of $FF)
// into $1800/$1801+2n, $1880/$1881+2n, $1600+2n and the record's facing.
void QvFieldEntryPlace(QvWram* w, int n, QvFieldObject* rec);
// A party object's collision and slot bytes: $1C80+2n = 0, $1A81+2n = 1,
// $1B01+2n = 1, gateOn = probeOn = 0, solid = 1; for slot s = modeInit 0-2
// $0197 + 2s = 2n and $0198 + 2s = 0.
void QvFieldPartyObjSetup(QvWram* w, int n, QvFieldObject* rec);
// Member and object know each other: $018D + member = 2n for a member 0-6;
// $1101+2n = member (its low byte) always.
void QvFieldPartyMemberBind(QvWram* w, int n, int member);
// The member a fixed party load names: ops $57, $5C, $62, $6A, $68, $6C, $6D
// load members 0-6; -1 for any other op.
int QvFieldPartyOpMember(int op);

// The engine's leadSetup and followerLoad slots over a field state: an index
// outside the state's objects does nothing; initPhase chooses
// QvFieldLeadLoad (1) or QvFieldLeadSetup (0).
void QvFieldLeadSetupHook(void* user, QvFieldState* s, int n, int initPhase);
void QvFieldFollowerLoadHook(void* user, QvFieldState* s, int n);
