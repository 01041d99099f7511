// The party's line-up and roster ($2980-$2988, $29AF), the members' records
// ($2600 + 80m, members 0-6: health, equipment) and the party data refresh
// (sprite colours, combination gear), changed as the game's routines change
// them, scratch bytes ($04A0-$04A8, $04C0-$04CF, $041B/$041C) included.
#pragma once

#include <cstdint>

struct QvWram;

inline constexpr int kQvPartyMembers = 7;
// Work-RAM address of member m's record (members 0-6).
inline constexpr uint32_t QvCharRecordAddr(int m) { return 0x7E2600 + 80 * uint32_t(m); }

// Kinds of QvFieldPartyOp; every kind not named here counts the item of
// argument 2 as kQvPartyItemCount does.
enum : int32_t {
  kQvPartyFindActive = 0,  // 0 when the member is in slots 0-2, else 255
  kQvPartyJoin = 1,
  kQvPartyLeave = 2,
  kQvPartyFindRoster = 3,  // 0 when the member is in one of the nine slots, else 255
  kQvPartyAddReserve = 4,
  kQvPartyUnavailable = 5,
  kQvPartyHealHp = 6,
  kQvPartyHealMp = 7,
  kQvPartyEquip = 10,  // argument 1 the member, argument 2 the item (0: the defaults)
  kQvPartyCreationFinish = 11,
  kQvPartyItemCount = 12,  // the count of the first bag slot holding the item, 0 when none
};

// One party routine: $04C0 := argument 1 and $04C9 := argument 2 (their low
// bytes), the kind, its result in $04C1 (kinds 6 and 7: $04C1 = $04C2 = 0;
// kind 10: low byte in $04C1, high in $04C2), then QvFieldPartyRefresh,
// whose value goes to *refresh when given. Returns the kind's result (a
// byte for every kind but 10, whose result is the member's HP word).
uint16_t QvFieldPartyOp(QvWram* w, const uint8_t* rom, int32_t romLen, int32_t kind, int32_t arg1, int32_t arg2,
                        int32_t* refresh);

// The party data after a change: each active member's three sprite colours
// into its slot's palette at $21BA + 32i, the combination scan (only with an
// image longer than $3FF9C3 bytes) and the combination gear flags
// $2857-$285B. Returns the last byte +42 in $AE-$B2 of members 0-6, else the
// byte at $285C.
uint8_t QvFieldPartyRefresh(QvWram* w, const uint8_t* rom, int32_t romLen);

// The record's current HP (word +3) := its effective maximum: the word +5,
// raised by half with byte +42 = $A1 or by a quarter with $A0 (16-bit),
// at most 999. record: the record's 16-bit address ($2600 + 80m).
void QvFieldCharHpMax(QvWram* w, uint32_t record);
