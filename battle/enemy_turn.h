// The enemy turn.
#pragma once

#include <cstdint>

#include "battle/battle_context.h"

// Opens the turn of combatant c (a party seat's forced attack for 0-2);
// counter 1 opens the prepared counterattack of slot c - 3.
void QvBattleEnemyTurnOpen(QvBattleContext* ctx, int32_t c, int32_t counter);
// 1 when the battle is idle enough for the next enemy turn.
int32_t QvBattleIdleCheck(QvBattleContext* ctx, int32_t held);

struct QvWram;

// The first seat 0-2 present ($2980 + s bit 7 clear) and standing (record
// byte 0x1D bit 7 clear), -1 none.
int32_t QvBattleFirstStandingSeat(const QvWram* w);
