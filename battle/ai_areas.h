// The AI's area shapes over the area variables ($9604-$9608 in, the list at
// $99C0.. out), also used by the menus' target selection.
#pragma once

#include <cstdint>

#include "battle/battle_context.h"

struct QvWram;

// The band from the centre ($9605) towards the second combatant ($9606).
void QvBattleAreaBand(QvBattleContext* ctx);
// The circle of radius measure $9607 around the centre ($9605).
void QvBattleAreaCircle(QvBattleContext* ctx);
// The row of combatants within 32 lines of the centre's y.
void QvBattleAreaRow(QvBattleContext* ctx);
// The squared distance of the movement bases of combatants i and j (16-bit);
// $9872 = 0xFF when threshold is below it, else 0.
int32_t QvBattleDistSq(QvWram* w, int32_t i, int32_t j, int32_t threshold);
// The area list of area id around centre (-1: the actor's own list) with the
// default target: 2 a shape not handled (the list kept), 0 nothing found, 1
// the list built at $AD8D.
int32_t QvBattleAreaList(QvBattleContext* ctx, int32_t area, int32_t mode, int32_t centre, int32_t target);
// The first target's mask ($AE95-$AE96) and the others' ($AE99-$AE9A) from
// the list at $AECB.
void QvBattleTargetMaskFirst(QvWram* w);
void QvBattleTargetMaskRest(QvWram* w);
// The current x and y of combatant c ($1D0C + c, $1D23 + c).
int32_t QvBattlePosX(const QvBattleContext* ctx, int32_t c);
int32_t QvBattlePosY(const QvBattleContext* ctx, int32_t c);
