// Combatant movement and the enemies' approach.
#pragma once

#include <cstdint>

#include "battle/battle_context.h"

// The body half-width and height of combatant c (0-10): bytes 7 and 8 of
// the enemy id's graphics header, 8 for a party seat and without the headers.
uint8_t QvBattleBodyHalfWidth(int32_t c, int32_t id);
uint8_t QvBattleBodyHeight(int32_t c, int32_t id);
// The movement bases from the live positions.
void QvBattleMoveBasesSync(QvBattleContext* ctx);
// Stores combatant i's movement base (x, y) and its body box: the index + 1
// of a combatant whose body the new box overlaps, or 0.
int32_t QvBattleMoveBaseSet(QvBattleContext* ctx, int32_t i, int32_t x, int32_t y);
// The movement think.
void QvBattleMoveThink(QvBattleContext* ctx, int32_t run);
// The per-frame segment step.
void QvBattleMoveTick(QvBattleContext* ctx);
// The attached-object placement.
void QvBattleAttachedPlace(QvBattleContext* ctx);
// The enemy's approach arrived.
void QvBattleEnemyArrive(QvBattleContext* ctx, int32_t c);
// Begins the enemy's pending action.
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
