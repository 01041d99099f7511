// Turn end, damage numbers and the enemy target cursor.
#pragma once

#include <cstdint>

#include "battle/battle_context.h"

struct QvWram;

// The end of a combatant's turn after its action: 1 when the down sweep
// staged a revive (the caller stops), else 0 or the turn settle's result.
int32_t QvBattleTurnEnd(QvBattleContext* ctx, int32_t actor, int32_t party, int32_t counter, int32_t status);
// Clears seat 0-2's pending mark and the first byte of its command record.
void QvBattleSeatCommandClear(QvWram* w, int32_t seat);
// Starts the damage numbers of result group 0-3.
void QvBattleDamageShow(QvBattleContext* ctx, int32_t group);
// Starts combatant c's damage-number slot.
void QvBattleDamageSlotStart(QvBattleContext* ctx, int32_t c, int32_t amount, int32_t miss, int32_t kind);
// Moves the enemy target cursor by step; the number of targetable enemies.
int32_t QvBattleTargetCycle(QvWram* w, int32_t step);
