// The enemy AI: its decision pass, the combatant aliases and the target codes.
#pragma once

#include <cstdint>

#include "battle/battle_context.h"

struct QvWram;

// The decision for enemy slots 0-7, when a ROM image is loaded.
void QvBattleAiDecidePass(QvBattleContext* ctx);
// Every combatant is its own alias again ($AE6D-$AE77 = 0-10).
void QvBattleAliasReset(QvWram* w);
// The combatant that stands for c: c itself when it is 0xFF or present, else
// its alias $AE6D + c.
int32_t QvBattleAlias(QvWram* w, int32_t c);
// A party action's target ($AECC) moved to a present enemy when gone: 0, or
// -1 when no enemy is left.
int32_t QvBattleRetargetEnemy(QvWram* w, const uint8_t* rom, int32_t romLen);
// The nearest or farthest candidate of the mode (0-3) for the actor, also
// left in $9873; with no candidate the previous $9873 stands.
int32_t QvBattleAiNearest(QvBattleContext* ctx, int32_t actor, int32_t mode);
