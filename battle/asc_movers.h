// The animation scripts' frame services: the movers, slides, hops and
// forward moves of the tracks, poses, effect-object animations, palette
// cycles, afterimages, attachments, trails and their trace lines.
#pragma once

#include <cstdint>

#include "battle/battle_context.h"

// The effect-object movers, after the combatant movers.
void QvAscObjMoverTick(QvBattleContext* ctx);
// The combatants' mover slots 10 down to 0.
void QvAscCmbMoverTick(QvBattleContext* ctx);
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
// The effect's animation index ($A280, $A2A0) from its data at $9885 in
// bank CE; the staging runs it once the header is in.
void QvAscObjAnimIndex(QvBattleContext* ctx);
// 1 while track t's forward move of op A9 or A2 goes on.
int32_t QvAscFwdStopTest(QvBattleContext* ctx, int32_t t, int32_t rel, int32_t trace);

// ---- Arming, called by the ops ----
// Track t slides from its position to (x, y) at its speed.
void QvAscSlideArm(QvBattleContext* ctx, int32_t t, int32_t x, int32_t y);
// Lays a hop arc of kind over track t's slide from (x0, y0) to (x1, y1):
// kind 2 rises half as high, kind 0 doubles the pixels; down set makes the
// arc go down. Nothing on track 4 nor on a combatant track without one.
void QvAscHopArm(QvBattleContext* ctx, int32_t t, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t kind,
                 int32_t down);
// Orbits combatant c (0-10) about the last resolved point ($A2B0, $A2B2) in
// mover mode 3 or 5: a bit 7 the direction, bits 0-6 the radius; *start the
// start angle (255: the combatant's heading, written back); sweep * 64 / speed
// steps.
void QvAscOrbitCmbArm(QvBattleContext* ctx, int32_t c, int32_t a, int32_t* start, int32_t sweep, int32_t mode);
// Combatant c (0-10) plays pose animation anim: mode 1 once, 2 in a loop.
void QvAscPoseArm(QvBattleContext* ctx, int32_t c, int32_t anim, int32_t mode);
// Effect object k (0-7) plays frame animation anim of the effect.
void QvAscObjAnimArm(QvBattleContext* ctx, int32_t k, int32_t anim, int32_t mode);
// The hop-slide's arc from (x0, y0) to (x1, y1): 36 frames at $AAFC, the apex
// ($AAF9, $AAFA) 64 above the midpoint (0 when less); the steps 4 dx and 4 dy
// (16-bit) into *stepX, *stepY.
void QvAscArcSteps(QvBattleContext* ctx, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t* stepX,
                   int32_t* stepY);
// The 8.8 steps of a line from (x0, y0) to (x1, y1), the longer axis 256 and
// the other its ratio, signed (16-bit); the longer distance.
int32_t QvAscLineSteps(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t* stepX, int32_t* stepY);
// Splits the hop-slide's frames between the counters $AAFC and $AAFE by the
// slide's own frames at speed ($AAFE / speed).
void QvAscSlideRateSplit(QvBattleContext* ctx, int32_t speed);
// 0 when heading a turns toward bearing b by rising, 1 by falling.
int32_t QvAscTurnDir(int32_t a, int32_t b);
// The ROM sine scaled by the radius r (0-255), as a two's complement byte;
// 0 without a ROM image or past its end.
uint8_t QvAscRomSinScale(int32_t angle, int32_t r);
// Turns *heading toward bearing b by at most n unit steps (n = 0: 256), up or
// down by direction (0 rises); reaching b sets *finished, and a finished turn
// snaps to b.
void QvAscTurnToward(uint8_t* heading, uint8_t* finished, int32_t direction, int32_t n, int32_t b);
// Indexes the effect's object animations from the bank-CE offset at $9885.
void QvAscObjAnimIndex(QvBattleContext* ctx);
// 1, the pose and its dwell of frame `frame` of pose animation anim at
// facing direction (0-3) for graphics g (a party character as ~character,
// else an enemy's graphics id); 0 when there is no such entry.
int32_t QvAscPoseFrameLookup(int32_t g, int32_t anim, int32_t direction, int32_t frame, int32_t* pose,
                             int32_t* dwell);
// Tests only: the trace switches of the track moves, the mover slots, the
// poses and the trails are read again (the mover slots' undriven-mode line
// may show again).
void QvAscTrackMovesTraceTestReset();
void QvAscMoverSlotsTraceTestReset();
void QvAscPosesTraceTestReset();
void QvAscTrailsTraceTestReset();
// Tests only: the ascposearm line's switch is read again.
void QvAscArmingTraceTestReset();
