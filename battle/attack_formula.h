// The attack damage formula and the result tables.
//
// Every routine works on the game's variables in the work-RAM image and
// reads the game's tables through the program-wide ROM image; without an
// image the header loads nothing and the formula takes its fallbacks. The
// products and quotients go through the battle's two arithmetic routines in
// the game's order, so the scratch bytes $28-$33 end each step as the game
// leaves them (the random draws read them).
#pragma once

#include <cstdint>

#include "battle/battle_context.h"

struct QvWram;

// The attack of attacker on *target (retargeted when gone): the damage.
int32_t QvBattleAttackRun(QvBattleContext* ctx, int32_t attacker, int32_t* target);
// Loads the attack's header, tech and effect records; for a party attacker
// the enemy retargeting's answer (1 take $AECC, negative no enemy left, 0
// keep the target), else 0.
int32_t QvBattleAttackHeader(QvBattleContext* ctx, int32_t attacker);
// The amount booked for the target: positive damage, negative healing, 0 a miss.
int32_t QvBattleAttackFormula(QvBattleContext* ctx, int32_t attacker, int32_t target);
// The hit roll of attacker on target: 1 hit, 0 miss.
int32_t QvBattleHitRoll(QvBattleContext* ctx, int32_t attacker, int32_t target);
// Applies amount to the target and books it; *booked says whether it was.
int32_t QvBattleDmgApply(QvBattleContext* ctx, int32_t attacker, int32_t target, int32_t amount, int32_t* booked);
// The formula's two endings.
int32_t QvBattleDmgCombine(QvBattleContext* ctx, int32_t target, int32_t base, int32_t defence, int32_t bonus);
int32_t QvBattleDmgStore(QvWram* w, int32_t value);
// The extra effect id (its ROM entry: routine, d, e) on the amount: the new amount.
int32_t QvBattleExtraFx(QvBattleContext* ctx, int32_t id, int32_t argBits, int32_t target, int32_t amount);
// The target's defence of the selector (+0x3E, +0x3C x 5 / 2, else the
// selector itself): raw, and scaled by its statuses and $AE4E (0-255).
int32_t QvBattleDefRaw(QvWram* w, int32_t target, int32_t selector);
int32_t QvBattleDefStatus(QvWram* w, int32_t target, int32_t selector);
// The base scaled by the attacker's equipment and statuses.
int32_t QvBattleAtkStatus(QvBattleContext* ctx, int32_t attacker, int32_t base);
// A hit wakes the target from sleep and chaos: the old status byte +0x1E.
int32_t QvBattleWake(QvBattleContext* ctx, int32_t target);
// 128 x combatant through the multiply, stored as a word at address.
void QvBattleOffsetSet(QvWram* w, int32_t combatant, uint32_t address);
// $B1F4 from the attacker at $B18B.
void QvBattleAtkOffsetSet(QvWram* w);

// The result tables: the damage table at $AD9C (entry by $AD9B), the
// damage numbers at $B328 (entry by $B2C7), the miss of a target, the target's
// copy of the action descriptor.
void QvBattleDmgEntrySet(QvWram* w, int32_t combatant, int32_t value, int32_t kind);
void QvBattlePopupSet(QvWram* w, int32_t combatant, int32_t value, int32_t flags);
// kind 0: a hit-roll miss, 1: a class miss.
void QvBattleMissMark(QvBattleContext* ctx, int32_t target, int32_t missBits, int32_t kind);
void QvBattleTargetDescSet(QvWram* w, int32_t combatant);
// Clears the damage table; fills it from the plain attack's result.
void QvBattleDmgTableClear(QvWram* w);
void QvBattleDmgTableFill(QvBattleContext* ctx);

// Tests only: the one-shot wake line and the cached switches are read again.
void QvBattleFormulaTestReset();
