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

// The formula's steps and result-table writers the tech and enemy effects
// call as well.
// Loads the attack's header records (nothing without a ROM image).
void QvBattleAttackHeader(QvBattleContext* ctx, int32_t attacker);
// 1 hit, 0 miss.
int32_t QvBattleHitRoll(QvBattleContext* ctx, int32_t attacker, int32_t target);
// The target's defence 0-255 for the selector, after its status.
int32_t QvBattleDefStatus(QvWram* w, int32_t target, int32_t selector);
// The base after the attacker's equipment and status.
int32_t QvBattleAtkStatus(QvBattleContext* ctx, int32_t attacker, int32_t base);
// Wakes the target; its old status byte +0x1E.
int32_t QvBattleWake(QvBattleContext* ctx, int32_t target);
// The damage-table entry of the combatant at index $AD9B.
void QvBattleDmgEntrySet(QvWram* w, int32_t c, int32_t value, int32_t kind);
// The damage-number entry of the combatant at effect index $B2C7.
void QvBattlePopupSet(QvWram* w, int32_t c, int32_t value, int32_t flags);
// Books a miss: kind 0 the hit roll, 1 a class miss.
void QvBattleMissMark(QvBattleContext* ctx, int32_t target, int32_t bits, int32_t kind);
// Copies the action descriptor $B18E-$B191 to the combatant's slot.
void QvBattleTargetDescSet(QvWram* w, int32_t c);
// $B1F4 = 128 x the attacker $B18B.
void QvBattleAtkOffsetSet(QvWram* w);
