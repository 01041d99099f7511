// The setup window: the player chooses their cartridge dump, it is verified
// and copied into the data folder, the setup kit turns it into the game's data
// as a child process whose progress the window shows, and Play ends it.
#pragma once

#include <cstddef>

// The window's state.
inline constexpr int kQvLauncherNoRom = 0;
inline constexpr int kQvLauncherRomVerified = 1;
inline constexpr int kQvLauncherRunning = 2;
inline constexpr int kQvLauncherFailed = 3;
inline constexpr int kQvLauncherReady = 4;

// The longest folder, script or program path the setup takes (longer ones are refused).
inline constexpr size_t kQvSetupPathMax = 1023;

// The child's shared fields as the main thread copies them once a frame.
struct QvSetupProgress {
  int running;
  int exitCode;  // -1 when it could not be read
  int step, steps;
  char lastLine[256];
};

struct QvSetupPathSet {
  char kit[kQvSetupPathMax + 1];
  char oracle[kQvSetupPathMax + 1];
  char python[kQvSetupPathMax + 1];
};

struct QvSetupChild;

// 1 when the data folder holds the game's data (the gate's readiness check).
typedef int (*QvLauncherReadyFn)(const char* folder);

// The kit folder (QV_SETUP_KIT, else <program folder>setup/kit, where the
// build copies it, unless only <program folder>../share/orrindale/setup/kit,
// where it is installed, holds tools/setup.py), the oracle handed to the kit,
// which needs none (QV_SETUP_ORACLE, else <program folder>setup/qv when it
// exists, else <program folder>qv) and the interpreter (QV_PYTHON, else
// <program folder>setup/python/bin/python3 when it exists, else "python3").
// programFolder ends with '/'. 0 with the reason in msg when a path is too long.
int QvSetupPaths(const char* programFolder, QvSetupPathSet* out, char* msg, size_t msgSize);

// Verifies the dump at romPath and stores it (without a copier header) as the
// data folder's ROM copy, never rewriting that copy in place. 1 on success;
// the message says what happened either way.
int QvRomCopyVerify(const char* folder, const char* romPath, char* msg, size_t msgSize);

// Starts the kit on the data folder's ROM copy, with the digest and data
// stamp this program checks; null with the reason in msg.
QvSetupChild* QvSetupStart(const char* folder, char* msg, size_t msgSize);
// Copies the shared fields.
void QvSetupSnapshot(QvSetupChild* child, QvSetupProgress* out);
// Ends a child that still runs (and what it started), joins its reader and frees it.
void QvSetupStop(QvSetupChild* child);

// Runs the window until it closes. 1 when the player chose Play, else 0 (also
// under QV_LAUNCHER_SHOT and without a folder); -1 when no window can be made
// or none could be seen (a video driver without a display, unless a test
// presses the buttons). Data that boots is replaced only after the player's yes.
// folder: the data folder; romPath: a ROM given on the command line, or null;
// ready: the readiness check (null: never ready).
int QvLauncherRun(const char* folder, const char* romPath, QvLauncherReadyFn ready);

// Test-only: presses the window's buttons in place of the pointer. Asked for
// every enabled button each frame it is drawn; nonzero presses it. Null: none.
struct QvLauncherTestPress {
  int (*press)(void* user, const char* label);
  void* user;
};
void QvLauncherTestPressSet(const QvLauncherTestPress* press);

// The text of a path that fits width, given the width of a text: the whole
// text, else "..." and the shortest tail that fits, else "...".
typedef float (*QvTextWidthFn)(const char* text, void* user);
void QvLauncherPathLabelText(const char* text, float width, QvTextWidthFn measure, void* user, char* out,
                             size_t outSize);
