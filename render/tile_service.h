// The field's interrupt-time video service, run once per field frame: the
// alternation between a tile-animation step and the map-tile changes, the
// choice latch, the uploads of animated tiles, the field engine's tile-copy
// requests, the re-bake after a state load and the collision-map refresh that
// goes with map changes. These routines change the work RAM the way the
// game's interrupt does and tell the field picture when the scene must bake
// a new base picture.
#pragma once

#include <cstdint>

struct QvScene;
struct QvWram;
struct QvFieldScene;

// The frame the tile service runs in (the run driver's view of it).
struct QvTileTickFrame {
  QvScene* scene;
  QvWram* wram;
  uint32_t frame;
  int32_t transitionState;   // 3: a load's black frames, the service is held
  int32_t fieldHeld;         // the run driver holds the field this frame
  int32_t fieldHeldBefore;  // and did the frame before
  int32_t parityFlip;        // flip $0153 bit 0 for this step (after a return from battle)
  int32_t suspended;          // a sequence, a pending exit or another suspension of the run driver
  int32_t brightness;         // the transition brightness (trace only)
  int32_t pending;            // a load is pending (trace only)
};

// The tile-animation routines the service runs (null: the field's own step
// and seed). step: one step at the frame, 1 when a scene tile changed; it
// uploads through QvRenderVramWriteNow or QvRenderVramWriteQueue. seed: sets
// the animated tiles as the work RAM has them, 1 when a scene tile changed.
struct QvTileAnimHooks {
  void* user;
  int (*step)(void* user, QvScene* scene, QvWram* w, uint32_t frame);
  int (*seed)(void* user, QvScene* scene, QvWram* w);
};
void QvRenderTileAnimHooksSet(const QvTileAnimHooks* hooks);
// The seed through those routines: the animated tiles as the work RAM has
// them, 1 when a scene tile changed.
int QvRenderTileAnimSeedRun(QvScene* scene, QvWram* w);

// The per-frame service: 1 when the scene must bake again.
int QvRenderTileAnimTick(const QvTileTickFrame* t);
// The game's interrupt-time service: nothing while $010F bit 7 is set; with
// $0153 bit 0 one tile-animation step, else the choice latch and the
// map-tile changes. 1 when something changed.
int QvRenderTileService(QvScene* s, QvWram* w, uint32_t frame);
// One request of $015F (bit 4 region re-copy first, else bit 1 one cell);
// 1 when one ran (and a forced re-bake is raised), 0 when none was asked.
int QvRenderTileChanges(QvScene* s, QvWram* w);
// The cell word the next map-tile change uses instead of the work RAM's
// (column in the low byte, row in bits 8-11); reset after each change.
void QvRenderTileCellOverride(uint16_t cell);
// Takes (and clears) the re-bake that a map-tile change forced.
int QvRenderForcedRebakeTake();

// $0163: while bit 7 is clear, a value 0-3 becomes the latched choice row and
// a larger one stores $80 and makes the row -1.
void QvRenderChoiceLatch(QvWram* w);
int32_t QvRenderChoiceRow();

// Clears the map marks of the region's cells (columns and rows, inclusive) as
// the console's tilemap at $1D7C holds them, seen from the ring origin
// $1D99/$1D9A and the camera tile $1D0A/$1D0E.
void QvRenderMapMarksClearRegion(const QvWram* w, int32_t c0, int32_t r0, int32_t c1, int32_t r1);
// The game's upload of one changed map cell (column in the low byte, row in
// bits 8-11): its four words from $BF08 (second set) or $BFF8 through the
// sink as map-stream writes of changed cells.
void QvRenderMapCellWrite(const QvWram* w, uint16_t cell, int second_set);

// Applies the field engine's queued tile copies to the scene; 1 when a cell
// changed (a re-bake is due).
int QvRenderTileCopyApply(QvFieldScene* fs, QvWram* w, uint32_t frame, int redraw);

// The upload callbacks of the tile animation. context is a QvTileUpload.
struct QvTileUpload {
  QvScene* scene;
  const QvWram* wram;
  int changed;  // set when a scene tile changed
};
// At most 256 bytes from bank:source (banks $7E and $7F only) stored as
// length / 2 words from the word address, tile-marked and decoded into the
// scene's tiles.
void QvRenderVramWriteNow(void* context, uint32_t word_addr, uint8_t bank, uint16_t source, int32_t length);
// The same bytes into the next of 16 queue entries (a 17th is dropped).
void QvRenderVramWriteQueue(void* context, uint32_t word_addr, uint8_t bank, uint16_t source, int32_t length);
// Performs the queued writes in order and empties the queue; 1 when a scene
// tile changed.
int QvRenderVramQueueFlush(QvScene* s);
int32_t QvRenderVramQueueCount();

// After a state load: the scene's maps, animated tiles, palette and collision
// maps taken again from the work RAM, and a new base picture when anything
// changed. Notes "[tag] BG from the WRAM: ..." on standard error. 1 when the
// scene changed.
int QvSceneRebakeFromWram(QvFieldScene* fs, QvWram* w, const char* tag);

// The collision maps of the field scene record over the rectangle (inclusive,
// clipped; maps above 64 x 64 are left alone) from the work RAM's tile tables.
// The number of cells that changed.
int32_t QvRenderCollisionRefresh(QvFieldScene* fs, const QvWram* w, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
int32_t QvRenderCollisionFromWram(QvFieldScene* fs, const QvWram* w);

// Test-only: empties the queue, clears the latch, override and forced
// re-bake, unhooks the animation and forgets the cached switches.
void QvTileServiceTestReset();
