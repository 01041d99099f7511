// The renderer's object video-memory sheet hook: the battle calls it where
// the game would have uploaded enemy tiles (kinds -3 effect objects, -2 a
// dissolve, -1 a pose change, 0-3 the rotating sheet group). The renderer
// installs it; while none is installed nothing is called.
#pragma once

#include <cstdint>

struct QvWram;

using QvBattleSheetHookFn = void (*)(QvWram* w, int32_t kind, int32_t value);

void QvBattleSheetHookSet(QvBattleSheetHookFn fn);
QvBattleSheetHookFn QvBattleSheetHookGet();
// Calls the hook when one is installed.
void QvBattleSheetHookCall(QvWram* w, int32_t kind, int32_t value);
