// The battle glue between the field and the battle engine: staging a battle
// the field asked for, stepping it once a frame, the return to the field and
// the flush of a reload still pending; and the battle engine's host callback
// table for its sound commands.
//
// The battle engine is not built here. Each glue slot left empty takes the
// stand-in battle: it is staged when the field posts its request ($0117 bit
// 0), runs kQvBattleStandInFrames frames, posts one sound command through the
// host callbacks on its first frame and ends in victory; its teardown sets
// $0118 bit 0 for the script's $D8, and its return has nothing to reload.
#pragma once

#include <cstdint>

#include "battle/host_ops.h"

struct QvRun;
struct QvFrameLoop;
struct QvFieldState;
struct QvSoundBattleHooks;

// Two seconds of battle: the deferred battle music (two frames after the
// staging) and a few frames of the battle over the field fall inside it, and
// a headless run spends little of its frame limit on it.
inline constexpr int32_t kQvBattleStandInFrames = 120;
// A headless battle runs whole inside its staging, at most this many frames
// unless QV_BATTLE_DEBUGEND gives its own cap.
inline constexpr int32_t kQvBattleWholeCap = 4000;

inline constexpr int32_t kQvBattleContextSize = 22312;
inline constexpr int32_t kQvBattlePaletteSize = 512;
inline constexpr int32_t kQvBattleEffectObjectsSize = 6144;
// The copy of $29B0-$29EF that the staging takes.
inline constexpr uint32_t kQvBattleStagedFirst = 0x7E29B0;
inline constexpr int32_t kQvBattleStagedBytes = 64;

enum : int32_t {
  kQvBattleRunning = 0,
  kQvBattleVictory = 1,
  kQvBattleFled = 3,
};

// The battle's state record, as large as the engine's own so that a dump of
// it has the engine's size. The words the run driver reads and writes come
// first; the engine's other state is held in the tail.
struct QvBattleContext {
  int32_t frame;       // battle frames run
  int32_t result;      // kQvBattleRunning, kQvBattleVictory, kQvBattleFled
  int32_t pcAttacks;   // the party's attacks
  int32_t musicPending;  // the battle-entry music waits for its deferred frame
  int32_t musicCycles;   // what the battle-entry music's post counted
  int32_t syncFree;      // the options' free sync at the staging
  const uint8_t* bank7F;  // the battle's view of bank $7F (65,536 bytes), or null
  uint8_t savedPalette[kQvBattlePaletteSize];  // the palette image at the staging
  uint8_t effectObjects[kQvBattleEffectObjectsSize];  // the battle's effect objects (zero until one runs)
  uint8_t engine[kQvBattleContextSize - 32 - kQvBattlePaletteSize - kQvBattleEffectObjectsSize];
};
static_assert(sizeof(QvBattleContext) == kQvBattleContextSize);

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
  // The field asked for a battle.
  int32_t (*requested)(void* user, const QvFieldState* s);
  // Starts a requested battle: with stepPerFrame 1 sets it up (staged 1);
  // with 0 runs it whole, tears it down and reloads (ranWhole 1).
  void (*stage)(void* user, QvFieldState* s, int32_t stepPerFrame, QvBattleContext* ctx, int32_t* ranWhole,
                int32_t* gameOver, int32_t* staged);
  // One battle frame of the active battle; at its end clears loop->battle,
  // plays the return and sets the return hold.
  void (*step)(void* user, QvRun* run, QvFrameLoop* loop);
  // The return to the field (type -1 at once, 0-3 in stages): the frames to hold.
  int32_t (*ret)(void* user, QvFieldState* s, QvBattleContext* ctx, int32_t type);
  // Completes a post-battle reload still pending.
  void (*reloadFlush)(void* user, QvFieldState* s);
  // The staging's copy of $29B0-$29EF (kQvBattleStagedBytes), or null.
  const uint8_t* (*stagedBytes)(void* user);
};
// Copies the slots (null clears them) and lets the stand-in speak again.
void QvBattleHostHooksSet(const QvBattleHostHooks* hooks);

int32_t QvBattleHostRequested(const QvFieldState* s);
void QvBattleHostStage(QvFieldState* s, int32_t stepPerFrame, QvBattleContext* ctx, int32_t* ranWhole,
                       int32_t* gameOver, int32_t* staged);
void QvBattleHostStep(QvRun* run, QvFrameLoop* loop);
int32_t QvBattleHostReturn(QvFieldState* s, QvBattleContext* ctx, int32_t type);
void QvBattleHostReloadFlush(QvFieldState* s);
// Byte i of the staging's copy ($29B0 + i); 0 outside it or without a copy.
uint8_t QvBattleHostStagedByte(int32_t i);

// Test-only: forgets the slots, the host table, the stand-in's copy, its note
// and QV_BATTLE_DEBUGEND.
void QvBattleHostTestReset();
