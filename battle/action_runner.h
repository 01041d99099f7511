// The action runner: one live action (attack, tech, item, status action,
// run-off) from its opening to its close.
#pragma once

#include <cstdint>

#include "battle/battle_context.h"

struct QvWram;

// The per-frame step.
void QvBattleActionRun(QvBattleContext* ctx);
// Frames from the opening of the live action to its effects.
int32_t QvBattleActionFxLead(const QvBattleContext* ctx);
// Sets the damage-number slot's rise offset for its age (index 0 or 1: the
// rise table).
void QvBattleDmgRiseStep(QvBattleContext* ctx, int32_t slot, int32_t index);
// Restores the saved palette row into $2030 and $2230.
void QvBattlePalRowRestore(QvWram* w);
// Loads a screen-tint request from the ROM offset.
void QvBattleTintLoad(QvWram* w, uint32_t romOffset);
