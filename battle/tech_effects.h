// The tech, item and enemy effect routines.
#pragma once

#include <cstdint>

#include "battle/battle_context.h"

struct QvWram;

// Commits the demo battle's tech of the seat against the target.
void QvBattleDemoCommitTech(QvBattleContext* ctx, int32_t seat, int32_t tech, int32_t target);

// Runs the tech's effects over the context's target list.
void QvBattleTechFx(QvBattleContext* ctx, int32_t tech);
// An item's effects from the first target: the HP total (negative,
// healing), minus the MP total when only MP was healed, or 0.
int32_t QvBattleItemFx(QvBattleContext* ctx, int32_t target, int32_t item);
// The "itemfx" trace line.
void QvBattleItemTrace(QvBattleContext* ctx, int32_t target, int32_t item);
// The target seed and list build; the next target.
void QvBattleTargetSeed(QvWram* w);
int32_t QvBattleTargetNext(QvWram* w);
// Tech bookkeeping: 0 castable, 1 not; the MP payment; the partner seats;
// the partners' gauge delay.
int32_t QvBattleTechUsable(QvBattleContext* ctx, int32_t tech);
void QvBattleTechMpPay(QvBattleContext* ctx, int32_t tech);
void QvBattlePartnerSeats(QvBattleContext* ctx, int32_t tech);
void QvBattleTechAtbDelay(QvBattleContext* ctx, int32_t tech);
// The seat of the tech's participant in slot 0-2, -1 when it has none, its
// character is above 6 or no ROM image is given.
struct QvBattleRomView;
int32_t QvBattleTechSeat(const QvWram* w, const QvBattleRomView* rom, int32_t tech, int32_t slot);
