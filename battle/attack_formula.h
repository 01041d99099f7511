// The attack damage formula and the result tables.
#pragma once

#include <cstdint>

#include "battle/battle_context.h"

struct QvWram;

// The attack of attacker on *target (retargeted when gone): the damage.
int32_t QvBattleAttackRun(QvBattleContext* ctx, int32_t attacker, int32_t* target);
// The amount booked for the target: positive damage, negative healing, 0 a miss.
int32_t QvBattleAttackFormula(QvBattleContext* ctx, int32_t attacker, int32_t target);
// Applies amount to the target and books it; *booked says whether it was.
int32_t QvBattleDmgApply(QvBattleContext* ctx, int32_t attacker, int32_t target, int32_t amount, int32_t* booked);
// The formula's two endings.
int32_t QvBattleDmgCombine(QvBattleContext* ctx, int32_t target, int32_t base, int32_t defence, int32_t bonus);
int32_t QvBattleDmgStore(QvWram* w, int32_t value);
// Clears the damage table; fills it from the plain attack's result.
void QvBattleDmgTableClear(QvWram* w);
void QvBattleDmgTableFill(QvBattleContext* ctx);
