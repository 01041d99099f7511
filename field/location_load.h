// The location load: the location's background model and picture (through
// the renderer's scene operations, field_scene_ops.h), its collision map, exit
// areas and start spot from the asset container, the game's location reset of
// the work RAM, the graphics, palettes, map and zone map decompressed from the
// ROM that the field engine reads (QvFieldRomSet), and the field state that
// runs the location's event script.
//
// The run driver frees the previous record (QvFieldSceneFree) before a load,
// places the objects and marks the opened chests after it, and then runs the
// post-load fill (post_load_fill.h) before the first field frame.
#pragma once

#include <cstdint>

struct QvAssetContainer;
struct QvFieldScene;
struct QvWram;

// The loaded-map marks: one a work-RAM byte of $3000-$7FFF.
inline constexpr int32_t kQvFieldMapLoadMarks = 20480;

// Field routines of other families, called in the load's order. Every slot
// may be null: the load then takes the family's own routine, or the fallback
// named here.
struct QvFieldLoadHooks {
  void* user;
  // The audio host's call mode, 2 during the load and 0 after it (null: the
  // run has no audio host; nothing is said).
  void (*audioCallMode)(void* user, int mode);
  // The location's tile and palette animation records (null: loaded from the
  // registered ROM's animation tables).
  void (*animLoad)(void* user, QvWram* w, int32_t location);
  // The scroll modes from the map's trailer bytes (null: the camera
  // family's own).
  void (*scrollFlagsSet)(void* user, QvWram* w, uint8_t mode, uint8_t bg2, uint8_t bg3);
  // Drops the field's pending chest and door requests (null: the chests' and
  // the doors' own clears).
  void (*walkRequestsClear)(void* user);
};
// Copies the slots (null clears them) and lets the load's note of missing
// scene operations be said again.
void QvFieldLoadHooksSet(const QvFieldLoadHooks* hooks);

// The whole load of a location into the record (cleared first, so the caller
// frees what it held) on the process-wide work RAM. flags: 512 event-flag bytes,
// or null, when $7F:0000 of the work RAM serves for the chest flags and the
// field state gets no flag block. 1 when a picture could be made; 0 leaves
// the record cleared.
int QvFieldLocationLoad(const QvAssetContainer* c, QvFieldScene* record, int32_t location, const uint8_t* flags);

// The ROM part of the load on a work-RAM image (null: only video memory);
// without a registered ROM nothing is written.
void QvFieldGfxLoad(QvWram* w, int32_t location);
// Seven 30-byte palettes of the header's palette set to $2022 + 32k.
void QvFieldPalettesLoad(QvWram* w, int32_t location);
// Graphics packets 0-5 of the tileset one after another into $3000.
void QvFieldTilesStage(const uint8_t* rom, int32_t len, int32_t location, QvWram* w);
// The zone map at $7080 + 256y + x from the location's zone records.
void QvFieldZoneMapBuild(QvWram* w, int32_t location);
// Byte 0 of the location's ROM header (its song), or -1 without a ROM, for a
// header outside it or a byte with bit 7 set.
int32_t QvFieldLocationSong(int32_t location);

// The caller's start-spot request: the next load writes the start spot in
// cells to $0102/$0103 and clears it.
void QvFieldStartSpotRequest(int on);
int QvFieldStartSpotRequested();
// The "--wramlife" option and the "--itemdemo" option (as QV_ITEMDEMO).
void QvFieldWramLifeSet(int on);
void QvFieldItemDemoSet(int on);

// The loaded-map marks that the map load sets (kQvFieldMapLoadMarks bytes,
// offset = address - $3000), and their reset.
uint8_t* QvFieldMapLoadMarks();
void QvFieldMapLoadMarksReset();

// Test-only: forgets the first load of the run, the load counter, the
// requests and options above and which fallbacks were said.
void QvFieldLocationLoadTestReset();
