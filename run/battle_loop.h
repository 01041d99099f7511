// The battle in the field frame: staging a battle the field asked for (the
// battle-entry music posted at once, or two frames later under the NMI-hold
// rule), stepping the active battle once a frame, and the "--battletest"
// report that checks what the staging left in the work RAM.
#pragma once

#include <cstdint>

struct QvRun;
struct QvFrameLoop;

// Services of families not built here. Each null slot says "[run] NOT
// PORTED: ..." once and takes the neutral answer named beside it.
struct QvRunBattleLoopHooks {
  void* user;
  // The cost signature line ("battle", frame, 0) (null: none is printed).
  void (*costSigPrint)(void* user, const char* label, uint32_t frame, int32_t value);
  // The program's writable sections into path (null: QvDebugHostDump).
  void (*hostDump)(void* user, const char* path);
  // The battle engine's name of an enemy into out (size bytes with its
  // terminating zero); its length (null: the empty name).
  int32_t (*enemyName)(void* user, int32_t id, char* out, int32_t size);
};
// Copies the slots (null clears them) and lets each stand-in speak again.
void QvRunBattleLoopHooksSet(const QvRunBattleLoopHooks* hooks);

// The field frame's battle step (with a field state): the active battle's
// deferred music and its frame, or the staging of a requested one.
void QvRunBattleStep(QvRun* run, QvFrameLoop* loop);

// The "--battletest" frame: the report once the staging's result is in (or
// at the frame limit minus 1); it prints its lines and ends the run.
void QvRunBattleTest(QvRun* run, QvFrameLoop* loop);

// Test-only: forgets the hooks, the stand-ins said, the hold-dump counter
// and the switches.
void QvRunBattleLoopTestReset();
