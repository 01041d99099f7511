// The battle render test's context over a work-RAM capture and its sweeps:
// the victory ladder (QV_BATTLE_RENDER_VICTORYHOLD n), the idle walk
// (QV_BATTLE_IDLETRACE, QV_BATTLE_IDLESWEEP n frames, 682 when unset) and the
// idle walk with the movement test (QV_BATTLE_MVSWEEP n frames), each seeded
// from the capture and stepped a frame at a time before the picture is drawn.
#pragma once

#include <cstdint>

struct QvBattleContext;

inline constexpr int32_t kQvRenderBattleFrame = 400;   // the battle frame the picture is drawn at
inline constexpr int32_t kQvRenderIdleSweepFrames = 682;

// ctx cleared to zero over the capture (131,072 bytes): the capture as its
// work RAM, its second half as the bank-$7F view, the "none" fields -1, the
// battle frame 400 (or QV_BATTLE_RENDERFRAME); the seats' sprite bytes
// $9888-$988A 10, 12, 14, and each of $993C-$993E that is not 8 its seat's.
void QvBattleRenderContextPrep(QvBattleContext* ctx, uint8_t* capture);
// The sweeps the switches ask for, over the prepared context; the battle
// frame is the prepared one again afterwards. The frames stepped.
int32_t QvBattleRenderSweeps(QvBattleContext* ctx, const uint8_t* capture);

// Test-only: forgets the switches.
void QvBattleRenderSweepsTestReset();
