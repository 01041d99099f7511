// Battle messages in the HUD.
#pragma once

#include <cstdint>

#include "battle/battle_context.h"

// Restarts the rendering of the current message.
void QvBattleHudMsgRender(QvBattleContext* ctx);
// $0213 := value, then one rendering step.
void QvBattleHudMsgPost(QvBattleContext* ctx, int32_t value);
// The current message's width in pixels (0 when it cannot be measured).
int32_t QvBattleHudMsgWidth(const QvWram* w);
// What holds the message boxes' typing this frame: 0 nothing, 1-5 a wait.
int32_t QvBattleHudMsgWaitKind(const QvBattleContext* ctx, int32_t newMessage);
// Opens battle message n in the HUD.
void QvBattleHudMsgShow(QvBattleContext* ctx, int32_t n);
// Opens entry e of the bank-CE table, with id as the mark of the message shown.
void QvBattleHudMsgShowAlt(QvBattleContext* ctx, int32_t id, int32_t entry);
// Opens message n of the table at the 24-bit pointer in the message window.
void QvBattleHudMsgOpen(QvBattleContext* ctx, uint32_t table, int32_t n);
