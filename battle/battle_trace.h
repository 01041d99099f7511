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
// Tests only: QV_BATTLE_TRACE is read again.
void QvBattleTraceTestReset();
