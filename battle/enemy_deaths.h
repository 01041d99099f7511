// Enemy death timers, the death sounds and felled enemies.
#pragma once

#include <cstdint>

#include "battle/battle_context.h"

struct QvWram;

// Posts the queued enemy death sounds.
void QvBattleDeathSfxFlush(QvBattleContext* ctx);
// The number of death sounds queued (at most 8).
int32_t QvBattleDeathSfxQueued();
// 1 while a dissolve holds the battle.
int32_t QvBattleDissolveHold(const QvBattleContext* ctx);
// Books a felled enemy.
void QvBattleFelledApply(QvBattleContext* ctx, int32_t c);
// The enemies' death timers, every frame from the action runner.
void QvBattleDeathCountdown(QvBattleContext* ctx);
// The death palette of enemy slot 0-7.
void QvBattleDeathPalette(QvBattleContext* ctx, int32_t slot);
// While $AEB2 is set, marks each felled enemy.
void QvBattleFellFlagsApply(QvWram* w);
// A new battle forgets the queued death sounds.
void QvBattleDeathSfxReset();
