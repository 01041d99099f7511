// Idle poses, the party idle walk and the battle layout record.
#pragma once

#include <cstdint>

#include "battle/battle_context.h"

// The idle pass for group $A4.
void QvBattleIdleSchedule(QvBattleContext* ctx);
