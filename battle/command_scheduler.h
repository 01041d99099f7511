// The command scheduler, the party actions and the ready queue.
#pragma once

#include <cstdint>

#include "battle/battle_context.h"

struct QvWram;

// One scheduling attempt.
void QvBattleCmdSchedule(QvBattleContext* ctx);
// Opens the pending party action, if any.
void QvBattlePcActionStart(QvBattleContext* ctx);
// The frozen input release, then the pending message-box step.
void QvBattleActionPrep(QvBattleContext* ctx);
// The actor code ($AE91) of an area, status or run-off action.
int32_t QvBattleAreaHeaderLoad(QvBattleContext* ctx);
// The seat leaves the ready state.
void QvBattleReadyLeave(QvBattleContext* ctx, int32_t seat);
// The seat of the open ready entry, -1 none.
int32_t QvBattleReadyOpenSeat(const QvWram* w);
// Takes the seats that cannot act off the ready list.
void QvBattleReadyPrune(QvWram* w);
// Moves the first seat of the game's ready queue ($95D6..) onto the ready
// list, restoring its saved tech cursor; it opens when no entry is open.
void QvBattleReadyPop(QvWram* w);
// Takes the seat off the ready list; the open entry moves on to the next
// seat on it.
void QvBattleReadyRemove(QvWram* w, int32_t seat);
// Makes the next seat on the list (step +1 or -1, cyclically) the open entry.
void QvBattleReadyCycle(QvWram* w, int32_t step);
// When an input pass waits ($993A), it runs now as the "frozen" pass.
void QvBattleFrozenRelease(QvBattleContext* ctx);
// The "itemtrace" line under the trace switch.
void QvBattleItemTraceLine(QvBattleContext* ctx, const char* name);
// The held command cursor of seat s: a press turns it and arms the repeat, a
// held direction turns it again when the repeat runs out.
void QvBattleCmdCursorTurn(QvBattleContext* ctx, int32_t s, int32_t upPressed, int32_t downPressed, int32_t upHeld,
                           int32_t downHeld);
