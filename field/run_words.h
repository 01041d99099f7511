// The run's words that the field's exit commit and gate warp read and write:
// the pending load, the gate warp's record and the words beside them. A
// plain record, so that the field can fill it without knowing the driver;
// the run driver's record embeds it and acts on it between field frames.
#pragma once

#include <cstdint>

struct QvFieldState;

inline constexpr int kQvRunFlagBlock = 512;  // $7F:0000-$7F:01FF

// The load that the transition machine performs on its black frames.
struct QvRunPendingLoad {
  int32_t kind;      // 0 none, 1 a location, 2 the overworld, 3 a location from the overworld
  int32_t location;  // location change: the destination
  int32_t tileX;     // the camera's tile; negative: from the arrival
  int32_t tileY;
  int32_t facing;
  int32_t fromExit;  // 1: the load comes from an exit (arrival below)
  double arrivalX;   // pixels: where the lead stands in the new location (negative: its start)
  double arrivalY;
  uint8_t flags[kQvRunFlagBlock];  // event flags handed to the next location
  int32_t worldX;                  // overworld entry, pixels
  int32_t worldY;
  int32_t ngIntro;      // the new-game intro plays on this overworld entry
  int32_t ngIntroMark;  // a second word the driver keeps beside it, set with it
  int32_t buildWorld;   // overworld entry: worldInit builds `world` first
  int32_t world;        // 0-7
};

// Gate state and frame count: always stored together.
struct QvRunGatePhase {
  int32_t state;   // 0 none, 1 setting up, 2 counting, 3 the native program runs
  int32_t frames;  // frames counted since the set-up
};

// An op $FF special scene $80-$8F.
struct QvRunGateWarp {
  QvRunGatePhase phase;
  int32_t scene;        // $80-$8F
  int32_t setupFrames;  // frames before $051B counts
  int32_t loopFrames;   // 255 for $81, 159 for $82, else 767 (the driver sets it)
  int32_t handover;     // cleared on every step
  int32_t enable;       // the set-up waits for it
  void* host;           // the native program's host record, null until it takes over
  uint32_t takeoverFrame;
  int32_t cleared;        // set to 0 when the native program takes over
  int32_t rebootRequest;  // both set when the counted warp ends: boot the
  int32_t rebootPending;  // location again as after a reset
};

// The run driver's record begins with these words (after its command-line
// block), in this order.
struct QvFieldRunWords {
  QvFieldState* field;  // the location's field state; null between locations
  uint32_t frame;       // game frame ("f%d")
  int32_t testMode;     // the driver's test modes: commits print their lines
  int32_t newGame;      // the run was started with "--newgame"
  int32_t newGameHandled;  // one-shot: the new-game skip or intro has been taken
  QvRunPendingLoad pending;
  int32_t loadRequest;  // starts the transition's fade-out; the driver clears it
  uint8_t worldFlags[kQvRunFlagBlock];  // the world record's event flags
  int32_t worldHoldsFlags;              // the world record holds the flags
  QvRunGateWarp gate;
};
