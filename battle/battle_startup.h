// The battle start-up: the video work variables, the work-area wipe, the
// field's exclusions, the context resets and the test overrides. Each takes
// the context and returns nothing.
#pragma once

#include <cstdint>

#include "battle/battle_context.h"

// The video work variables.
void QvBattleVideoInit(QvBattleContext* ctx);
// Clears the battle work area $2D01-$ACEC, first reporting what it held under QV_BATTLE_WIPEAUDIT.
void QvBattleWipeAudit(QvBattleContext* ctx);
// The field's per-character exclusions.
void QvBattlePartyExclusions(QvBattleContext* ctx);
// The test switches.
void QvBattleTestOverrides(QvBattleContext* ctx);
// The frame machine's, event, queue, action and results fields; registers the snapshot owner.
void QvBattleContextReset(QvBattleContext* ctx);
// The input fields, item and tech lists, settings copies, accessory count, enemy flags.
void QvBattleSeatFlagsInit(QvBattleContext* ctx);
// The action-in-progress flag, the enemy-turn, counter and AI bookkeeping.
void QvBattleEnemyTurnReset(QvBattleContext* ctx);
// The action runner's and the animation-script arming's fields.
void QvBattleActionFieldsReset(QvBattleContext* ctx);
// The combatants' script palette states and their video latch copies.
void QvBattleScriptColoursInit(QvBattleContext* ctx);
// The remaining action, reaction, flash and effect fields.
void QvBattleFieldsReset(QvBattleContext* ctx);
// The ready queue, wait mode and party window layout.
void QvBattleModeInit(QvBattleContext* ctx);
// The start poses from the layout record.
void QvBattleStagePoses(QvBattleContext* ctx);

// Tests only: the start-up's switches are read again.
void QvBattleStartupSwitchesForget();

// The entry's timing, by the NMI-hold rule: the intro's length (58, 69 with
// the rule off), the frame of the reveal upload (54, or 51), and the first
// frame of the battle proper (134, or 145). 0 for a null context.
int32_t QvBattleIntroLen(const QvBattleContext* ctx);
int32_t QvBattleRevealFrame(const QvBattleContext* ctx);
int32_t QvBattleProperStart(const QvBattleContext* ctx);
// 1 once frame is above 2.
int32_t QvBattleIsPastStart(const QvBattleContext* ctx);
