// The route follower's tables in a synthetic ROM, made up for the tests:
// direction d (0 up, 1 down, 2 left, 3 right) looks two cells ahead for a
// straight track (kind 0) and at the two diagonal cells ahead for a turn
// (kinds 1 and 3 toward the first side, 2 and 4 toward the second); every
// track moves 2 pixels a frame on each axis it moves along and faces d; a
// straight track forbids the way back, a turn the way toward the cell it
// cut past.
#pragma once

#include <cstdint>

#include "support/synthetic_rom.h"

inline constexpr int32_t kQvTestRouteNext = 0x0CF454, kQvTestRouteCorner = 0x0CF475;
inline constexpr int32_t kQvTestRouteNoDir = 0x0CF414, kQvTestRouteFacing = 0x0CF434;
inline constexpr int32_t kQvTestRouteStepX = 0x0CF49B, kQvTestRouteStepY = 0x0CF59B;
// The dash's aim weights (walker, target) in eighths.
inline constexpr int32_t kQvTestDashAim = 0x0CFB87;

void QvTestWalkRouteTables(QvTestRom& rom);
// The pixel step a frame of track 8d + kind.
void QvTestWalkTrackStep(int32_t track, int32_t* dx, int32_t* dy);
