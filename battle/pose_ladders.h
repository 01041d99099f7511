// The party pose ladders and the lead's attack pose.
#pragma once

#include <cstdint>

#include "battle/battle_context.h"

struct QvWram;

// The facing 0-3 of seat s: the live facing once the combatants are placed,
// else toward the nearest staged enemy (1 for a seat above 2 or no image).
int32_t QvBattlePcFacing(const QvWram* w, const QvBattleContext* ctx, int32_t seat);
// The pose the seat's ladder last published, -1 none.
int32_t QvBattlePcLadderPose(const QvBattleContext* ctx, int32_t seat);
// The pose seat s showed before its ladder first changed it, -1 none.
int32_t QvBattlePcPosePublished(int32_t seat);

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
// No attack pose: the lead's pose fields as between actions.
void QvBattleLeadAttackPoseClear(QvBattleContext* ctx);
// Forgets the pose each seat showed before its ladder first changed it.
void QvBattlePcLadderPosesForget();
// The same for seat s (0-2) alone.
void QvBattlePcLadderPoseForget(int32_t seat);
// Tests only: QV_BATTLE_WALKTRACE is read again.
void QvBattlePcLadderTraceTestReset();
