// The made-up demo's world map: world 1 (location $1F1), which the meadow's
// road leads onto at its east end. An island of open ground in the sea (the
// sea's cells stop the walk), the lead arriving on block (12, 8); the 3 x 3
// blocks west of it are the meadow's place, whose exits lead back onto the
// meadow's road, and the 3 x 3 blocks from the fourth block east of it the
// yard's, whose exits lead onto the yard's road. The world's object table
// holds the location scan that finds a place's exit; the backdrop (colour
// 0) is a grass green, and every region plays the demo's song. Nothing in it
// comes from the game.
//
//   QvTestDemoWorldExitAdd(meadow);   // the meadow's road's east end
//   QvTestDemoWorldAdd(container);    // the world blob (kind 17, index 1)
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "support/container_writer.h"
#include "support/synthetic_location.h"

inline constexpr int32_t kQvTestDemoWorld = 1;
// The meadow's exit onto the world map: column 24 of its road (rows 13-15).
inline constexpr int32_t kQvTestDemoMeadowWorldExitX = 24;
// The world's 16-pixel blocks: where the lead arrives, and the first and
// last columns of the meadow's and the yard's places (rows 7-9 both).
inline constexpr int32_t kQvTestDemoWorldArrivalX = 12, kQvTestDemoWorldArrivalY = 8;
inline constexpr int32_t kQvTestDemoWorldMeadowX0 = 9, kQvTestDemoWorldMeadowX1 = 11;
inline constexpr int32_t kQvTestDemoWorldYardX0 = 16, kQvTestDemoWorldYardX1 = 18;
inline constexpr int32_t kQvTestDemoWorldPlaceY0 = 7, kQvTestDemoWorldPlaceY1 = 9;
// The island's open blocks (the rest of the 96 x 64 blocks is sea).
inline constexpr int32_t kQvTestDemoIslandX0 = 6, kQvTestDemoIslandX1 = 21;
inline constexpr int32_t kQvTestDemoIslandY0 = 4, kQvTestDemoIslandY1 = 12;
// The tiles the two cells' exits enter: the meadow's road one tile inside
// its east exit, facing west; the yard's road inside its east exit, facing
// west.
inline constexpr int32_t kQvTestDemoMeadowFromWorldX = 23, kQvTestDemoMeadowFromWorldY = 14;
inline constexpr int32_t kQvTestDemoYardFromWorldX = 14, kQvTestDemoYardFromWorldY = 10;
// The backdrop colour (BGR555) the world map shows while its layers and
// sprites are not drawn.
inline constexpr uint16_t kQvTestDemoWorldBackdrop = 0x1A8A;  // r 10, g 20, b 6

// The world blob: format 2 (the fixed part, the exits, the tile graphics,
// the object table and the loader script block).
std::vector<uint8_t> QvTestDemoWorldBlob();
// Adds the exit onto the world map to the meadow's exits.
void QvTestDemoWorldExitAdd(QvTestFieldLocation& meadow);
// Adds the world blob to the container.
void QvTestDemoWorldAdd(QvTestContainer& c);
