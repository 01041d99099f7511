// Battle messages in the HUD: the names of techs and items while they run,
// enemy names under the cursor and the result lines, rendered by the
// variable-width text renderer from the game's message tables into the 1 KB
// pixel buffer at $7E:B400 that the message window shows. The renderer's
// state is the text direct page $0200-$02FF of the work RAM.
#pragma once

#include <cstdint>

#include "battle/battle_context.h"

// The two message tables (16-bit pointers into their own bank).
inline constexpr uint32_t kQvBattleMsgTableCC = 0xCC3A09;
inline constexpr uint32_t kQvBattleMsgTableCE = 0xCEEF11;
// The message's pixel buffer in the work RAM and its size.
inline constexpr uint32_t kQvBattleMsgPixels = 0xB400;
inline constexpr uint32_t kQvBattleMsgPixelsLen = 0x400;
// The measure reads at most this many codes of a message.
inline constexpr int32_t kQvBattleMsgWidthCodesMax = 256;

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
