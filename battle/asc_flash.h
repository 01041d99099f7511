// The animation scripts' palette flash of a track's combatants.
#pragma once

#include <cstdint>

#include "battle/battle_context.h"

// The combatants a flash of track t covers: the role of a track below 4,
// else the roles of tracks 4-15 up to the first without one; the count.
int32_t QvAscFlashCmbs(const QvBattleContext* ctx, int32_t t, int32_t out[12]);
// Flash on with colour set p: script palette state 8, the set's 24 bytes at
// $2382, and the enemy colours filled with them when an enemy flashes.
void QvAscFlashOn(QvBattleContext* ctx, int32_t t, int32_t p);
// Flash off: each combatant's normal palette state back, and an enemy's
// colours restored.
void QvAscFlashOff(QvBattleContext* ctx, int32_t t);
