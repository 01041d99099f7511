/*
 * Prints a note at the first set-up call and leaves the slot unchanged.
 */
#include "world/world_leader.h"

#include "base/note.h"

static uint8_t g_said;

void QvWorldLeaderTestReset() { g_said = 0; }

void QvWorldLeaderSetup(QvWram*, uint32_t) {
  if (g_said) return;
  g_said = 1;
  QvNote("[world] NOT PORTED: the leader's set-up (the slot keeps its words)\n");
}
