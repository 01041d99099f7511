// The animation scripts' frame services: the movers, slides, hops and
// forward moves of the tracks, poses, effect-object animations, palette
// cycles, afterimages, attachments, trails and their trace lines.
#pragma once

#include <cstdint>

#include "battle/battle_context.h"

// The effect-object movers, after the combatant movers.
void QvAscObjMoverTick(QvBattleContext* ctx);
// The tracks' slides, hops and forward moves.
void QvAscTrackTick(QvBattleContext* ctx, int32_t rel, int32_t trace);
void QvAscAfterimageTick(QvBattleContext* ctx);
void QvAscPoseTick(QvBattleContext* ctx);
void QvAscObjAnimTick(QvBattleContext* ctx);
void QvAscPalCycleTick(QvBattleContext* ctx);
// The effect objects follow what they are attached to (the eight bytes
// $A437-$A43E as the frame began).
void QvAscObjAttach(QvBattleContext* ctx, const uint8_t attach[8]);
void QvAscTrailStep(QvBattleContext* ctx);
void QvAscOrbitTrace(QvBattleContext* ctx);
void QvAscM4Trace(QvBattleContext* ctx);
// 1 while track t's forward move of op A9 or A2 goes on.
int32_t QvAscFwdStopTest(QvBattleContext* ctx, int32_t t, int32_t rel, int32_t trace);
