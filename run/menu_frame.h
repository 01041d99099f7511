// The menu frame's one slot: the menu picture of an input frame, for tests
// and tools that draw it their own way. An empty slot builds the picture
// with QvMenuPictureDraw (run/menu_picture.h).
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
