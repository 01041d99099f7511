// The run driver's record of the loaded location: its pictures, background
// model, collision maps, field state, start spot and scroll bounds. The
// location load fills it; QvFieldSceneFree frees what it owns.
#pragma once

#include <cstddef>
#include <cstdint>

struct QvScene;
struct QvFieldState;

struct QvFieldScene {
  uint8_t* picture;  // the location's background picture (owned)
  int32_t pictureWidth;
  int32_t pictureHeight;
  QvScene* scene;       // the location's background model (owned)
  uint8_t* pictureAux;  // second picture buffer (owned)
  uint8_t* collision;   // collisionWidth x collisionHeight bytes (owned)
  uint8_t* collisionB;  // companion maps of the same size (owned)
  uint8_t* collisionC;
  int32_t collisionWidth;  // in 16-pixel tiles
  int32_t collisionHeight;
  QvFieldState* state;         // owned
  const uint8_t* locRecords;   // exit areas: 16-byte records borrowed from the container
  int32_t locRecordCount;
  double startX;  // start position in pixels
  double startY;
  int32_t boundsLeft;  // scroll bounds in pixels
  int32_t boundsTop;
  int32_t boundsRight;
  int32_t boundsBottom;
  int32_t location;
};
static_assert(sizeof(QvFieldScene) == 128);
static_assert(offsetof(QvFieldScene, scene) == 16);
static_assert(offsetof(QvFieldScene, state) == 64);
static_assert(offsetof(QvFieldScene, startX) == 88);
static_assert(offsetof(QvFieldScene, location) == 120);

// The background model belongs to the renderer, which registers how one is
// freed; until it does, QvFieldSceneFree leaves `scene` in the record for its
// owner to free.
typedef void (*QvFieldSceneFreeFn)(QvScene* scene);
void QvFieldSceneFreeFnSet(QvFieldSceneFreeFn fn);

// Frees the pictures, the state, the background model and the collision maps
// and sets every pointer to null (but `scene` without a registered free
// function); null is ignored.
void QvFieldSceneFree(QvFieldScene* scene);
