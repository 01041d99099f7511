// The animation-engine and enemy-staging self-checks of the run driver's
// process modes: each prints its lines to standard output and answers the
// process's exit code.
#pragma once

#include <cstdint>

// The exit code of a check that had nothing to check (CTest's skip code).
inline constexpr int32_t kQvSelfCheckSkip = 77;

// The animation engine's tables against the pack's key frames and stance
// objects, and the ROM's pose bytes: 0 when all six parts are byte-exact.
int32_t QvBattleAnimengCheck();
// The enemy graphics headers and idle frames in the ROM: 0 when exact,
// kQvSelfCheckSkip without a ROM.
int32_t QvBattleEnemyStageCheck();

// 1 when a ROM image is in place, loading the one QV_ROM names (else the
// default file) when none is.
int32_t QvBattleSelfCheckRom();
// Test-only: forgets the cached QV_ROM.
void QvBattleSelfChecksTestReset();
