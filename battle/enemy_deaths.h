// Enemy death timers, the death sounds and felled enemies.
#pragma once

#include <cstdint>

#include "battle/battle_context.h"

// Posts the queued enemy death sounds.
void QvBattleDeathSfxFlush(QvBattleContext* ctx);
// 1 while a dissolve holds the battle.
int32_t QvBattleDissolveHold(const QvBattleContext* ctx);
// Books a felled enemy.
void QvBattleFelledApply(QvBattleContext* ctx, int32_t c);
