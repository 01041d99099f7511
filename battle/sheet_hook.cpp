/*
 * Keeps one process-wide callback: setting replaces the previous one, and null turns calls off.
 */
#include "battle/sheet_hook.h"

static QvBattleSheetHookFn g_hook = nullptr;

void QvBattleSheetHookSet(QvBattleSheetHookFn fn) { g_hook = fn; }
QvBattleSheetHookFn QvBattleSheetHookGet() { return g_hook; }

void QvBattleSheetHookCall(QvWram* w, int32_t kind, int32_t value) {
  if (g_hook) g_hook(w, kind, value);
}
