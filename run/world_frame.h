// The overworld frame: the frame loop hands the whole frame to it when the
// party is on the overworld and no menu owns the frame (menu state 0, 1 or
// 3). It gives the game its pad, runs the world one frame, renders the world
// picture, fades the world picture under an opening or closing menu (state 1
// into the open menu, state 3 back to state 0), takes the "ow" shots,
// presents, paces, runs the byte watch and counts the frame itself.
//
// The world's own logic and renderer come through QvWorldHooks. An empty
// slot renders a black frame and leaves the world's words (the ones the
// audio service reads) at their neutral zeros; the first frame says
// "[run] NOT PORTED: the overworld (a black frame a frame)" once.
#pragma once

#include <cstdint>

struct QvRun;
struct QvFrameLoop;
struct QvWram;

struct QvWorldHooks {
  void* user;
  // The world's logic and fades for one frame over the work RAM (its
  // joypad block already holds this frame's pad); keeps the world's words
  // for the audio service and clears run->running when a world test ends.
  void (*frame)(void* user, QvRun* run, QvWram* w);
  // The renderer's per-frame snapshot of the world record.
  void (*snapshot)(void* user, QvRun* run);
  // The world picture into the 256 x 224 RGB frame.
  void (*render256)(void* user, QvRun* run, uint8_t* frame);
};

// Copies the slots (null clears them) and lets the stand-in speak again.
void QvWorldHooksSet(const QvWorldHooks* hooks);

// One overworld frame, presented, paced and counted. loop may be null (no
// pad: the game sees none pressed).
void QvRunWorldFrame(QvRun* run, QvFrameLoop* loop);

// Test-only: clears the slots and the note said.
void QvRunWorldFrameTestReset();
