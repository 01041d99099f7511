// The "none" values of the context's own fields: every field that names a
// combatant, slot, seat, frame or index holds -1 when there is none, and the
// live action's target list starts at one entry. The staging leaves them 0;
// the start-up sets them here.
#pragma once

#include "battle/battle_context.h"

void QvBattleNoneValues(QvBattleContext* ctx);
