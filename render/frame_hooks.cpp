/*
 * Keeps one battle table and one sequence table by value: setting copies the caller's struct, null
 * empties the table, and pointers already handed out see the change.
 */
#include "render/frame_hooks.h"

static QvBattleFrameHooks g_battle{};
static QvSequenceFrameHooks g_sequence{};

const QvBattleFrameHooks* QvBattleFrameHooksGet() { return &g_battle; }
void QvBattleFrameHooksSet(const QvBattleFrameHooks* hooks) { g_battle = hooks ? *hooks : QvBattleFrameHooks{}; }
const QvSequenceFrameHooks* QvSequenceFrameHooksGet() { return &g_sequence; }
void QvSequenceFrameHooksSet(const QvSequenceFrameHooks* hooks) {
  g_sequence = hooks ? *hooks : QvSequenceFrameHooks{};
}
