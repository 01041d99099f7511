/*
 * Forwards two host operations through one process-wide copy of the hook slots. Without a hook,
 * the operation notes its absence once and changes nothing in the state.
 */
#include "field/host_hooks.h"

#include "base/note.h"

static QvFieldHostHooks g_hooks;
static bool g_saidRunAhead = false;
static bool g_saidAdopt = false;

void QvFieldHostHooksSet(const QvFieldHostHooks* hooks) {
  // The struct is copied, so the caller's may go away, but the user pointer is kept as given.
  g_hooks = hooks ? *hooks : QvFieldHostHooks{};
  g_saidRunAhead = false;
  g_saidAdopt = false;
}

void QvFieldHostHooksTestReset() { QvFieldHostHooksSet(nullptr); }

void QvFieldRunAhead(QvFieldState* s) {
  if (!s) return;
  if (g_hooks.runAhead) {
    g_hooks.runAhead(g_hooks.user, s);
    return;
  }
  if (!g_saidRunAhead) {
    g_saidRunAhead = true;
    QvNote("[field] run-ahead NOT PORTED: the next frame's layer registers are not predicted\n");
  }
}

int QvFieldAdoptWram(QvFieldState* s, const uint8_t* image) {
  if (!s || !image) return 0;
  if (g_hooks.adoptWram) return g_hooks.adoptWram(g_hooks.user, s, image) ? 1 : 0;
  if (!g_saidAdopt) {
    g_saidAdopt = true;
    QvNote("[field] work-RAM adoption NOT PORTED: the state keeps its own image\n");
  }
  return 0;
}
