// One frame of whatever sequence is active: the title screen, the race, the
// other native stages or the title machine's own entries. The opening's
// black frames are counted down first (the posts held back by the open are
// flushed with the last of them); then the stage steps on the sequence
// engine and the picture unit draws it, or the title machine updates and
// draws itself.
//
// The stages and the title machine plug in through QvSeqFrameHooks; an
// empty slot says "NOT PORTED" once and takes the fallback beside it.
#pragma once

#include <cstdint>

struct QvAudioHost;
struct QvSeqHost;
struct QvWram;

inline constexpr int32_t kQvSeqFrameBytes = 256 * 224 * 3;  // 172,032

// The stage kinds of the run's words.
enum QvSeqKind : int32_t {
  kQvSeqKindNone,
  kQvSeqKindEnding,
  kQvSeqKindEntry3,
  kQvSeqKindEntry4,
  kQvSeqKindEntry7,
  kQvSeqKindEntry6,
  kQvSeqKindEntry5,
  kQvSeqKindCount
};

// What one frame reads and keeps of the run.
struct QvSeqFrameRun {
  int32_t flags;        // the sequence flags; 2 is the title screen
  int32_t active;       // the run's active entry + 1: above 0 while a stage or the title machine plays
  int32_t race;         // the race plays
  int32_t kind;         // the other stage's kind (QvSeqKind)
  int32_t endResult;    // the stage's step result once non-zero (kept)
  int32_t blackFrames;  // the opening's black frames left
  uint16_t pad;         // this frame's pad word, console layout
  uint32_t frame;       // the run's frame
  QvAudioHost* audioHost;
  int32_t frameTiming;  // the frame-timing rule is on
  int32_t headless;
  int32_t stopRun;      // out: a capture asked the run to stop
};

struct QvSeqFrameHooks {
  void* user;
  // The native stages' steps, the race and by kind (null: "NOT PORTED" once;
  // the stage ends at once).
  int (*raceStep)(void* user, QvWram* w, uint16_t pad, QvSeqHost* host);
  int (*stageStep[kQvSeqKindCount])(void* user, QvWram* w, uint16_t pad, QvSeqHost* host);
  // The ending draws through the picture unit for these flags (null: 0).
  int (*endingPicHandles)(void* user, int32_t flags);
  // Entry 5's pass over its rendered picture (null: nothing).
  void (*entry5After)(void* user, uint8_t* frame);
  // The title machine's update (null: QvTitleUpdate of the program-wide
  // title scene), its render into the 256 x 224 frame (null: QvTitleRender),
  // its snapshot keeping for in-between frames (null: QvTitleSnapshotKeep)
  // and its frame count (null: the program-wide title scene's).
  void (*titleUpdate)(void* user);
  void (*titleRender)(void* user, uint8_t* frame);
  void (*titleSnapshotKeep)(void* user);
  int32_t (*titleFrameCount)(void* user);
};
void QvSeqFrameHooksSet(const QvSeqFrameHooks* hooks);

// One frame into frame (256 x 224 RGB, cleared first) on the program-wide
// work RAM; 1 when the frame counts as drawn.
int QvSeqFrame(QvSeqFrameRun* run, uint8_t* frame);

// Entry 5 shows the field's last frame while its black frames run; the run
// keeps it here when the stage opens (null clears it).
void QvSeqFieldFrameKeep(const uint8_t* frame);

// Test-only: clears the slots and the kept frame, lets every line speak
// again and forgets the switches read.
void QvSeqFrameTestReset();
