// Counterattacks, the enemy name box and the command messages.
#pragma once

#include <cstdint>

#include "battle/battle_context.h"

// Per frame, early = 1 right after the action runner.
void QvBattleCounterStep(QvBattleContext* ctx, int32_t early);
// 1 when the command message ended.
int32_t QvBattleCmdMsgDone(QvBattleContext* ctx, int32_t fast);
// Steps the enemy message box timer.
void QvBattleMsgBoxStep(QvBattleContext* ctx);
// 1 while the enemy name box's own step is active.
int32_t QvBattleMsgBoxStepActive(const QvBattleContext* ctx);
// 1 when the closing party tech is to show its command message.
int32_t QvBattleCmdMsgDue(const QvBattleContext* ctx, int32_t party);
// Shows the command message of the actor.
void QvBattleCmdMsgPost(QvBattleContext* ctx, int32_t actor);
