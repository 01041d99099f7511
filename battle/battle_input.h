// Battle input and the command menus.
#pragma once

#include <cstdint>

#include "battle/battle_context.h"

// The raw pad word of this frame, console layout.
uint16_t QvBattlePadCompose(QvBattleContext* ctx, int32_t scriptOn, int32_t scriptAbs);
// The edge and repeat rule into $EE/$EF.
void QvBattlePadRepeat(QvBattleContext* ctx, uint16_t word);
// One input pass.
void QvBattleInputFrame(QvBattleContext* ctx, int32_t mash, const char* pass);
// Copies the AI's action header.
void QvBattleActionHeadCopy(QvBattleContext* ctx);
// 1 for a party area (low 7 bits).
int32_t QvBattleAreaIsAlly(int32_t area);

// The battle item list from the bag, at the battle set-up.
void QvBattleItemListBuild(QvBattleContext* ctx);
// The seats' tech lists, after the item list.
void QvBattleTechListBuild(QvBattleContext* ctx);
// The demo battle's commands for a seat made ready.
void QvBattleDemoCommands(QvBattleContext* ctx);
