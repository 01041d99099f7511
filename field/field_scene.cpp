/*
 * Releases what a location record owns, calling the renderer's registered function for the
 * background model.
 */
#include "field/field_scene.h"

#include <cstdlib>

#include "field/field_state.h"
#include "field/tile_probes.h"

static QvFieldSceneFreeFn g_sceneFree = nullptr;

void QvFieldSceneFreeFnSet(QvFieldSceneFreeFn fn) { g_sceneFree = fn; }

void QvFieldSceneFree(QvFieldScene* scene) {
  if (!scene) return;
  // The probe map is looked up by the record, so it is dropped while the record is still whole.
  QvFieldTileProbeMapForget(scene);
  free(scene->picture);
  free(scene->pictureAux);
  QvFieldStateFree(scene->state);
  if (scene->scene && g_sceneFree) {
    g_sceneFree(scene->scene);
    scene->scene = nullptr;
  }
  free(scene->collision);
  free(scene->collisionB);
  free(scene->collisionC);
  scene->picture = nullptr;
  scene->pictureAux = nullptr;
  scene->state = nullptr;
  scene->collision = nullptr;
  scene->collisionB = nullptr;
  scene->collisionC = nullptr;
  // Borrowed from the container, so the pointer is dropped without a free.
  scene->locRecords = nullptr;
}
