// Results and rewards after a victory.
#pragma once

#include <cstdint>

#include "battle/battle_context.h"

struct QvWram;

// Applies the rewards once a battle.
void QvBattleRewardApply(QvBattleContext* ctx);
// Counts (apply 0) or applies the level-ups that experience xp gives the
// record at rec (a work-RAM address) of character ch; the number of level-ups.
int32_t QvBattleLevelUp(QvWram* w, const uint8_t* rom, int32_t romLen, uint32_t rec, int32_t ch, uint32_t xp,
                        int32_t apply);
// Adds experience to the record at rec, at most 9,999,999.
void QvBattleXpAdd(QvWram* w, uint32_t rec, uint16_t xp);
// Marks the results over and starts the HP-floor wait.
void QvBattleResultsDone(QvBattleContext* ctx);
// Shows results line i when the context has its work RAM.
void QvBattleRewardLineRender(QvBattleContext* ctx, int32_t i);

// Builds the results lines at the victory.
void QvBattleResultsBuild(QvBattleContext* ctx);
// Every frame after the victory.
void QvBattleResultsStep(QvBattleContext* ctx, int32_t aHeld);
// 1 when the HP floor was applied.
int32_t QvBattleHpFloorStep(QvBattleContext* ctx);
// Rolls a fallen enemy's drop item.
void QvBattleDropRoll(QvBattleContext* ctx, int32_t item);
// 1 while the results wait for the hand-off to the exit.
int32_t QvBattleResultsWaiting(const QvBattleContext* ctx);
