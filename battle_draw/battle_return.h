// The hand-back from a battle to the field: the whole return at once (type
// -1, its location reload left pending for QvBattleHostReloadFlush) or one
// stage a frame (types 0-4), as the console spreads the return over frames.
#pragma once

#include <cstdint>

struct QvFieldState;
struct QvBattleContext;

enum : int32_t {
  kQvBattleReturnWhole = -1,
  kQvBattleReturnMap = 0,      // the map part of the reload
  kQvBattleReturnTiles = 1,    // the window frame map, the BG1/BG2 tile assembly
  kQvBattleReturnScript = 2,   // the BG3 tiles, the event script and object 0's run, the chests
  kQvBattleReturnWindow = 3,   // the block map, the party resumed
  kQvBattleReturnDoors = 4,    // the door list
};

// The frames the object-0 script run's sound posts crossed (0 when it does
// not run). Nothing (0) without the field's work RAM, and nothing after a
// battle that does not return to the field: result byte 2, or 1 with $2A1F
// bit 5 clear.
int32_t QvBattleHostReturn(QvFieldState* s, QvBattleContext* ctx, int32_t type);
// The whole return's pending reload: all five parts for its location, then
// none is pending.
void QvBattleHostReloadFlush(QvFieldState* s);
// The location a whole return left to reload; -1 none.
int32_t QvBattleHostReloadPending();
// The result byte's answer: 1 when the battle hands the game back to the field.
int32_t QvBattleHostReturnsToField(uint8_t result, uint8_t flags2A1F);

// Test-only: no reload pending.
void QvBattleHostReturnTestReset();
