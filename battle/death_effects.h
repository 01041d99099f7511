// Death, charm, drain and status infliction; the death effects.
#pragma once

#include <cstdint>

#include "battle/battle_context.h"

// Once a frame.
void QvBattleDeathFxStep(QvBattleContext* ctx);
// 1 while reactions are pending.
int32_t QvBattleReactBusy(const QvBattleContext* ctx);

// Set by the HP loss when an enemy falls, cleared by the combatant set-up;
// the frame machine books each set byte (combatants 3-10).
extern uint8_t qvBattleFelled[11];
