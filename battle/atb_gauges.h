// The active-time gauges and the turn scan.
#pragma once

#include <cstdint>

#include "battle/battle_context.h"

struct QvWram;

// The gauges at the battle set-up.
void QvBattleAtbInit(QvBattleContext* ctx);
// The gauges on the first frame of the battle proper.
void QvBattleAtbStart(QvBattleContext* ctx);
// Reloads combatant i's gauge counter.
void QvBattleAtbLoad(QvWram* w, int32_t i);
// Sets combatant i's gauge counting again.
void QvBattleAtbRearm(QvWram* w, int32_t i);
// 1 when the down check staged a revival.
int32_t QvBattleTurnSettle(QvBattleContext* ctx, int32_t kind, int32_t arg);
// Wipes the pose ladders and lets the next action start skip its own wipe.
void QvBattleLadderWipeMark(QvBattleContext* ctx);

// The ready queue emptied, at the battle set-up.
void QvBattleReadyQueueReset(QvWram* w);
