#include "world/world_stream.h"

#include "base/note.h"
#include "world/world.h"

void QvWorldTilemapBuild(QvWorldStream*, QvWram*, const QvWorldCamera*) {
  static bool said = false;
  if (said) return;
  said = true;
  QvNote("[world] NOT PORTED: the tilemap streaming (the layers' windows stay empty)\n");
}

// Until the streaming lands the camera only records the request: the layers
// stay where they are and no strip is queued.
void QvWorldScrollPair(QvWorldStream*, QvWorldCamera* camera, QvWram*, int32_t dx, int32_t dy) {
  static bool said = false;
  if (!said) {
    said = true;
    QvNote("[world] NOT PORTED: the layers' scrolling (the windows do not move)\n");
  }
  if (!camera) return;
  camera->stepDx = dx;
  camera->stepDy = dy;
  camera->stepMoved = dx != 0 || dy != 0;
}

void QvWorldStreamStep(QvWorldStream* stream, QvWorldCamera* camera, QvWram* w, int32_t dx, int32_t dy) {
  QvWorldStreamFlush(stream);
  QvWorldScrollPair(stream, camera, w, dx, dy);
}

void QvWorldStreamFlush(QvWorldStream* stream) {
  if (!stream) return;
  stream->queueCount = 0;
  stream->stripUsed = 0;
}
