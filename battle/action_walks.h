// The action walks and their grid routes.
#pragma once

#include "battle/battle_context.h"

// Sets up the walk of the action that starts.
void QvBattleActionWalkSetup(QvBattleContext* ctx);
