// The host record every cut-scene stage receives: the work-RAM image it runs
// on, the ROM, the sound callbacks and the picture unit state it draws into,
// and the queue that holds sound posts back while a stage opens (the sound
// of its first frame then reaches the driver when the picture appears).
//
// Every callback takes the work-RAM image as its context. The record lives
// on the caller's stack and is made afresh for each open, step and close.
#pragma once

#include <cstdint>

struct QvPicState;
struct QvWram;

struct QvSeqHost {
  QvWram* wram;
  // Posts the mailbox $1E00-$1E03 at once, or queues it while posts are held
  // back; no cost accounting.
  void (*postQueued)(QvWram* w);
  // The game's direct driver command: value to port 1, then $89 to port 0;
  // nothing without an audio host.
  void (*portCommand)(QvWram* w, uint8_t value);
  // Posts the mailbox at once (priced while a stage open is being priced),
  // or queues it while posts are held back.
  void (*post)(QvWram* w);
  const uint8_t* rom;  // the program-wide ROM image, or null
  int32_t romSize;
  // SPC-to-CPU port n AND 3 of the active sound side; set only with an audio host.
  uint8_t (*portRead)(QvWram* w, int32_t n);
  // Observer of picture register writes made by the scripts; left unset.
  void (*regObserver)(QvWram* w, uint16_t reg, uint8_t value);
  // 1 on an even run frame, 0 on an odd one.
  int (*frameParity)();
  // The vblanks the last sound call crossed; set only with an audio host.
  int32_t (*vblanksCrossed)(QvWram* w);
  QvPicState* pic;  // the picture the stage draws into, or null
};

// Clears the record and fills it for the image w; the sound-side readers only
// while the program-wide audio host exists. regObserver and pic stay null
// (the caller sets pic). Returns host.
QvSeqHost* QvSeqHostInit(QvSeqHost* host, QvWram* w);

// What the sequences read of the run, and their sound post (an empty slot
// answers 0; an empty post is QvSoundPost).
struct QvSeqGlueHooks {
  void* user;
  int (*frameTiming)(void* user);  // the frame-timing rule is on
  int (*soundPost)(void* user, uint8_t* wram);
};
void QvSeqGlueHooksSet(const QvSeqGlueHooks* hooks);
const QvSeqGlueHooks* QvSeqGlueHooksGet();

// ---- The post queue ----
inline constexpr int32_t kQvSeqPostQueueMax = 8;

// The mailbox words held back, $1E00-$1E03 as one little-endian word each.
struct QvSeqPostQueue {
  uint32_t words[kQvSeqPostQueueMax];
  int32_t count;  // 0-8
};
QvSeqPostQueue* QvSeqPostQueueGet();

// Set by a stage's open around the first frame it runs.
extern int32_t qvSeqPostsDeferred;
// The run driver prices the race's open: while the switch is on, the master
// cycles of every post go to the total.
extern int32_t qvSeqOpenCostOn;
extern int64_t qvSeqOpenCycles;

// Posts the queued words in order, leaves the mailbox word as it was before
// and empties the queue; nothing for an empty queue or a null image.
void QvSeqPostFlush(QvWram* w);

// Test-only: empties the queue, clears the switches and the slots and lets
// the note of a dropped post speak again.
void QvSeqHostTestReset();
