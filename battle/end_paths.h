// The battle end paths: defeat, demo end, the hand-off to the exit, the exit
// machine, the down sweep and the game loop's step.
#pragma once

#include <cstdint>

#include "battle/battle_context.h"

struct QvWram;

// The "can't flee" message when L+R is held where flight is forbidden.
void QvBattleCantFleePost(QvBattleContext* ctx);
// Opens the run-off as a bare tech action.
void QvBattleRunOffOpen(QvBattleContext* ctx);
// 1 while the last-form sequence runs, 0 when done or not needed.
int32_t QvBattleExitLastForm(QvBattleContext* ctx);

// Every frame once defeatFrames is set; 0 (the end goes on through the
// hand-off and the exit machine).
int32_t QvBattleDefeatRun(QvBattleContext* ctx);
// The demo battle's end.
void QvBattleDemoEnd(QvBattleContext* ctx);
// -1 nothing, else the exit machine's result.
int32_t QvBattleHandoffCheck(QvBattleContext* ctx);
// Every frame while exitState is set; 1 once, at the module exit.
int32_t QvBattleExitRun(QvBattleContext* ctx);
// Once a battle: every seat leaves the ready state.
void QvBattleEndReadyClear(QvBattleContext* ctx);
// 1 when a revival was staged.
int32_t QvBattleDownSweep(QvBattleContext* ctx, int32_t from, int32_t kind);
// The down check of combatant c: 0 not in the formation, 1 standing, 2
// fallen seat, 3 fallen enemy, 4 seat revived by its auto-revive, 5
// auto-revive left for later (full = 0).
int32_t QvBattleDownCheck(QvWram* w, int32_t c, int32_t full);
// The game's battle loop advances one step ($0027).
void QvBattleLoopStep(QvBattleContext* ctx);
// 1 while the last-form sequence of the exit runs.
int32_t QvBattleLastFormRunning();
// The last-form sequence back to not run (the effect system's reset).
void QvBattleLastFormReset();
// 1 once the demo battle's end ran (until the module exit).
int32_t QvBattleDemoEnded(const QvBattleContext* ctx);
