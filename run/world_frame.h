// The overworld frame as the frame loop runs it when the party is on the
// overworld and no menu owns the frame (menu state 0, 1 or 3): it gives the
// game its pad, runs the world's frame (QvWorldFrame: logic, picture, fade)
// over the run record's world, fades the world picture under an opening or
// closing menu (state 1 into the open menu, state 3 back to state 0), takes
// the "ow" shots, presents, paces, runs the byte watch and counts the frame.
//
// QvRunWorldSlots lets a test put its own world in place of the built one:
// a set frame slot replaces QvWorldFrame, a set render256 slot its picture.
#pragma once

#include <cstdint>

struct QvRun;
struct QvFrameLoop;
struct QvWram;

struct QvRunWorldSlots {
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

// Copies the slots (null clears them).
void QvRunWorldSlotsSet(const QvRunWorldSlots* slots);

// A world entry: the frame's words start again and the leader-walk hook is
// in place (the pass post's is the sound start-up's, once a host exists).
void QvRunWorldFrameEntered(QvRun* run, int32_t intro);

// One overworld frame, presented, paced and counted. loop may be null (no
// pad: the game sees none pressed).
void QvRunWorldFrame(QvRun* run, QvFrameLoop* loop);

// Test-only: clears the slots.
void QvRunWorldFrameTestReset();
