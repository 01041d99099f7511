// The battle vertical blank, the effect teardown, the frame clocks and the
// video uploads.
#pragma once

#include <cstdint>

#include "battle/battle_context.h"

struct QvWram;

// The vertical-blank step.
void QvBattleVblank(QvBattleContext* ctx);
// 1 while an effect teardown runs.
int32_t QvBattleFxTeardownVblank(QvBattleContext* ctx);
// The effect teardown's end.
void QvBattleFxTeardownEnd(QvWram* w);
// The frame's clocks.
void QvBattleFrameClocks(QvBattleContext* ctx);
// The background scroll drift.
void QvBattleScrollDrift(QvWram* w);
// The location's palette animation over the battle.
void QvBattlePalAnimRun(QvBattleContext* ctx);
// Keeps the HDMA channel bytes while $CFFF is set.
void QvBattleHdmaHold(QvBattleContext* ctx);
// The object-sheet cycle.
void QvBattleSchedWrap(QvBattleContext* ctx);
// The reveal upload of the entry.
void QvBattleRevealUpload(QvBattleContext* ctx);
