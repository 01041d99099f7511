// The debug keys of a run with a window: F5 saves the game at any moment, F9
// brings back the latest save, entering its location first when another one
// is loaded. In the field a save is a field state file ("QVFS") with the
// video memory appended as a "VRAM" chunk and the sound side's state in a
// ".apu" companion; on the overworld and in menus, where no field state
// exists, F5 writes raw work-RAM and battery-save dumps instead. Each save is
// numbered ("qv_debug_%03d.state"), copied to the latest "qv_debug.state"
// and logged in "qv_debug_log.txt", all in the current folder. Beside them
// the byte watch of QV_BYTEWATCH.
#pragma once

#include <cstdint>

struct QvFieldState;
struct QvRun;
struct QvWram;

// The 32-byte block a debug state keeps beside the field state: the lead's
// position in pixels and its two facings.
struct QvDebugCallerBlock {
  double leadX;
  double leadY;
  double leadFacing;     // the host lead's step facing, 0-3
  double leadObjFacing;  // the lead object's facing, 0-3
};
static_assert(sizeof(QvDebugCallerBlock) == 32);

inline constexpr char kQvDebugStateLatest[] = "qv_debug.state";
inline constexpr char kQvDebugLogFile[] = "qv_debug_log.txt";
inline constexpr int32_t kQvDebugNumberMax = 9999;

// What the keys reach outside the run record. A null slot takes the built
// step: the keyboard state of SDL (keys 5 and 9 are F5 and F9), the field
// scene's rebuild from the work RAM, and for the pictures of a save
// QvDebugStatePictures over the last field frame, the last upload, the motion
// records and the picture options.
struct QvDebugKeysHooks {
  void* user;
  int (*keyDown)(void* user, int key);
  void (*pictures)(void* user, QvRun* run, int32_t number);
  void (*rebake)(void* user, QvRun* run);
};
void QvDebugKeysHooksSet(const QvDebugKeysHooks* hooks);

// The frame loop's two steps: the field keys (a location is loaded) and the
// overworld and menu keys (none is).
void QvDebugKeysField(QvRun* run);
void QvDebugKeysWorld(QvRun* run);

// The caller block of the run's lead.
QvDebugCallerBlock QvDebugCallerOf(const QvRun* run);

// The first n from 1 to 9,999 for which neither "qv_debug_%03d.state" nor
// "qv_debug_%03d.wram" exists; 9,999 when all do.
int32_t QvDebugStateNumber();

// Appends "NNN  time  kind  frame F  loc LLL  lead (x,y)" to the log; nothing
// when the log cannot be opened. w null: location 0.
void QvDebugLogLine(int32_t number, const char* kind, int32_t frame, const QvWram* w, double leadX, double leadY);

// The field state file, then the "VRAM" chunk of the renderer's video memory.
// 1 when both were written whole, else 0.
int QvDebugStateWrite(const QvFieldState* s, const char* path, const QvDebugCallerBlock* block);

// The field state file's load result (2 success, 0 failure; out filled only
// on success, null allowed). After a success, a "VRAM" chunk at the file's
// end replaces the video memory and marks every tile word changed; without
// one the video memory stays as it is.
int QvDebugStateRead(QvFieldState* s, const char* path, QvDebugCallerBlock* out);

// The overworld dump "qv_debug_%03d.wram": bank $7E, $7F:0000-$7F:01FF, then
// zeros to 128 KB. 1 when written whole.
int QvDebugWramDumpWrite(const QvWram* w, const char* path);

// QV_BYTEWATCH (read once): up to 16 hexadecimal work-RAM offsets separated by
// commas. At every call, one line for each watched byte that changed since
// the last call (nothing at the first).
void QvDebugByteWatch(const QvWram* w, int32_t frame);

// Test-only: forgets the key levels, the location to restore, the hooks, the
// byte watch and its switch.
void QvDebugKeysTestReset();
