// The battle message boxes and their typing steps.
#pragma once

#include <cstdint>

#include "battle/battle_context.h"

// Once a frame.
void QvBattleMsgBoxFrame(QvBattleContext* ctx);
// Runs a requested typing step.
void QvBattleMsgTypePending(QvBattleContext* ctx);
// One typing step.
void QvBattleMsgTypeStep(QvBattleContext* ctx);
