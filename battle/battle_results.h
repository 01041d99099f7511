// Results and rewards after a victory.
#pragma once

#include <cstdint>

#include "battle/battle_context.h"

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
