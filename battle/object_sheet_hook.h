// The renderer's object video-memory sheet hook: the battle calls it where
// the game would have uploaded enemy tiles. The renderer installs it at the
// staging; while none is installed the calls do nothing.
//
// Kinds: -3 an upload of 512 words from $2D00 to the word address value,
// -2 the dissolve of combatant value ended, -1 the pose of combatant value
// changed (-1 all), 0-3 the rotating sheet group of the frame (value -1).
#pragma once

#include <cstdint>

struct QvWram;

typedef void (*QvBattleObjSheetHookFn)(QvWram* w, int32_t kind, int32_t value);

// Installs fn (null removes it).
void QvBattleObjSheetHookSet(QvBattleObjSheetHookFn fn);
QvBattleObjSheetHookFn QvBattleObjSheetHookGet();
// Calls the installed hook; nothing without one or without w.
void QvBattleObjSheetHookCall(QvWram* w, int32_t kind, int32_t value);
