/*
 * Forwards sheet events synchronously to one process-wide hook; installing another replaces it.
 */
#include "battle/object_sheet_hook.h"

// Static storage starts it null, before any install.
static QvBattleObjSheetHookFn g_hook;

void QvBattleObjSheetHookSet(QvBattleObjSheetHookFn fn) { g_hook = fn; }

QvBattleObjSheetHookFn QvBattleObjSheetHookGet() { return g_hook; }

void QvBattleObjSheetHookCall(QvWram* w, int32_t kind, int32_t value) {
  if (g_hook && w) g_hook(w, kind, value);
}
