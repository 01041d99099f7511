// The renderer's side of a loaded location: building, composing and freeing
// the location's background model, and carrying the game's map changes into
// it. The renderer is built on the field engine, so the field cannot call it
// directly: the renderer installs these operations (render/field_scene_ops.h)
// and the location load and the post-load fill call through them.
#pragma once

#include <cstdint>

struct QvAssetContainer;
struct QvFieldScene;
struct QvScene;
struct QvWram;

// Every slot may be null; the caller then takes the fallback its header names.
struct QvFieldSceneOps {
  void* user;
  // The location's background model for a variant (the load asks for 0), or
  // null when none can be built.
  QvScene* (*build)(void* user, const QvAssetContainer* c, int32_t location, int32_t variant);
  void (*free)(void* user, QvScene* scene);
  // Shows the chest of map cell (column, row) opened; 1 when the cell changed.
  int (*chestOpen)(void* user, QvScene* scene, int32_t column, int32_t row);
  // The composed picture of the model (malloc'd RGB) and its second plane
  // (malloc'd, may stay null); null on failure.
  uint8_t* (*bake)(void* user, QvScene* scene, int32_t* width, int32_t* height, uint8_t** aux);
  // The same straight from the container, for a location without a model.
  uint8_t* (*pictureBuild)(void* user, const QvAssetContainer* c, int32_t location, int32_t* width,
                           int32_t* height, uint8_t** aux);
  // The map's three trailer bytes (the scroll modes); 1 when the map has them.
  int (*mapTrailer)(void* user, const QvScene* scene, uint8_t trailer[3]);
  // A layer's (0-2) map size in cells; 1 when the model has that layer.
  int (*layerSize)(void* user, const QvScene* scene, int32_t layer, int32_t* width, int32_t* height);
  // Applies the field state's queued tile copies to the model; 1 when a cell
  // changed.
  int (*tileCopiesApply)(void* user, QvFieldScene* record, QvWram* w);
  // Drops the model's cached cells of all three layers and copies the three
  // layers' cells from the work RAM's map rows; 1 when a cell changed.
  int (*mapsFromWram)(void* user, QvScene* scene, const QvWram* w);
  // Clears the renderer's tilemap marks when it asked for that at the next
  // load.
  void (*mapMarksClearAsked)(void* user);
  // Clears the renderer's flag that the game wrote the BG3 tilemap.
  void (*bg3WrittenClear)(void* user);
  // The write note of the map packet's raw copy: [first, end) of bank $7E.
  void (*mapWriteNote)(void* user, uint32_t first, uint32_t end);
};

// Copies the slots (null clears them all).
void QvFieldSceneOpsSet(const QvFieldSceneOps* ops);
const QvFieldSceneOps* QvFieldSceneOpsGet();
