// Death, charm, drain and status infliction; the death effects.
#pragma once

#include <cstdint>

#include "battle/battle_context.h"

struct QvWram;

// Once a frame.
void QvBattleDeathFxStep(QvBattleContext* ctx);
// 1 while reactions are pending.
int32_t QvBattleReactBusy(const QvBattleContext* ctx);

// After an action, from the action runner.
void QvBattleEarlyDeath(QvBattleContext* ctx);
// Arms the hit reactions of count targets after a hit.
void QvBattleHitReactArm(QvBattleContext* ctx, int32_t count, const int32_t* targets);
// The HP loss of combatant c: the work-RAM address of its HP word.
int32_t QvBattleHpLoss(QvBattleContext* ctx, int32_t c, int32_t amount);
// The status roll after a hit.
void QvBattleStatusRoll(QvBattleContext* ctx, int32_t target, int32_t accuracy, int32_t mask);
// Sets statuses: 0, 0x80 when a category-1 status meets an immunity, 0xFF
// for category 0xFF.
int32_t QvBattleStatusSet(QvBattleContext* ctx, int32_t c, int32_t category, int32_t mask);
// Starts the timer of the first timed status of the mask in the category.
void QvBattleStatusTimerSet(QvWram* w, int32_t c, int32_t category, int32_t mask);
// Drains HP (kind 3) or MP (kind 7) of the target $B1FD into the attacker $B18B.
void QvBattleDrain(QvBattleContext* ctx, int32_t kind);
// The charm: 0 taken, 0xFE a failed roll, 0xFF nothing to take.
int32_t QvBattleCharmTech(QvBattleContext* ctx, int32_t caster, int32_t target, int32_t chance);
// The test charm after a plain attack that hit (QV_BATTLE_CHARMTEST): $B3BF.
int32_t QvBattleCharmTry(QvBattleContext* ctx, int32_t attacker, int32_t target, int32_t chance);

// The death scan: starts the highest pending death routine once no reaction
// is pending (from the death step).
void QvBattleDeathScan(QvBattleContext* ctx);
// Starts the death routine of enemy slot 0-7.
void QvBattleDeathRoutine(QvBattleContext* ctx, int32_t slot);
// One stage of the death effect's load: 1 while busy.
int32_t QvBattleDeathFxLoad(QvBattleContext* ctx);
// Frames per dissolve step of enemy slot 0-7.
int32_t QvBattleDeathFxRate(const QvBattleContext* ctx, int32_t slot);

// 1 while the early-death snapshot holds the counterattacks back.
int32_t QvBattleEarlyDeathHolds();
// A new battle forgets the early-death snapshot and the dissolve's step flag.
void QvBattleDeathEffectsReset();
// Tests only: the full-bag note is said again.
void QvBattleCharmTestReset();

// Set by the HP loss when an enemy falls, cleared by the combatant set-up;
// the frame machine books each set byte (combatants 3-10).
extern uint8_t qvBattleFelled[11];
// The drain of the attacker $B18B from the target $B1FD: kind 3 HP, 7 MP.
void QvBattleDrain(QvBattleContext* ctx, int32_t kind);
// The charm test after a plain attack that hit: the result is $B3BF.
int32_t QvBattleCharmTry(QvBattleContext* ctx, int32_t attacker, int32_t target, int32_t chance);
