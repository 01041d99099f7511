// The battle's events: every step a player would notice is named, recorded
// in the context (where the screenshot anchor watches for it) and, under
// QV_BATTLE_TRACE, printed as one "battletrace" line with the state that
// decides the battle's flow.
#pragma once

#include "battle/battle_context.h"

// 1 when QV_BATTLE_TRACE is set and not empty (read once).
int QvBattleTraceOn();
// Records the event (the name cut to 15 characters) and prints its line.
void QvBattleTrace(QvBattleContext* ctx, const char* name);
// The same recording, with the flee hold's own "flee" line.
void QvBattleEventMark(QvBattleContext* ctx, const char* name);
// The "techtrace" line of a tech step of the seat (0-2; any other seat reads
// seat 0's MP), under QV_BATTLE_TRACE.
void QvBattleTechTrace(QvBattleContext* ctx, const char* label, int32_t seat);
// The NMI-hold timing rule of the entry pause: 1 unless QV_ORACLE_NMION_HOLD
// begins with "0" (read once, the same rule the field and the oracle keep).
int32_t QvBattleNmiHold();
// Tests only: QV_BATTLE_TRACE is read again.
void QvBattleTraceTestReset();
