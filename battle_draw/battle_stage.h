// The hand-over from the field to the battle engine: called once a field
// frame while no battle runs, it takes the field script's battle request
// ($0117 bit 0), builds the work-RAM records the battle starts from (the
// party seats at $29B0, the eight enemy stage records at $29BF, the stage
// list at $019D and $01A3-$01AA, the field's video settings at $2C56, the
// collision windows at $2A23 and $2B23, the lead's cell at $0102), saves the
// field that the battle picture is composed over, fills the context's header
// and starts a stepped battle or runs a whole one at once.
#pragma once

#include <cstdint>

#include "battle/battle_context.h"

struct QvFieldState;

// The battle shot's record (QV_BATTLESHOT with QV_BATTLESHOT_ON or
// QV_BATTLESHOT_AT): the context's inputArg while a one-call battle runs.
struct QvBattleShotRequest {
  QvFieldState* field;
  QvBattleContext* ctx;
  const char* path;  // the picture file
  char anchor[24];   // the event name, empty when shooting at a frame
  int32_t frame;     // the frame to shoot, -1 with an anchor
  int32_t count;     // the anchor's occurrence (1 or more)
  int32_t offset;    // frames after the anchor
  int32_t done;      // the picture was taken
  int32_t firedFrame;  // the anchor's frame once its occurrence is seen, else -1
};

// Families the staging calls that are built elsewhere. A null slot takes the
// fallback beside it, noted "NOT PORTED" once.
struct QvBattleStageHooks {
  void* user;
  // The battle shot's per-frame input callback (null: QvBattleShotInput).
  int32_t (*shotInput)(void* arg);
  // The anchor the effect system holds for a combatant; 1 with it (fallback:
  // none, -1 and -1).
  int32_t (*fxAnchor)(void* user, int32_t combatant, int32_t* x, int32_t* y);
};
// Copies the slots (null clears them) and lets each fallback speak again.
void QvBattleStageHooksSet(const QvBattleStageHooks* hooks);

// stepped: 1 when the host steps the battle frame by frame, 0 to run it in
// this call (test runs). Sets *ranInOneCall after a battle run in one call,
// *started after a stepped battle was set up; *gameOver goes to the
// teardown. Any out may be null; outs not reached are left as they were.
void QvBattleHostStage(QvFieldState* s, int32_t stepped, QvBattleContext* ctx, int32_t* ranInOneCall,
                       int32_t* gameOver, int32_t* started);

// QV_BATTLE_DEBUGEND as the staging reads it: its decimal value clamped to
// 0 .. 0x7FFFFFFF (a negative count of frames reads as 0), else fallback
// (unset, empty or without digits).
int32_t QvBattleDebugEndRead(int32_t fallback);

// Test-only: forgets the hooks, the notes and the cached switches.
void QvBattleStageTestReset();
