// The animation-script ops: what each op byte does when a track runs it.
#pragma once

#include <cstdint>

#include "battle/battle_context.h"

// How an op leaves its track.
enum : int32_t {
  kQvAscAdvance = 0,   // ip += length
  kQvAscHold = 1,      // the same op again next frame
  kQvAscMoveWait = 2,  // wait for the track's move, then ip += length
  kQvAscJump = 3,      // the op set the ip itself
};

// One op as the track found it.
struct QvAscOp {
  int32_t t;       // track 0-15
  int32_t rel;     // action frame
  int32_t op;      // op byte
  int32_t length;  // with the op byte
  int32_t a1, a2;  // operands, 0 past the length
  int32_t chain;   // 1: the next op runs in the same frame (the op may change it)
  int32_t trace;   // QV_BATTLE_ASCTRACE is on
};

// Runs the op; its outcome. An op that stops its track clears
// ascTrackRunning[t] itself.
int32_t QvAscOpExec(QvBattleContext* ctx, QvAscOp* op);
