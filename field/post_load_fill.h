// The two post-load steps that the run driver runs after a location load (and
// after the menu's and a battle's reloads), before the first field frame: the
// video-memory fill that brings the scene up to date with the map in the work
// RAM, sets the tilemap addresses and register shadows and builds the HDMA
// table, and the reset of the field's sprite slot tables.
#pragma once

#include <cstdint>

struct QvFieldScene;
struct QvWram;

// The game's tilemap transfers; a null slot takes the tilemap family's own.
struct QvFieldFillHooks {
  void* user;
  // The full tilemap transfer of BG1, BG2 and (when present) BG3.
  void (*layersFill)(void* user, QvWram* w);
  // The pending row and column transfers.
  void (*edgeUpload)(void* user, QvWram* w);
};
void QvFieldFillHooksSet(const QvFieldFillHooks* hooks);

// The load mark: set by the ROM part of a location load, consumed by the fill.
void QvFieldLoadMarkSet();
int QvFieldLoadMarked();

// The post-load fill on the record's field-state work RAM: nothing unless a
// load happened since the last fill and the record has a scene and a state.
void QvFieldVramFill(QvFieldScene* record, int32_t location);
// The HDMA table at $7F:1538 and its state bytes.
void QvFieldHdmaTableInit(QvWram* w);
// $0B88-$0BA5 of the process-wide work RAM to $80 (the sprite slot tables
// free); returns that image.
QvWram* QvFieldSpriteSlotsReset();

// Test-only: forgets the load mark and which fallbacks were said.
void QvFieldFillTestReset();
