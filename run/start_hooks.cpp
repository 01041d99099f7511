/*
 * Keeps one process-wide table of start-up hooks, empty until set.
 */
#include "run/start_hooks.h"

static QvStartHooks g_hooks{};

void QvStartHooksSet(const QvStartHooks* hooks) { g_hooks = hooks ? *hooks : QvStartHooks{}; }
const QvStartHooks* QvStartHooksGet() { return &g_hooks; }
