// Status effects over time, the revive message and the can't-act attack.
#pragma once

#include <cstdint>

#include "battle/battle_context.h"

struct QvWram;

// Battle-start set-up.
void QvBattleStatusInit(QvBattleContext* ctx);
// Battle-start set-up.
void QvBattleStatusStartFlags(QvBattleContext* ctx);
// Battle-start set-up.
void QvBattleStatusStartHp(QvBattleContext* ctx);
// The per-frame timers.
void QvBattleStatusTick(QvBattleContext* ctx);
// The pending mask.
void QvBattleStatusPending(QvBattleContext* ctx);
// The expiry sweep from array from.
void QvBattleStatusSweep(QvBattleContext* ctx, int32_t from);
// Resumes the expiry sweep.
void QvBattleStatusSweepResume(QvBattleContext* ctx);
// The status mirror of every combatant.
void QvBattleStatusMirrorAll(QvBattleContext* ctx);
// 2 when the revive message is over.
int32_t QvBattleLifelineTick(QvBattleContext* ctx, int32_t aHeld);
// Opens the staged can't-act attack.
void QvBattleCantActOpen(QvBattleContext* ctx);
// Drops the commands of seats that cannot act.
void QvBattleCommandCancelCheck(QvBattleContext* ctx);
// 1 when combatant c acts on its own or cannot act when its turn comes.
int32_t QvBattleCantActCheck(QvBattleContext* ctx, int32_t c);
// Clears the seat's command record.
void QvBattleCommandClear(QvBattleContext* ctx, int32_t seat);
// Cancels the seat's queued commands.
void QvBattleStatusCancel(QvBattleContext* ctx, int32_t seat, int32_t reset, int32_t item);
// 1 when combatant c's status keeps it from acting.
int32_t QvBattleCantAct(const QvWram* w, int32_t c);
// Applies the pending status amounts of the action.
void QvBattleStatusApply(QvBattleContext* ctx);
// The close of an action: applies the amounts and ends a status action.
void QvBattleStatusActEnd(QvBattleContext* ctx);
// Stages the revive of the seat as status action 13; cont goes back to the
// down sweep when the revive message is over.
void QvBattleLifelineStage(QvBattleContext* ctx, int32_t seat, int32_t cont);
// Posts battle message n into the message buffer at $7E:B400.
void QvBattleMsgShow(QvBattleContext* ctx, int32_t n);
// One frame of a message's dwell: 1 when it is over. *count counts the
// frames, *closeAt is -1 while the message is open; skip closes it early.
int32_t QvBattleMsgDwell(QvBattleContext* ctx, int32_t* count, int32_t* closeAt, int32_t skip);
// Puts the seats' maximum HP saved at the start back.
void QvBattleMaxHpRestore(QvWram* w);
// Stores $AD89 as combatant c's pending amount in record $B2C7.
void QvBattleStatusAmountStore(QvWram* w, int32_t c);
// The offset of combatant c's damage-table entry (44 x $AD9B + 4c), also
// left in $000E.
uint16_t QvBattleDmgIndex(QvWram* w, int32_t c);
// 16-bit little-endian access to the work RAM with the address wrapped at 16 bits.
uint16_t QvBattleWord16Get(const QvWram* w, uint32_t addr);
void QvBattleWord16Set(QvWram* w, uint32_t addr, uint16_t v);
