// The animation scripts' first-change latches: the first time in a frame that
// an op moves a combatant or an effect object or changes a combatant's hop,
// the value from before is kept, so that the frame's picture shows the
// positions from before the frame's moves. The readers (the render snapshot,
// the combatant position queries) take the latched values and clear the
// masks; a new frame starts with empty masks in any case.
#pragma once

#include <cstdint>

#include "battle/battle_context.h"

// Combatant c's X/Y ($1D0C+c, $1D23+c).
void QvAscLatchCmbPos(QvBattleContext* ctx, int32_t c);
// The effect object of track t (8-15): its 16-bit X/Y ($A240+2k, $A250+2k).
void QvAscLatchObjPos(QvBattleContext* ctx, int32_t t);
// Effect object k (0-7) itself.
void QvAscLatchObjIndex(QvBattleContext* ctx, int32_t k);
// Combatant c's hop: ascCmbHop[c] and $A4A4+c.
void QvAscLatchHop(QvBattleContext* ctx, int32_t c);

// 1 and the latched values when latched in the context's current frame.
int32_t QvAscLatchedCmb(const QvBattleContext* ctx, int32_t c, int32_t* x, int32_t* y);
int32_t QvAscLatchedObj(const QvBattleContext* ctx, int32_t k, int32_t* x, int32_t* y);
int32_t QvAscLatchedHop(const QvBattleContext* ctx, int32_t c, int32_t* hop, int32_t* dx);
// 1 when some object was latched in the current frame.
int32_t QvAscObjLatchAny(const QvBattleContext* ctx);
// Forgets the latches of all three kinds.
void QvAscLatchClear(QvBattleContext* ctx);
// Forgets the object latches only.
void QvAscLatchObjClear(QvBattleContext* ctx);
