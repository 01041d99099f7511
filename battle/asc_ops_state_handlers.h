// The handlers behind the script-state op table (battle/asc_ops_state.cpp),
// by theme: the variables and points, the shows (damage, palettes, flashes,
// sounds) and the headings and draw orders. Only that table calls them.
#pragma once

#include <cstdint>

#include "battle/asc_ops.h"

// Variables, the two counters, the stored point, bound points and bindings.
int32_t QvAscOpVarSet(QvBattleContext* ctx, QvAscOp* op);       // 30
int32_t QvAscOpCounterSet(QvBattleContext* ctx, QvAscOp* op);   // 32
int32_t QvAscOpPointStore(QvBattleContext* ctx, QvAscOp* op);   // 33
int32_t QvAscOpIncrement(QvBattleContext* ctx, QvAscOp* op);    // 34-36
int32_t QvAscOpDecrement(QvBattleContext* ctx, QvAscOp* op);    // 37-39
int32_t QvAscOpVarAdd(QvBattleContext* ctx, QvAscOp* op);       // 3A
int32_t QvAscOpBoundPoint(QvBattleContext* ctx, QvAscOp* op);   // 3D-40, 45, 46
int32_t QvAscOpVarCopy(QvBattleContext* ctx, QvAscOp* op);      // 41
int32_t QvAscOpVarCounter(QvBattleContext* ctx, QvAscOp* op);   // 42
int32_t QvAscOpPointOffset(QvBattleContext* ctx, QvAscOp* op);  // 43
int32_t QvAscOpPointHere(QvBattleContext* ctx, QvAscOp* op);    // 44
int32_t QvAscOpBind(QvBattleContext* ctx, QvAscOp* op);         // 47, 48, 81-84
int32_t QvAscOpVarClamp(QvBattleContext* ctx, QvAscOp* op);     // 49
int32_t QvAscOpCounterSwap(QvBattleContext* ctx, QvAscOp* op);  // 4A

// Damage numbers, palettes, flashes, sounds and the palette and shake packet.
int32_t QvAscOpShowDamage(QvBattleContext* ctx, QvAscOp* op);    // 50-55
int32_t QvAscOpPalLoad(QvBattleContext* ctx, QvAscOp* op);       // 60
int32_t QvAscOpCycleOn(QvBattleContext* ctx, QvAscOp* op);       // 61-64
int32_t QvAscOpCycleOff(QvBattleContext* ctx, QvAscOp* op);      // 65-68
int32_t QvAscOpFlash(QvBattleContext* ctx, QvAscOp* op);         // 69, 6A
int32_t QvAscOpFlashMark(QvBattleContext* ctx, QvAscOp* op);     // 6B
int32_t QvAscOpBlink(QvBattleContext* ctx, QvAscOp* op);         // 6C
int32_t QvAscOpFlashUnmark(QvBattleContext* ctx, QvAscOp* op);   // 6D
int32_t QvAscOpSound(QvBattleContext* ctx, QvAscOp* op);         // 78, 79
int32_t QvAscOpSoundAt(QvBattleContext* ctx, QvAscOp* op);       // 7A, 7B
int32_t QvAscOpWeaponSound(QvBattleContext* ctx, QvAscOp* op);   // 7C, 7D
int32_t QvAscOpPalShake(QvBattleContext* ctx, QvAscOp* op);      // 80

// Facings, headings and the draw order of objects against combatants.
int32_t QvAscOpFace(QvBattleContext* ctx, QvAscOp* op);          // 72
int32_t QvAscOpObjOrder(QvBattleContext* ctx, QvAscOp* op);      // 73, 74
int32_t QvAscOpHeadingCopy(QvBattleContext* ctx, QvAscOp* op);   // 75
int32_t QvAscOpHeadingAim(QvBattleContext* ctx, QvAscOp* op);    // 76
int32_t QvAscOpHeadingTurn(QvBattleContext* ctx, QvAscOp* op);   // 77
int32_t QvAscOpHeadingSet(QvBattleContext* ctx, QvAscOp* op);    // 85

// The combatants of tracks from-15 up to the first track without one; the
// count.
int32_t QvAscRoleRun(const QvBattleContext* ctx, int32_t from, int32_t out[16]);
