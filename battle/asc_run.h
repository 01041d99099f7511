// The animation-script interpreter.
#pragma once

#include <cstdint>

#include "battle/battle_context.h"

// Runs one frame of the armed script at action frame rel: the frame
// services, then tracks 0-15 over the game's byte code, the objects'
// placement and the end test.
void QvAscRun(QvBattleContext* ctx, int32_t rel);
// 1 when a track of the armed script stopped on an op it cannot run (the
// script will not reach its own end).
int32_t QvAscStalled(const QvBattleContext* ctx);

// At most this many ops of one track in a frame.
inline constexpr int32_t kQvAscChainMax = 64;

// The combatants' positions as the last script frame found them before its
// tracks ran, with the context and its frame.
struct QvAscFrameStart {
  const QvBattleContext* ctx;
  int32_t frame;
  uint8_t x[11], y[11];
};
const QvAscFrameStart* QvAscFrameStartGet();

// Tests only: QV_BATTLE_ASCTRACE and QV_BATTLE_ASCIP are read again.
void QvAscRunTraceTestReset();
