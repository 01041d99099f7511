// The battle frame machine: one frame of the game's battle main loop (the
// loop that ends in the exit at C1/8357). It decides every frame which of the
// battle's states runs (the entry pause, the settle frame, the wait loop with
// its enemy turns and input passes, a live action, a command message, the
// results, an end path) and owns the decisions between them: the start, the
// victory and the defeat, the flight and the cut-off of an unresolved battle.
#pragma once

#include <cstdint>

#include "battle/battle_context.h"

// 0 while the battle goes on, non-zero once it is over. A null context or one
// without its work RAM is over (1).
int32_t QvBattleFrame(QvBattleContext* ctx, int32_t endRequest, uint32_t input);

// The settle frame: the intro frames + 76, when the gauges load.
int32_t QvBattleSettleFrame(const QvBattleContext* ctx);

// 1 while a party dispatch waits, an enemy approaches or shows its message, a
// status action or revive is staged, a command message or a counterattack is
// up, or reactions are pending.
int32_t QvBattleBusy(const QvBattleContext* ctx);
// The dispatch wait and each enemy slot's message and approach countdowns.
void QvBattleTurnCountdowns(QvBattleContext* ctx);
// Drops the enemy target cursor once no enemy stands.
void QvBattleTargetEmptyCheck(QvBattleContext* ctx);
// The seats leave the ready state after a victory, then the teardown once.
void QvBattleEndTeardown(QvBattleContext* ctx);
// The exit of a battle nobody won; 1.
int32_t QvBattleUnresolvedExit(QvBattleContext* ctx);
// Clears the seats' action bytes at a defeat, a victory or the exit.
void QvBattleSeatClear(QvBattleContext* ctx);
// Opens the staged status action as the live action.
void QvBattleStatusActLive(QvBattleContext* ctx);
// The decision after a loop pass: defeat, victory, or the flight and the
// status work when both sides stand. 0.
int32_t QvBattleOutcome(QvBattleContext* ctx);
// The per-frame copies the renderer reads (while $A028 is 0).
void QvBattleVideoLatchRefresh(QvBattleContext* ctx);

// What the effect teardown leaves for the frame machine when it runs in the
// vertical-blank phase of a frame (phase set only around that call).
struct QvBattleTeardownRequests {
  int32_t phase;
  int32_t videoCopy;   // redo the copy of the field's video settings
  int32_t fxEnd;       // end the effect
  int32_t frozenPass;  // run a frozen input pass
};
QvBattleTeardownRequests* QvBattleTeardownRequestsGet();

// The combatant positions the animation scripts saved before they moved
// them in a frame; the live frame's frozen input pass sees those.
struct QvBattlePreMoveSave {
  const QvBattleContext* ctx;
  int32_t frame;
  uint8_t x[11], y[11];
};
QvBattlePreMoveSave* QvBattlePreMoveSaveGet();
