// The battle glue between the field and the battle engine: the staging of a
// battle the field asked for (battle_draw/battle_stage.h), stepping it once a
// frame, the return to the field and the flush of a reload still pending;
// and the battle engine's host callback table for its sound commands.
//
// The host step (battle_draw/battle_host_step.h) is handed the frame's pad,
// its F8 edge and the run's timing rule; in the frame the battle ends the run
// takes over its hold, the lead's place and the staged return's passes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "battle/battle_context.h"
#include "battle/host_ops.h"
#include "battle_draw/battle_host_record.h"

struct QvRun;
struct QvFrameLoop;
struct QvFieldState;
struct QvSoundBattleHooks;

inline constexpr int32_t kQvBattlePaletteSize = 512;
// The effect layer's tile map and tile data, the frame dumps' "effect objects".
inline constexpr int32_t kQvBattleEffectObjectsSize = 6144;
static_assert(offsetof(QvBattleContext, fxLayerTiles) == offsetof(QvBattleContext, fxLayerMap) + 2048);
static_assert(sizeof(QvBattleContext::fxLayerMap) + sizeof(QvBattleContext::fxLayerTiles) ==
              size_t(kQvBattleEffectObjectsSize));

// The run record's battle words beside the loop's battle-active flag.
struct QvRunBattle {
  int32_t ready;       // the words below were set to their idle values
  int32_t musicFrame;  // the frame that posts the deferred battle music, -1 none
  int32_t testFrame;    // the frame a headless test's battle ran at (0 none)
  int32_t returned;     // the last battle's return was played, at returnFrame
  int32_t returnFrame;
  int32_t reported;     // the battle test's report ran
  int32_t pcAttacks;    // the party's attacks (the battle test's line)
  int32_t musicPending;  // the battle-entry music waits for its deferred frame
  int32_t musicCycles;   // what the battle-entry music's post counted
  int32_t syncFree;      // the options' free sync at the staging
  uint8_t savedPalette[kQvBattlePaletteSize];  // the palette image at the staging
  QvBattleHostRecord host;  // the glue's edges, end, countdown and frozen HUD
  QvBattleContext context;
};

// The run record's battle words made idle (musicFrame -1), once.
void QvRunBattleReady(QvRunBattle* b);

// ---- The battle engine's host callback table ----
// The table over the sound side's battle operations (the cookie is the audio
// host; the last three only while frame timing is on).
QvBattleHostOps QvBattleHostOpsFromSound(const QvSoundBattleHooks& sound);

// ---- The glue's slots ----
struct QvBattleHostHooks {
  void* user;
  // One battle frame of the active battle; at its end clears loop->battle,
  // plays the return and sets the return hold.
  void (*step)(void* user, QvRun* run, QvFrameLoop* loop);
};
// Copies the slots (null clears them).
void QvBattleHostHooksSet(const QvBattleHostHooks* hooks);

// The field's battle request is up ($0117 bit 0): the staging has work.
int32_t QvBattleHostRequested(const QvFieldState* s);
// One field frame of the active battle: the glue's step with the loop's pad
// word OR the host's own pad and the F8 edge; in the frame the battle ends, loop->battle is cleared and the
// field frame's hold set.
void QvRunBattleHostStep(QvRun* run, QvFrameLoop* loop);

// Test-only: forgets the slots, the host table, the staging's saved state,
// hooks and switches, the return's pending reload and the step's slots.
void QvBattleHostTestReset();
