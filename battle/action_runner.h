// The action runner: one live action (attack, tech, item, status action,
// run-off) from its opening to its close.
#pragma once

#include <cstdint>

#include "battle/battle_context.h"

struct QvWram;

// The per-frame step.
void QvBattleActionRun(QvBattleContext* ctx);
// The opening every action start shares: $A0FD counted up and the party's
// pose ladders wiped, unless the wipe that marked this action already did
// both; the action marks reset and the runner's fields prepared.
void QvBattleActionOpen(QvBattleContext* ctx);
// Effect id 0-255 of the live action (255: none, also without ROM, context
// or actor, and for a record outside the image).
int32_t QvBattleActionFxId(const QvBattleContext* ctx);
// Extra effect frames of the live action: 0, 15 or 31.
int32_t QvBattleActionFxExtra(const QvBattleContext* ctx);
// Frames from the opening of the live action to its effects.
int32_t QvBattleActionFxLead(const QvBattleContext* ctx);
// 1 when the live action reaches a party seat.
int32_t QvBattleActionHitsParty(const QvBattleContext* ctx);
// The colour a struck combatant flashes in.
int32_t QvBattleHurtFlashColour(int32_t c);
// $A119 + seat := 1 for each seat whose damage-table entry is at least its HP.
void QvBattleLethalMark(QvWram* w);
// Sets the damage-number slot's rise offset for its age (index 0 or 1: the
// rise table).
void QvBattleDmgRiseStep(QvBattleContext* ctx, int32_t slot, int32_t index);
// The signed rise step of the table (index 0 or 1) at the age; 0 past age
// 56, at the table's end mark or without the ROM.
int32_t QvBattleDmgRiseEntry(const QvBattleContext* ctx, int32_t index, int32_t age);
// One step of the damage-number bounce while $AC5A is set.
void QvBattleRiseBounceStep(QvBattleContext* ctx);
// The lead tint of an action with extra effect frames.
void QvBattleTintLead(QvWram* w);
// Restores the saved palette row into $2030 and $2230.
void QvBattlePalRowRestore(QvWram* w);
// Loads a screen-tint request from the ROM offset.
void QvBattleTintLoad(QvWram* w, uint32_t romOffset);
// Tests only: QV_BATTLE_ASCTRACE and QV_BATTLE_CHARMTEST are read again and
// the script flash mask last printed is forgotten.
void QvBattleActionRunTestReset();
