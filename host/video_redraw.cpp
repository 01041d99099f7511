#include "host/video_redraw.h"

static QvVideoRedrawHooks g_hooks{};

void QvVideoRedrawHooksSet(const QvVideoRedrawHooks* hooks) { g_hooks = hooks ? *hooks : QvVideoRedrawHooks{}; }

const QvVideoRedrawHooks* QvVideoRedrawHooksGet() { return &g_hooks; }
