// The party pose ladders and the lead's attack pose.
#pragma once

#include <cstdint>

#include "battle/battle_context.h"

// Sets the ladders up for a latch window.
void QvBattlePcLadderSet(QvBattleContext* ctx, int32_t window, int32_t force);
// Once a frame.
void QvBattlePcLadderStep(QvBattleContext* ctx);
// The wipe before an action's effects.
void QvBattlePcLadderWipe(QvBattleContext* ctx);
// Sets the fallen pose of seat s (0-2) at once.
void QvBattlePcFallenPose(QvBattleContext* ctx, int32_t seat);
// The lead's attack pose for action frame rel, every frame of an action.
void QvBattleLeadAttackPose(QvBattleContext* ctx, int32_t rel);
// Forgets the pose each seat showed before its ladder first changed it.
void QvBattlePcLadderPosesForget();
