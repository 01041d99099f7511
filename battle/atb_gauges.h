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

// Who may act now: called by the timer dispatch when gauges ran out, party
// commands are queued or a seat is ready.
void QvBattleAtbScan(QvBattleContext* ctx);
// A gauge base from a speed (clamped to 1-16) and the battle speed (0-7):
// the ROM's speed table entry + 105 - 6 speed, as a byte; 105 - 6 speed
// without the ROM image.
uint8_t QvBattleAtbBase(const uint8_t* rom, int32_t romLen, int32_t speed, int32_t battleSpeed);
// Seat s joins the ready queue (at most 4 seats) when it has no pending command.
void QvBattleReadyQueuePush(QvWram* w, int32_t s);
// Each seat whose command record is on the ready queue gets its ready flag.
void QvBattleReadyFlags(QvWram* w);
// Resumes the think of enemy slot a (0-7); a = -1 runs the idle think
// unless an enemy think is held; anything else does nothing.
void QvBattleThinkResume(QvBattleContext* ctx, int32_t a);
// 3 + the first enemy slot whose $AEC9 + slot entry is set, -1 none.
int32_t QvBattleFirstEnemy(const QvWram* w);

// The presence queries, for combatants 0-10 (0-2 the party seats); any
// other index is nobody.
int32_t QvBattleCmbInBattle(const QvWram* w, int32_t i);
int32_t QvBattleCmbCanAct(const QvWram* w, int32_t i);
int32_t QvBattleIsPcSeat(int32_t i);

// Tests only: the gauge switches are read again.
void QvBattleAtbTestReset();
