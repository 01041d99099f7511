// The overworld frame: one game frame while the party is on the world map.
// It takes the holds, runs the leader's walk, the objects, the entries into
// locations and the exits, draws the world picture and fades it. The run
// driver embeds the frame's words (QvWorldFrameState), hands it a view of its
// own (QvWorldFrameIo) each frame, and presents, paces and counts the frame
// afterwards.
#pragma once

#include <cstdint>

struct QvFieldRunWords;
struct QvWorld;
struct QvWram;

// The frame's words that last from frame to frame; zeroed with the run
// record, reset by QvWorldFrameEntered at every world entry.
struct QvWorldFrameState {
  int32_t worldTick;       // frames on the world outside transitions
  int32_t soundWait;       // frames the last world sound post still runs (the audio service's)
  int32_t exitHold;        // frames before an exit may be taken again
  int32_t entryCountdown;  // frames before the saved exit becomes the entry request
  int32_t savedExit;       // offset of that exit record
  int32_t queuedExit;      // offset + 1 of an exit waiting out a sound post, 0 none
  int32_t exitAllowed;     // the frame's own walk saw the action press over an exit
  int32_t holdCount;       // frozen frames left
  int32_t holdFlag;        // the next unfrozen frame is skipped
  int32_t restart;         // camera restart requests
  int32_t restartLeader;
  int32_t intro;           // the new-game intro pans
  int32_t introFrames;
  int32_t seeded;          // the seeded start (the loader script builds the objects)
  int32_t controlSince;    // world tick at which leader control came on, -1 while off
  int32_t idle;            // frames without a direction under control
  uint32_t hash;           // FNV-1a of the last frame's picture
};

// What the run driver hands each frame.
struct QvWorldFrameIo {
  QvFieldRunWords* words;   // frame counter, pending load and load request
  QvWorldFrameState* state;
  int32_t* transition;      // 0 none, 1 fade-out, 2 fade-in, 3 black
  int32_t* brightnessCap;   // the transition's cap, 0-15
  int32_t menuState;        // 0 closed, 1 opening, 3 closing, ...
  int32_t menuFade;         // the menu's fade count
  int32_t headless;
  int32_t worldTest;
  int32_t stopFrame;        // a headless run's frame limit
  int32_t scripted;         // a walk script or scripted input drives the stick
  int32_t stickX, stickY;
  uint16_t pad;             // the host pad word (up bit 4, down 5, left 6, right 7)
  int32_t width;            // the frame's width (256 or wider)
  int32_t level;            // out: the brightness the frame was faded to (0-15)
};

// One overworld frame: logic, the 256 x 224 RGB picture into frame (may be
// null) and its fade. w may be null: the frame then draws at brightness 15
// and runs no logic that needs the work RAM.
void QvWorldFrame(QvWorldFrameIo* io, QvWorld* world, uint8_t* frame, QvWram* w);
// A world entry: the frame's words start again (the intro runs when asked).
void QvWorldFrameEntered(QvWorldFrameState* state, int32_t intro, int32_t seeded);

// The restored flag: the run driver sets it when it enters a world with a
// restored state and clears it at an entry without one; the intro sets it.
void QvWorldRestoredSet(int32_t on);
int32_t QvWorldRestored();

// Test-only: the switches are read again; no hold, not restored.
void QvWorldFrameTestReset();

// The frame number the world module's trace lines show.
void QvWorldSetTraceFrame(uint32_t frame);
uint32_t QvWorldTraceFrame();
// Returns and clears the frames the world's objects asked to hold.
int32_t QvWorldTakeHold();
// The objects' request for a hold of n frames (the larger request stands).
void QvWorldHoldRequest(int32_t n);
// The index of the animation address among the entries first..last (at most
// 165) of the animation block, or -1; the era placards are entries 117-123.
int32_t QvWorldPlacardIndex(uint16_t address, int32_t first, int32_t last);
// The first 256 bytes of the work RAM as the unfrozen frame began, or null
// before the first one.
const uint8_t* QvWorldFrameStartCopy();
// C2/2458 and C2/245F: the two sound posts as the party leaves the world map;
// the cycles they cost the load cost model (0 without an audio host).
int64_t QvWorldSoundStartPosts(QvWram* w);
// Takes the cycles left by QvWorldSoundStartPosts and whether they were posted.
int64_t QvWorldSoundStartTake(int32_t* posted);
