// The command menus of the open seat: the command list (Attack, Tech, Item),
// the target selection that follows a choice, and the commit that writes the
// seat's 7-byte command record at $93EE + 7 seat and queues the seat at
// $99D4 ($99D8 long).
#pragma once

#include <cstdint>

#include "battle/battle_context.h"
#include "battle/battle_input.h"

inline constexpr uint32_t kQvBattleCmdRecord = 0x93EE;
inline constexpr uint32_t kQvBattleCmdQueue = 0x99D4;
inline constexpr uint32_t kQvBattleCmdQueueLen = 0x99D8;

// The command list's step, also while an attack's target is chosen.
void QvBattleMenuCommandStep(QvBattleContext* ctx, int32_t seat, const QvBattleMenuInput* in);
// Party targets in the tech and item windows: the cursor steps by dir (0
// with confirm or cancel), then confirm commits, a lone direction is a move
// and cancel leaves.
void QvBattleAllyTargetInput(QvBattleContext* ctx, int32_t seat, const QvBattleMenuInput* in, int32_t dir);
// The demo battle's commands: the scripted records of demo $29AC, and the
// first queued seat's tech committed against its target.
void QvBattleDemoCommands(QvBattleContext* ctx);
// Commits the seat's command; returns the mark it leaves (0 item, 1 tech,
// 2 attack).
int32_t QvBattleCommandCommit(QvBattleContext* ctx, int32_t seat);
