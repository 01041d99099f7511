// The battle step's debug outputs, each behind its switch (read once):
// QV_BATTLE_POSTRACE (combatant positions and published poses every frame),
// QV_BATTLE_FXDUMP (one dump of bank $7E and the effect layer at a frame) and
// QV_BATTLE_MEMMON (watched work-RAM ranges, printed when they change).
#pragma once

#include <cstdint>

#include "battle/battle_context.h"

void QvBattlePosTrace(const QvBattleContext* ctx);
void QvBattleFxDump(const QvBattleContext* ctx);
void QvBattleMemMon(const QvBattleContext* ctx);

// The longest line the memory monitor prints, its line end included.
inline constexpr int32_t kQvMemMonLineMax = 4096;
// Items start only before this column.
inline constexpr int32_t kQvMemMonItemColumn = 4032;
// The longest dump path taken.
inline constexpr int32_t kQvFxDumpPathMax = 511;

// Tests only: the dump's and the monitor's switch values are read again.
void QvBattleDumpsTestReset();
