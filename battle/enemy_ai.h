// The enemy AI: its decision pass, the combatant aliases and the target codes.
#pragma once

#include <cstdint>

#include "battle/battle_context.h"

struct QvWram;

// The decision for enemy slots 0-7, when a ROM image is loaded.
void QvBattleAiDecidePass(QvBattleContext* ctx);
// Every combatant is its own alias again ($AE6D-$AE77 = 0-10).
void QvBattleAliasReset(QvWram* w);
// A party action's target ($AECC) moved to a present enemy when gone: 0, or
// -1 when no enemy is left.
int32_t QvBattleRetargetEnemy(QvWram* w, const uint8_t* rom, int32_t romLen);
// The nearest or farthest candidate of the mode (0-3) for the actor, also
// left in $9873; with no candidate the previous $9873 stands.
int32_t QvBattleAiNearest(QvBattleContext* ctx, int32_t actor, int32_t mode);
// C1/8D90: the armed action of slot 0-7 executed: 0 nothing done, 1 attack,
// 2 tech, 0x40 effect header; *target is -1 unless an action was started.
int32_t QvBattleAiTurn(QvBattleContext* ctx, int32_t slot, int32_t* target);
// The counter blocks of the enemy in slot k (victim combatant 3-10) hit by
// attacker: the turn result of the counter (0, 1, 2, 0x40); *outTarget -1
// unless an action was started.
int32_t QvBattleAiCounter(QvBattleContext* ctx, int32_t slot, int32_t victim, int32_t attacker, int32_t* outTarget);
