// The tech, item and enemy effect routines.
#pragma once

#include <cstdint>

#include "battle/battle_context.h"
#include "battle/battle_rom_tables.h"

struct QvWram;

// Commits the demo battle's tech of the seat against the target.
void QvBattleDemoCommitTech(QvBattleContext* ctx, int32_t seat, int32_t tech, int32_t target);

// Runs the tech's effects over the context's target list.
void QvBattleTechFx(QvBattleContext* ctx, int32_t tech);
// One damaging hit of the tech's effect record on target, at list position pos.
void QvBattleTechHit(QvBattleContext* ctx, int32_t tech, int32_t record, int32_t caster, int32_t pos,
                     int32_t target);
// The amount of the effect record's damage formula from caster to target.
int32_t QvBattleTechDamage(QvBattleContext* ctx, int32_t caster, int32_t target, int32_t record);
// The effect kinds techs and enemies share (0, 1, 2, 5, 6, 7) over the
// target list: 1 when handled, 0 for any other kind.
int32_t QvBattleEffectKind(QvBattleContext* ctx, int32_t kind, int32_t caster, int32_t power, const char* label,
                           int32_t action, int32_t effect, int32_t record);
// Heals the target: HP (heal bits 0x80) lowers *hpTotal, MP (0x40) raises
// *mpTotal; either may be null. Multiplier 15 heals to the maximum.
void QvBattleHeal(QvBattleContext* ctx, int32_t target, int32_t power, int32_t multiplier, int32_t bits,
                  int32_t* hpTotal, int32_t* mpTotal);
// Cures the target's statuses.
void QvBattleStatusCure(QvBattleContext* ctx, int32_t target, int32_t mask);
// An item's effects from the first target: the HP total (negative,
// healing), minus the MP total when only MP was healed, or 0.
int32_t QvBattleItemFx(QvBattleContext* ctx, int32_t target, int32_t item);
// The "itemfx" trace line.
void QvBattleItemTrace(QvBattleContext* ctx, int32_t target, int32_t item);
// An enemy's action (the attack header's records) on count targets.
void QvBattleEnemyFx(QvBattleContext* ctx, int32_t attacker, int32_t count, const int32_t* targets);
// Folds damage-table indexes 1 to hits into index 0 for the enemies.
void QvBattleHitMerge(QvWram* w, int32_t hits);
// The target seed and list build; the next target.
void QvBattleTargetSeed(QvWram* w);
int32_t QvBattleTargetNext(QvWram* w);
// Tech bookkeeping: 0 castable, 1 not; the MP payment; the partner seats;
// the partners' gauge delay.
int32_t QvBattleTechUsable(QvBattleContext* ctx, int32_t tech);
void QvBattleTechMpPay(QvBattleContext* ctx, int32_t tech);
void QvBattlePartnerSeats(QvBattleContext* ctx, int32_t tech);
void QvBattleTechAtbDelay(QvBattleContext* ctx, int32_t tech);
// The seat of the tech's participant in slot 0-2; -1 for none, a seat
// above 2 or no ROM image.
int32_t QvBattleTechSeat(const QvWram* w, const QvBattleRomView* rom, int32_t tech, int32_t slot);
// Byte k of the tech's record; 0xFF without a ROM image.
int32_t QvBattleTechByte(const QvBattleRomView* rom, int32_t tech, int32_t k);
