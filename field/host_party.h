// The host's party operations on a field state: who stands in the three
// party slots, a member put into slot 1 or 2, the party objects' init
// functions run again, their return to the map after a battle, and the
// follower trail and placement bytes reset. Objects are passed as their index
// n; an object outside 0 .. objectCount - 1 (or a null state) does nothing.
//
// Party slot bytes: $2980-$2982 the member of slot 0-2; $0197, $0199, $019B
// the object offset (2n) of slot 0-2 ($80 set: empty).
#pragma once

#include <cstdint>

struct QvFieldState;

// $2980, $2981, $2982 (-1 each without a state or image); outs may be null.
void QvFieldPartySlots(const QvFieldState* s, int32_t* slot0, int32_t* slot1, int32_t* slot2);
// Puts member into slot 1 or 2 as object n: $2980 + slot, the object's mode
// and init mode = slot, no script (`ip` -1), its movement and slide stopped,
// drawn and active; an object not yet placed stands where the lead does
// (whole pixels) when the lead is placed. Other slots do nothing.
void QvFieldPartySlotSet(QvFieldState* s, int n, int slot, int32_t member);
// QvFieldObjReinit of each object named by $018D, $018E, $018F, $0191, $0190,
// $0192 and $0193 in that order (offsets 2n; bit 7 set or no such object:
// skipped). Returns how many ran.
int QvFieldPartyReinit(QvFieldState* s);
// The object's function 0 run in the init phase again, then its interpreter
// record and movement words as a creation leaves them: level 7, nothing
// saved, `ip` where the init run stopped, $1180+2n, the speeds and gate
// flags from its record, `mode` and $1100+2n, and the party slot byte
// $0197 + 2 x mode for modes 0-2 (mode 0 makes it the lead).
void QvFieldObjReinit(QvFieldState* s, int n);
// After a battle: the party objects of slots 1 and 2 run the regroup-return
// script ($7F:03FE counts them in up to 3); with none the lead's control is
// given back at once. Nothing without the regroup-return script.
void QvFieldPartyResume(QvFieldState* s);
// Clears the trail heads $01AB-$01AD and the first trail bytes $7F:0C00,
// $7F:0C80, $7F:0D00, $7F:0D80; with set: $0155 = value's low byte (1 for
// 0), and for each party slot's object k the bytes $0C00+k (first for slot 0,
// second for slots 1 and 2) and $0C01+k (second).
void QvFieldPartyPlaceReset(QvFieldState* s, int set, int32_t value, int32_t first, int32_t second);
// Bit 6 of $2990 (the active-time mode) set or cleared.
void QvFieldAtbModeSet(QvFieldState* s, int on);
