// The field frame from the field tick to the picture: the tick or its hold,
// the battle-return hold, the game's frame counter $0158, the lead's
// position, the dialogue typing, the text slots, the dumps, the battle and
// reset steps, the exits and the field traces. The picture and the frame's
// finish follow in the frame loop's afterTick slot.
#pragma once

#include <cstdint>

struct QvRun;
struct QvFrameLoop;

// Services of families not built here. Each null slot says "[run] NOT
// PORTED: ..." once and takes the neutral answer named beside it.
struct QvRunFieldFrameHooks {
  void* user;
  // Refreshes the game's copy of the sound processor's four output ports
  // before the tick; called only with an audio host (null: QvAudioReadPorts).
  void (*audioReadPorts)(void* user, QvRun* run);
  // One pass of the battle host's return (the pass number); the frames the
  // return still takes (null: QvBattleHostReturn).
  int32_t (*battleReturn)(void* user, QvRun* run, int32_t pass);
  // The sequence family's words of this frame: the pre-sequence fade state
  // (1 fading, 2 faded) and whether a reboot or sequence start was recorded
  // earlier in this frame (null: the sequence dispatch's own words).
  int32_t (*preSequenceFade)(void* user, const QvRun* run);
  int32_t (*rebootRecorded)(void* user, const QvRun* run);
  // The per-frame dumps; called only while one of their switches is set
  // (null: QvRunFrameDumps).
  void (*dumps)(void* user, QvRun* run);
  // Whether the field asked for a battle (null: QvBattleHostRequested), and
  // the battle step: stages the requested battle or steps the active one;
  // called only then (null: QvRunBattleStep).
  int32_t (*battleRequested)(void* user, const QvRun* run);
  void (*battle)(void* user, QvRun* run, QvFrameLoop* loop);
  // The reset performance: the cold reset and the reboot into the location
  // the work RAM names; called only with a reset pending, a reason set or the
  // pad's soft-reset request raised (null: QvRunSoftResetStep).
  void (*reset)(void* user, QvRun* run, QvFrameLoop* loop);
  // The battle test's frame; called only in a "--battletest" run (null:
  // QvRunBattleTest).
  void (*battleTest)(void* user, QvRun* run, QvFrameLoop* loop);
};

// Copies the slots (null clears them) and lets each stand-in speak again.
void QvRunFieldFrameHooksSet(const QvRunFieldFrameHooks* hooks);

// The frame loop's field tick and everything after it up to the picture.
void QvRunFieldFrame(QvRun* run, QvFrameLoop* loop);

// The field engine ticked in this frame; the picture clears the flag after
// its run-ahead (the field frame also clears it before its tick).
int QvRunFieldTicked();
void QvRunFieldTickedClear();

// Test-only: forgets the hooks, the stand-ins said and the ticked flag.
void QvRunFieldFrameTestReset();
