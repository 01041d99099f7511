// The record the enemy AI's routines hand one another: the battle, its work
// RAM and ROM, the error bits a pass raised and the executed action's wait.
// It lives on the stack of the decision pass, the turn and the counter
// evaluation; everything the game keeps stays in the work RAM.
#pragma once

#include <cstdint>

struct QvBattleContext;
struct QvWram;

// Error bits of QvBattleAiState::errors.
inline constexpr int32_t kQvBattleAiErrResolver = 1;  // a target code found no rule
inline constexpr int32_t kQvBattleAiErrCond = 2;      // an unknown condition
inline constexpr int32_t kQvBattleAiErrEvalOp = 4;    // an unknown evaluation op
inline constexpr int32_t kQvBattleAiErrAction = 8;    // an unknown or unsupported action op

struct QvBattleAiState {
  QvBattleContext* ctx;
  QvWram* w;
  const uint8_t* rom;  // the 4 MB image, read through the guarded reader
  int32_t romLen;
  int32_t errors;      // kQvBattleAiErr* bits
  int32_t wait;        // wait frames of the executed action
};

// The state of one pass over the battle's work RAM and the program-wide ROM
// (rom null and romLen 0 when none is registered).
QvBattleAiState QvBattleAiStateMake(QvBattleContext* ctx);
