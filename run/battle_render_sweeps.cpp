/*
 * Prepares a battle context over a captured memory image and steps its animations ahead by the
 * amounts the switches ask for. QvBattleRenderContextPrep must run first, since it wires the image
 * into the context and sets the frame number; QvBattleRenderSweeps returns 0 without that wiring.
 * The sweeps run in a fixed order on the same context, so each starts from what the one before
 * left.
 */
#include "run/battle_render_sweeps.h"

#include <algorithm>
#include <cstring>

#include "base/env_switch.h"
#include "battle/battle_context.h"
#include "battle/context_none.h"
#include "battle/idle_poses.h"
#include "battle/pose_ladders.h"
#include "field/wram.h"

static QvEnvSwitch g_swFrame{"QV_BATTLE_RENDERFRAME"};
static QvEnvSwitch g_swVictoryHold{"QV_BATTLE_RENDER_VICTORYHOLD"};
static QvEnvSwitch g_swIdleTrace{"QV_BATTLE_IDLETRACE"};
static QvEnvSwitch g_swIdleSweep{"QV_BATTLE_IDLESWEEP"};
static QvEnvSwitch g_swMoveSweep{"QV_BATTLE_MVSWEEP"};
static QvEnvSwitch* const g_switches[] = {&g_swFrame, &g_swVictoryHold, &g_swIdleTrace, &g_swIdleSweep,
                                          &g_swMoveSweep};

// The victory ladder's window.
static constexpr int32_t kVictoryWindow = 40;

void QvBattleRenderContextPrep(QvBattleContext* ctx, uint8_t* capture) {
  if (!ctx || !capture) return;
  // Clears the whole context, so it has to come before the pointers and the frame are set.
  memset(static_cast<void*>(ctx), 0, sizeof *ctx);
  // The capture is the image itself: QvWram is its 131,072 bytes.
  ctx->wram = reinterpret_cast<QvWram*>(capture);
  ctx->wram7f = capture + 0x10000;
  QvBattleNoneValues(ctx);
  ctx->frame = int32_t(QvEnvLong(&g_swFrame, kQvRenderBattleFrame));
  // Slots 0, 1 and 2 get the values 10, 12 and 14. The capture itself is changed, except that an 8
  // already at $993C + s stays.
  for (int32_t s = 0; s < 3; s++) {
    const uint8_t sprite = uint8_t(10 + 2 * s);
    capture[0x9888 + s] = sprite;
    if (capture[0x993C + s] != 8) capture[0x993C + s] = sprite;
  }
}

// n frames of the idle walk, with the movement test when move is set.
static void Sweep(QvBattleContext* ctx, const uint8_t* capture, int32_t n, int move) {
  // Seeding comes before the loop, and the frame is advanced before each step, so the first step
  // sees the starting frame plus one.
  QvBattleWalkSeedIdle(ctx, capture);
  if (move) QvBattleMoveSeed(ctx, capture);
  for (int32_t i = 0; i < n; i++) {
    ctx->frame++;
    QvBattleWalkIdleStep(ctx);
    if (move) QvBattleMoveTestStep(ctx);
  }
}

int32_t QvBattleRenderSweeps(QvBattleContext* ctx, const uint8_t* capture) {
  if (!ctx || !ctx->wram || !capture) return 0;
  const int32_t frame = ctx->frame;
  int32_t stepped = 0;
  if (QvEnvSet(&g_swVictoryHold)) {
    const int32_t n = std::max<int32_t>(int32_t(QvEnvLong(&g_swVictoryHold, 1)), 1);
    QvBattlePcLadderSet(ctx, kVictoryWindow, 0);
    for (int32_t i = 0; i < n; i++) QvBattlePcLadderStep(ctx);
    stepped += n;
  }
  if (QvEnvOn(&g_swIdleTrace)) {
    const int32_t n = std::max<int32_t>(int32_t(QvEnvLong(&g_swIdleSweep, kQvRenderIdleSweepFrames)), 0);
    Sweep(ctx, capture, n, 0);
    stepped += n;
  }
  if (QvEnvOn(&g_swMoveSweep)) {
    const int32_t n = std::max<int32_t>(int32_t(QvEnvLong(&g_swMoveSweep, 0)), 0);
    Sweep(ctx, capture, n, 1);
    stepped += n;
  }
  // The sweeps move the pose state on but not the clock: the frame goes back to its value at
  // entry, and the steps taken are told by the return value alone.
  ctx->frame = frame;
  return stepped;
}

void QvBattleRenderSweepsTestReset() {
  for (QvEnvSwitch* sw : g_switches) QvEnvForget(sw);
}
