#include "world/world_stream.h"

#include "base/note.h"

void QvWorldTilemapBuild(QvWorldStream*, QvWram*, const QvWorldCamera*) {
  static bool said = false;
  if (said) return;
  said = true;
  QvNote("[world] NOT PORTED: the tilemap streaming (the layers' windows stay empty)\n");
}
