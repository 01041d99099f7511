// Bearings: every direction of the battle is one byte, 256 steps to the
// turn, 0 along +X, 64 along +Y (down), clockwise on the screen. These turn
// two points into a bearing and a sprite's facing code (0-3), and a bearing
// and a distance back into a step, with the game's own integer arithmetic
// over the three tables of the table pack (all zeros until it is loaded).
#pragma once

#include <cstdint>

#include "battle/battle_context.h"

struct QvWram;

// The ROM's sine table: 256 entries of 4 bytes, the low byte the magnitude.
inline constexpr int32_t kQvBattleRomSinTab = 0x00F900;

// The bearing from point 0 toward point 1. Coordinates are bytes; wider
// values count by their low byte.
uint8_t QvBattleBearing(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
// The facing code of a sprite at point 0 looking toward point 1.
uint8_t QvBattleFacingFromPoints(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
// The bearing, leaving the game's bearing scratch $D3-$E3 behind.
uint8_t QvBattleMoveSetup(QvWram* w, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
// floor(sin(angle) x magnitude / 256) as a two's complement byte, from the
// pack's sine table. A step's X takes angle + 64, its Y the angle itself.
uint8_t QvBattleSinScale(int32_t angle, uint8_t magnitude);
// The same from the ROM's table, the magnitude taken from $AE, through the
// scratch multiply; 0 without a ROM image.
uint8_t QvBattleRomSinScale(QvWram* w, int32_t angle);
// The scratch multiply: the word $A7-$A8 times the byte $A5 into $A9-$AB
// ($77, $78 take copies of $A5, $A8).
void QvBattleMul16x8(QvWram* w);
// The low byte read as a signed number.
int32_t QvBattleSignByte(int32_t value);
// The facing toward the nearest present, standing enemy (the lower-numbered
// one of equal distances), 1 when there is none.
uint8_t QvBattleFacingNearestEnemy(const QvWram* w, int32_t x, int32_t y, const uint8_t xs[11],
                                   const uint8_t ys[11]);
// The same with the combatants of the mask's bits (bit i: combatant i) taken
// as absent besides those the work RAM says are.
uint8_t QvBattleFacingNearestEnemyExcept(const QvWram* w, int32_t x, int32_t y, const uint8_t xs[11],
                                         const uint8_t ys[11], uint32_t absent);
// The facing of a party seat toward the combatant the AI's nearest-enemy
// pick names for it (itself when the pick is no combatant).
uint8_t QvBattleFacingAiTarget(QvBattleContext* ctx, int32_t seat, const uint8_t xs[11], const uint8_t ys[11]);
