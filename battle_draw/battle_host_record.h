// The battle glue's words that the run driver's record embeds, and what the
// run driver hands one host step and takes back from it.
#pragma once

#include <cstdint>

#include "battle/battle_context.h"

struct QvFieldState;
struct QvAudioHost;

// Kept from frame to frame while a battle is shown.
struct QvBattleHostRecord {
  int32_t over;       // the battle reported its end; the exit is polled
  int32_t countdown;  // frames until the teardown, 0 none
  // The pad's previous-state flags and the A-armed flag (A seen released
  // since the battle started).
  int32_t aPrev, upPrev, downPrev, leftPrev, rightPrev, bPrev;
  int32_t aArmed;
  int32_t busyPolls;  // frames the exit poll has seen the driver busy
  int32_t hudFrozenValid;
  QvBattleHudSnap hudFrozen;  // the HUD drawn while the battle picture is held
  int32_t uploadFrames;       // the last return music's upload frames
  int32_t firstReturnSeen;    // the run's first return happened, at firstReturnFrame
  int32_t firstReturnFrame;
};

// One host step's inputs (the run driver's fields) and, for the frame the
// battle ends, what the run driver takes over.
struct QvBattleHostFrame {
  QvFieldState* field;
  QvBattleContext* ctx;
  QvAudioHost* audio;   // null: a silent run
  uint16_t pad;         // host layout: the scripted word OR QvInputPadRead
  // The console-layout words the host's pad hand-over (QvInputPadToGame)
  // kept: its previous call's and this call's.
  uint16_t gamePrevious, gameCurrent;
  int32_t endRequest;   // F8 went down in this frame
  int32_t walkScript;   // the run has a walk script
  int32_t frameTiming;  // the sound-call timing rule of the frame is on
  int32_t testRun;      // headless test run
  int32_t gameFrame;    // the run's "f%d"
  int32_t leadObject;   // the lead's object number, -1 none
  int32_t* gameOver;    // the run's game-over flag, set by the teardown

  // ---- Out, every frame ----
  int32_t brightness;   // $BB00 (halved while $CD02 is set); -1 without work RAM
  // ---- Out, in the frame the battle ends (ended 1) ----
  int32_t ended;
  int32_t holdFrames;   // frames to hold the field after the return
  int32_t transStep;    // 0: the staged return's passes start; -1 none
  int32_t instant;
  int32_t leadPlaced;   // leadX/leadY hold the lead object's map position (pixels)
  double leadX, leadY;
  int32_t leadFacing;   // -1 unchanged
};
