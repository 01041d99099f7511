/*
 * Chains statically declared records into one list as their constructors run, then answers count,
 * name and lookup queries by walking it. The said flag in each record limits its note to once
 * until the test reset clears it. The list links the records themselves, so they must outlive it.
 */
#include "battle/stand_in.h"

#include <cstring>

#include "base/note.h"

// Zeroed before any constructor runs, so records in other source files can register during
// start-up.
static QvBattleStandIn* g_first;
static QvBattleStandIn* g_last;
static int32_t g_count;

QvBattleStandIn::QvBattleStandIn(const char* n) : name(n), said(0), next(nullptr) {
  // Registration order is the order of the file: append.
  if (g_last) g_last->next = this;
  else g_first = this;
  g_last = this;
  g_count++;
}

void QvBattleStandInSay(QvBattleStandIn* s) {
  if (s->said) return;
  s->said = 1;
  QvNote("[battle] NOT PORTED: %s\n", s->name);
}

int32_t QvBattleStandInCount() { return g_count; }

const char* QvBattleStandInName(int32_t i) {
  if (i < 0) return nullptr;
  for (QvBattleStandIn* s = g_first; s; s = s->next)
    if (i-- == 0) return s->name;
  return nullptr;
}

int32_t QvBattleIsStandIn(const char* name) {
  if (!name) return 0;
  for (QvBattleStandIn* s = g_first; s; s = s->next)
    if (strcmp(s->name, name) == 0) return 1;
  return 0;
}

void QvBattleStandInTestReset() {
  for (QvBattleStandIn* s = g_first; s; s = s->next) s->said = 0;
}
