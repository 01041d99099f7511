// The party's followers. Every frame in which the lead moves, its movement
// goes into a 128-entry trail ring in bank $7F; each follower replays the
// ring a fixed distance behind, taking its velocity, sprite priority and
// walking animation from the recorded entries.
//
// The ring, entry i = 0-127 (indices are always taken AND $7F):
//   $7F:0C00+i / $0C80+i  the lead's move of that frame ($1D32 / $1D33)
//   $7F:0D00+i / $0D80+i  the lead's pad step ($1D2C / $1D2D)
//   $7F:0E00+i / $0E80+i  the lead's priority bits ($0C00 / $0C01 + lead)
//   $7F:0F00+i            the lead's motion shape ($1D34)
// Cursors: $01AB the head (the entry written last), $01AC party slot 1's,
// which follows the head, $01AD slot 2's, which follows slot 1's cursor.
// A follower moves on once it is 24 entries behind while the lead moves
// ($1D32 or $1D33 non-zero) and 16 while it stands; $0138 non-zero holds
// every follower (the trail is still recorded).
//
// Objects are given as their index n. Trace lines: QV_FOLDBG (looked up at
// each use) "[fol]" for each follower step; QV_RINGDBG (read once) "[ring]"
// once per followers' frame.
#pragma once

#include <cstdint>

#include "field/field_state.h"

struct QvWram;

// The followers' bookkeeping of one frame, beside the tick's own values (the
// lead control state, the control ops run and the objects newly at $B0).
struct QvFieldFollowState {
  int32_t trailPushed;      // the lead's entry went into the ring this frame
  int32_t resetPending;     // a trail reset waits to be moved behind the push
  int32_t resetTaken;       // this frame's trail reset was taken over
  int32_t resetOwner;       // the object that reset the trail, -1 none
  uint8_t savedCursors[2];  // $01AC, $01AD before the reset
  uint8_t savedHead;        // the entry the reset cleared
  uint8_t savedEntry[3];    // its $7F:0C00, $0D00 and $0F00 bytes before
  uint8_t stepped[kQvFieldObjectMax];  // took its trail step in its own pass
  uint8_t stepX[kQvFieldObjectMax];    // and the move bytes of that step
  uint8_t stepY[kQvFieldObjectMax];
};
QvFieldFollowState* QvFieldFollowStateGet();
// The fresh frame's start: nothing pushed, no reset, nobody stepped; the
// engine's note of the frame's first trail reset is cleared with it.
void QvFieldFollowReset();
// With a null buffer the byte size of the follower state; else copies it
// into the buffer (save) or back (restore), for the run-ahead.
int32_t QvFieldFollowStateBlock(void* buffer, int save);

// Appends the lead's entry: head = ($01AB + 1) AND $7F, the entry from
// $1D32, $1D33, $1D2C, $1D2D, $0C00/$0C01 + lead and $1D34; the lead's
// velocity bytes $1900/$1980 + lead take $1D32/$1D33. lead is the object
// offset 2n (0-126, even; anything else does nothing).
void QvFieldTrailPush(QvWram* w, int lead);

// The follower step, right after object n's script: the lead pushes its
// entry once the lead control state is known; a follower parked at its
// control op takes its trail step.
void QvFieldFollowStep(QvFieldState* s, int n);
// After all scripts: unplaced followers snap onto the lead, the lead's entry
// is pushed, a trail reset of the frame is put behind the push and ordered
// against the followers, and the followers move by their steps.
void QvFieldFollowFrame(QvFieldState* s);
// C0/9F6F for a follower: facing and walking animation from trail entry
// `entry` (taken AND $7F), as it advanced onto it or stood on it. Without a
// ROM image it says so once and leaves the animation alone.
void QvFieldFollowAnim(QvFieldState* s, int n, int entry, int advanced);

// The tick's followReset, followStep and followFrame slots.
void QvFieldFollowResetHook(void* user, QvFieldState* s);
void QvFieldFollowStepHook(void* user, QvFieldState* s, int n);
void QvFieldFollowFrameHook(void* user, QvFieldState* s);

// Test-only: the state back to its start, the no-ROM line may be said
// again and QV_RINGDBG is read again.
void QvFieldFollowTestReset();
