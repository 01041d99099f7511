// The location's video upkeep while a battle is staged: the battle's
// colours handed to the field's scene, the effects' background chunks, the
// location's tile animation and tile service on the battle's schedule, and
// the battle's screen registers as the scene's override.
#pragma once

#include <cstdint>

struct QvBattleContext;
struct QvScene;
struct QvWram;

// What the run driver hands the upkeep once a field frame.
struct QvBattleUpkeepFrame {
  QvScene* scene;               // the field's scene (may be null)
  QvWram* wram;                 // the field's work RAM, which the battle runs over
  const QvBattleContext* ctx;   // the staged battle
  uint32_t runFrame;            // the run's frame, for the trace and the tile routines
};

// One frame of the upkeep: 1 when the scene must bake again. The background
// chunks an effect's swap queued go into the video memory first. The battle's
// first frame runs the game's tile service, and its second too under the
// fast-CPU timing rule; later frames step the location's tile animation.
// The colours and the screen registers are handed from the first battle
// frame on.
int QvBattleHostTileAnim(const QvBattleUpkeepFrame* f);

// Tests only: forgets the cached switches.
void QvBattleHostTileAnimTestReset();
