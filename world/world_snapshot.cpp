/*
 * Leaves the work RAM and the world record untouched; at most one note is logged.
 */
#include "world/world_snapshot.h"

#include "base/note.h"

// Both callers share the flag, so the first call silences later ones.
static void SayOnce() {
  static bool said = false;
  if (said) return;
  said = true;
  QvNote("[world] NOT PORTED: the world's OAM build and snapshot (no sprites are drawn)\n");
}

void QvWorldOamBuild(QvWram*, int32_t, int32_t) { SayOnce(); }
void QvWorldSnapshot(QvWorld*) { SayOnce(); }
void QvWorldGhostsClear() {}
