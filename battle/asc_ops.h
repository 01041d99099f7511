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
  int32_t ip;      // file offset of the op byte
  int32_t a1, a2;  // operands, 0 past the length
  int32_t a3;      // the byte at ip + 3 (some ops read it past their length)
  int32_t chain;   // 1: the next op runs in the same frame (the op may change it)
  int32_t trace;   // QV_BATTLE_ASCTRACE is on
};

// Runs the op through its row of the op tables; its outcome. An op that
// stops its track clears ascTrackRunning[t] itself. An op byte no row serves
// is inert: it steps over its length.
int32_t QvAscOpExec(QvBattleContext* ctx, QvAscOp* op);

// One row of an op table: the op bytes first-last and what they do.
struct QvAscOpRow {
  uint8_t first, last;
  int32_t (*run)(QvBattleContext* ctx, QvAscOp* op);
};
// The op tables, each ended by a row whose run is null: the script state,
// variables, palettes, sounds and headings; and the poses, slides, walks,
// homing, orbits and other moves.
extern const QvAscOpRow kQvAscStateOps[];
extern const QvAscOpRow kQvAscMotionOps[];
