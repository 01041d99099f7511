// Host operations whose routines belong to field families that are reached
// through hooks: the run-ahead that predicts the next frame's layer
// registers, and the adoption of a 128 KB work-RAM image into a state (the
// state files). A null slot takes the fallback named here and says so once.
#pragma once

#include <cstdint>

struct QvFieldState;

struct QvFieldHostHooks {
  void* user;
  // Predicts the next frame's layer registers (null: nothing is predicted).
  void (*runAhead)(void* user, QvFieldState* s);
  // Takes the 128 KB image into the state; 1 when adopted (null: the state
  // keeps its image and 0 is answered).
  int (*adoptWram)(void* user, QvFieldState* s, const uint8_t* image);
};
// Copies the slots (null clears them) and lets each fallback be said again.
void QvFieldHostHooksSet(const QvFieldHostHooks* hooks);

// Nothing for a null state.
void QvFieldRunAhead(QvFieldState* s);
// 0 for a null state or image.
int QvFieldAdoptWram(QvFieldState* s, const uint8_t* image);

// Test-only: clears the slots and lets each fallback be said again.
void QvFieldHostHooksTestReset();
