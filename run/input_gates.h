// The field's input gates: in which frames the field's own input (boxes,
// doors, chests, the window-mode flip) and the lead's input (the A button,
// the pad walk, the exits) may act, and whether the field keeps moving while
// a menu fades. Computed every field frame right after the pad reaches the
// game.
#pragma once

#include <cstdint>

struct QvRun;
struct QvFrameLoop;

// Whether the battle's return wait runs (null: while the field frame's
// battle-return hold counts down).
struct QvRunInputGatesHooks {
  void* user;
  int (*battleReturnWaiting)(void* user, const QvRun* run);
};
// Copies the slots (null clears them).
void QvRunInputGatesHooksSet(const QvRunInputGatesHooks* hooks);

// The frame loop's fieldGates slot: fills run->lead's phase, the two gate
// flags and the keep-moving flag.
void QvRunInputGates(QvRun* run, QvFrameLoop* loop);

// Test-only: forgets the hooks and the said fallback.
void QvRunInputGatesTestReset();
