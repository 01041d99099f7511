// Battle screen bits: the L+R hold, the line tables, the HUD icons.
#pragma once

#include <cstdint>

#include "battle/battle_context.h"

// Once a frame.
void QvBattleBgLinesTick(QvBattleContext* ctx);
// Once a frame from the battle step.
void QvBattleBgReload(QvBattleContext* ctx);
// The hold countdown.
void QvBattleHoldCountdown(QvBattleContext* ctx, int32_t counting);
// Flee by holding L and R.
void QvBattleFleeHold(QvBattleContext* ctx, uint32_t input, int32_t counting);
// The palette rotation.
void QvBattleHudPalRotate(QvBattleContext* ctx);
// The HUD icons, once a frame.
void QvBattleHudIconTick(QvBattleContext* ctx);
// Clears the combatant's HUD icon.
void QvBattleHudIconClear(QvBattleContext* ctx, int32_t c);
// Resets the action marks.
void QvBattleActionMarkReset(QvBattleContext* ctx);

// The background line tables at the battle set-up.
void QvBattleBgLinesInit(QvWram* w);
// Loads the background line-table rows of a set.
void QvBattleBgLinesLoad(QvWram* w, int32_t set);
// The injected pad bits of this battle frame.
int32_t QvBattleHoldBtnInject(QvBattleContext* ctx);
// Keeps the struck enemies' positions at the start of an action's hits.
void QvBattleTargetPosSave(QvBattleContext* ctx);
// Sets the status look of every present combatant.
void QvBattleStatusLookSweep(QvBattleContext* ctx);
// 1 when the target bracket shows, with its four sprite entries (x, y, tile,
// attributes) in out; ctx may be null.
int32_t QvBattleHudBracketShown(const QvBattleContext* ctx, const QvWram* w, uint8_t out[16]);
// Builds the target bracket's four sprite entries; ctx may be null.
int32_t QvBattleHudBracketOam(const QvBattleContext* ctx, const QvWram* w, uint8_t out[16]);
// Draws or hides the bracket and the hands from the input pass; a non-null
// override (16 bytes) becomes the bracket sprites.
void QvBattleHudBracketDraw(QvBattleContext* ctx, const uint8_t* override16);
// Applies combatant c's status look code to its HUD icon.
void QvBattleHudIconUpdate(QvBattleContext* ctx, int32_t c);
// Sets combatant c's status look; the pose class.
int32_t QvBattleStatusLookSet(QvBattleContext* ctx, int32_t c);
// The status tint of the party palettes, once a frame from the HUD cursor cycle.
void QvBattleHudTintCycle(QvBattleContext* ctx);
