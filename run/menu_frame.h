// The menu frame's one slot for what is not built yet: the menu picture of
// an input frame. An empty slot leaves the frame as the states left it and
// says "[run] NOT PORTED: the menu picture" once.
#pragma once

#include <cstdint>

struct QvRun;

struct QvMenuFrameHooks {
  void* user;
  // Draws the current screen into the 256 x 224 RGB frame.
  void (*picture)(void* user, QvRun* run, uint8_t* frame);
};
// Copies the slot (null clears it) and lets every note speak again.
void QvMenuFrameHooksSet(const QvMenuFrameHooks* hooks);

// Test-only: clears the slot, the notes said and the switches read.
void QvRunMenuFrameTestReset();
