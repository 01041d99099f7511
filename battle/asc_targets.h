// The animation scripts' view of the field: track positions, the target
// codes that turn a byte of a script into a point, facings, where a hit lands
// on a combatant, and the script variables $5D80-$5DBF.
#pragma once

#include <cstdint>

#include "battle/battle_context.h"

// The resolved point of the last target-code store.
inline constexpr uint32_t kQvAscPointX = 0xA2B0;
inline constexpr uint32_t kQvAscPointY = 0xA2B2;
// The script variables var[0..63].
inline constexpr uint32_t kQvAscVars = 0x5D80;
inline constexpr int32_t kQvAscVarCount = 64;

// 1 and the point that target code tt names, seen from track t (-1 for none);
// 0 when the code names nothing (a role not 0-10, a ROM byte past the image).
int32_t QvAscTargetResolve(QvBattleContext* ctx, int32_t t, int32_t tt, int32_t* x, int32_t* y);
// The same; on success the point is also kept at $A2B0/$A2B2.
int32_t QvAscTargetStore(QvBattleContext* ctx, int32_t t, int32_t tt, int32_t* x, int32_t* y);

// A track's position: its role's X/Y when that is a combatant, else the
// track's own; (0, 0) for a track outside 0-15.
void QvAscTrackPos(const QvBattleContext* ctx, int32_t t, int32_t* x, int32_t* y);
// Writes it (8-bit); an object track also writes the object's low position
// bytes. Nothing for a track outside 0-15.
void QvAscTrackPosSet(QvBattleContext* ctx, int32_t t, int32_t x, int32_t y);
// The combatants track t addresses: tracks 0-3 their role, track 4 the target
// list $A018.. up to the first byte with bit 7 set (entries above 10 skipped),
// others none; the count.
int32_t QvAscTrackCmbList(const QvBattleContext* ctx, int32_t t, int32_t out[11]);

// Sets the facing of combatant c (0-10) at $96DB+c to f & 3.
void QvAscFaceSet(QvBattleContext* ctx, int32_t c, int32_t f);
// The facing that op 72's mode names from (x, y), kept at $A2B4; -1 none.
int32_t QvAscFaceModeResolve(QvBattleContext* ctx, int32_t mode, int32_t x, int32_t y);
// Publishes the track's heading: object tracks at $A5AD+t, combatant tracks
// at $A5AA+role.
void QvAscTrackHeadingStore(QvBattleContext* ctx, int32_t t);
// Moves (x, y) to a quarter of the way from (x0, y0) towards it, in 8 bits.
void QvAscQuarterPoint(int32_t x0, int32_t y0, int32_t* x, int32_t* y);
// 1 and where on combatant c a hit lands: (0, -16) on a party seat, an
// enemy's graphics-header bytes 5 and 6 as signed numbers; 0 and (0, 0)
// without a ROM, past its end or for c outside 0-10.
int32_t QvAscHitOffset(const QvBattleContext* ctx, int32_t c, int32_t* dx, int32_t* dy);
// Latches and places every target-list combatant at (x, y).
void QvAscListPlace(QvBattleContext* ctx, int32_t x, int32_t y);

// var[v], -1 for v outside 0-63; the set ignores such a v.
int32_t QvAscVarGet(const QvBattleContext* ctx, int32_t v);
void QvAscVarSet(QvBattleContext* ctx, int32_t v, int32_t value);
