// Combatant movement and the enemies' approach: the think pass that plans
// each enemy slot's next 8-unit step by its movement mode, the per-frame
// tick that carries a combatant along the running segment, the movement
// bases and body boxes the steps are tested at, and the start of an enemy's
// pending action once its approach is over.
#pragma once

#include <cstdint>

#include "battle/battle_context.h"

struct QvWram;

// The ROM's movement-mode kinds: the kind of mode m is the byte at this
// offset + m (0 wait ... 8 face the centre; above 8 nothing).
inline constexpr int32_t kQvBattleMoveKinds = 0x0CFBAB;
// The battle grid: 16 x 16 cells of 16 pixels, row-major; bit 6 a wall,
// bit 7 an occupied cell.
inline constexpr uint32_t kQvBattleGrid = 0x7BFD;

// The body half-width and height of combatant c (0-10): bytes 7 and 8 of
// the enemy id's graphics header, 8 for a party seat and without the headers.
uint8_t QvBattleBodyHalfWidth(int32_t c, int32_t id);
uint8_t QvBattleBodyHeight(int32_t c, int32_t id);

// The movement think: when run is non-zero and no action runs ($A013), the
// dispatch over the eight slots, then the bases follow the live positions.
void QvBattleMoveThink(QvBattleContext* ctx, int32_t run);
// The think of every slot; the slot of combatant pending (the enemy whose
// action waits, -1 none) only counts its timer and copies its target.
void QvBattleMoveDispatch(QvBattleContext* ctx, int32_t pending);
// The per-frame segment step.
void QvBattleMoveTick(QvBattleContext* ctx);
// 1 when QV_BATTLE_MVTRACE is set (read once); tests only: the movement's
// switches are read again.
int32_t QvBattleMoveTraceOn();
void QvBattleMoveTraceTestReset();
// One 8-unit step of slot j (0-7) along bearing, planned and tested: 1 when
// the grid or another body blocks it. The planned X and Y go to the outs.
int32_t QvBattleMoveStep(QvBattleContext* ctx, int32_t slot, int32_t bearing, uint8_t* outX, uint8_t* outY);
// Slot j has arrived at target (a combatant 0-10).
void QvBattleMoveArrived(QvBattleContext* ctx, int32_t slot, int32_t target);
// The AI's movement request of slot 0-7 ($5E0D, $5E15).
void QvBattleMoveRequest(QvBattleContext* ctx, int32_t slot, int32_t mode, int32_t target);

// Combatant i's movement base (0-10, 11 the virtual combatant of reference
// points) set and, for 0-10, its box recomputed: the index + 1 of a combatant
// whose body the box meets, else 0.
int32_t QvBattleMoveBaseSet(QvBattleContext* ctx, int32_t i, int32_t x, int32_t y);
// Every present combatant's base from its live position, its box recomputed.
void QvBattleMoveBasesSync(QvBattleContext* ctx);
// Combatant i's (0-10) body box from its base, its half-width and height.
void QvBattleBodyBox(QvWram* w, int32_t i);
// The box of the combatant in $80 against the grid: 1 when a cell of it is a
// wall, or occupied while $9875 is 0 (1 as well for no combatant 0-10).
int32_t QvBattleGridBlocked(QvWram* w);
// The box of the combatant in $80 against every other present body: 0x80
// (+1 when the other is an enemy) and its index, or 0.
int32_t QvBattleBodyOverlap(QvWram* w, int32_t* outIndex);
// The same as the other's index + 1, or 0.
int32_t QvBattleBodyHit(QvWram* w);

// Combatant i's position as the frame's picture shows it: the latched value
// when it was pinned this frame, else $1D0C + i / $1D23 + i (0 past 10).
uint8_t QvBattleCmbX(const QvBattleContext* ctx, int32_t i);
uint8_t QvBattleCmbY(const QvBattleContext* ctx, int32_t i);
// 1 when combatant i (0-10) is present ($96F5 + i).
int32_t QvBattleCmbPresent(const QvWram* w, int32_t i);
// The enemies attached to their anchor follow it.
void QvBattleAttachedPlace(QvBattleContext* ctx);

// The enemy's approach arrived: its pending action opens.
void QvBattleEnemyArrive(QvBattleContext* ctx, int32_t c);
// Begins the enemy's pending action (its effects), or gives it up when the
// target no longer stands.
void QvBattleEnemyActionBegin(QvBattleContext* ctx, int32_t c);
// Releases the enemy slot's think.
void QvBattleAiThinkRelease(QvBattleContext* ctx, int32_t slot);
// The idle think of the enemies.
void QvBattleAiThinkIdle(QvBattleContext* ctx);
// 1 while the enemies' think is held.
int32_t QvBattleAiThinkHeld(const QvBattleContext* ctx);
// 1 while the idle think waits for a death routine (the death step runs it
// again).
int32_t QvBattleAiThinkBusy(const QvBattleContext* ctx);
