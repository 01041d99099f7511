// The battle glue between the field and the battle engine: the staging of a
// battle the field asked for (battle_draw/battle_stage.h), stepping it once a
// frame, the return to the field and the flush of a reload still pending;
// and the battle engine's host callback table for its sound commands.
//
// The host step turns the pad's edges into the battle's input bits and runs
// QvBattleStep with the frame's F8 end request. The end of a battle is not
// built here: once the battle reports its end, the glue answers the field's
// request ($0117 bit 0 cleared, $0118 bit 0 set for the script's $D8) and
// its return has nothing to reload.
#pragma once

#include <cstddef>
#include <cstdint>

#include "battle/battle_context.h"
#include "battle/host_ops.h"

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
  // The battle's input latches: a button counts as pressed only once its
  // latch is clear; A counts again only after it was released.
  int32_t aLatch, upLatch, downLatch, leftLatch, rightLatch, bLatch, aReleased;
  int32_t testFrame;    // the frame a headless test's battle ran at (0 none)
  int32_t returned;     // the last battle's return was played, at returnFrame
  int32_t returnFrame;
  int32_t reported;     // the battle test's report ran
  int32_t pcAttacks;    // the party's attacks (the battle test's line)
  int32_t musicPending;  // the battle-entry music waits for its deferred frame
  int32_t musicCycles;   // what the battle-entry music's post counted
  int32_t syncFree;      // the options' free sync at the staging
  uint8_t savedPalette[kQvBattlePaletteSize];  // the palette image at the staging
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
  // The return to the field (type -1 at once, 0-3 in stages): the frames to hold.
  int32_t (*ret)(void* user, QvFieldState* s, QvBattleContext* ctx, int32_t type);
  // Completes a post-battle reload still pending.
  void (*reloadFlush)(void* user, QvFieldState* s);
};
// Copies the slots (null clears them) and lets the stand-ins speak again.
void QvBattleHostHooksSet(const QvBattleHostHooks* hooks);

// The field's battle request is up ($0117 bit 0): the staging has work.
int32_t QvBattleHostRequested(const QvFieldState* s);
// The staging's slots for the end of a battle run in one call: the glue's
// teardown and QvBattleHostReturn (installed once; the test reset forgets it).
void QvBattleHostStageHooksInstall();
// The battle's input bits from this frame's pad (kQvPad* bits) and the
// previous frame's, kept in b; A counts only once it was seen released.
uint32_t QvBattleHostInputBits(QvRunBattle* b, uint16_t pad);
void QvBattleHostStep(QvRun* run, QvFrameLoop* loop);
int32_t QvBattleHostReturn(QvFieldState* s, QvBattleContext* ctx, int32_t type);
void QvBattleHostReloadFlush(QvFieldState* s);

// Test-only: forgets the slots, the host table, the staging's saved state,
// hooks and switches, and the notes.
void QvBattleHostTestReset();
