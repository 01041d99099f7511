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
// The counter of slot k: 0 no counter, 1 counter fired, 2 message posted first.
int32_t QvBattleCounterCheck(QvBattleContext* ctx, int32_t k);
// Sets up the counterattack of slot k of the AI's kind (2 or 64 a tech) on
// target: 1, or 0 when its target is gone.
int32_t QvBattleCounterFire(QvBattleContext* ctx, int32_t k, int32_t kind, int32_t target);
// The battle loop steps on once no reaction or action holds it.
void QvBattleCounterResume(QvBattleContext* ctx);
// CD/0295: posts the enemy name box of message id: its frames (11), or 0
// when the id is the message shown last ($CE17).
int32_t QvBattleNameBoxPost(QvBattleContext* ctx, int32_t id);
// The file offset of a bank-CC pointer.
inline constexpr uint32_t QvBattleRomBankCC(uint32_t ptr) { return (ptr & 0xFFFFu) | 0x0C0000u; }
