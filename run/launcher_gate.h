// The launcher gate of a plain start (no argument, or one ROM path): gives the
// start a data folder that holds the game's data, the battery save and the
// settings, proves it can be written, carries an older per-user folder's files
// over once, runs the setup window when the data is missing or a ROM was
// given, points QV_ROM, QV_SRAM and QV_SETTINGS into the folder, enters it and
// turns the start into "--assets <folder>qv_assets.dat --boot".
#pragma once

// The data folder (with its trailing '/') and the path of the ROM copy in it.
struct QvLauncherFolder {
  char folder[1024];
  char romCopy[1100];
};

// What the setup window is given.
struct QvLauncherSetupCall {
  const QvLauncherFolder* folder;
  const char* romPath;                   // the ROM the start named, or null
  int (*dataReady)(const char* folder);  // QvLauncherDataReady
};

// The setup window: 1 when the player chose Play, 0 when not (closed, Quit,
// Close), -1 when no window could be made (shown; the run ends with 1).
using QvLauncherSetupFn = int (*)(const QvLauncherSetupCall* call);
// Replaces the window (null: the setup window itself).
void QvLauncherSetupSet(QvLauncherSetupFn fn);

// Shows a failure (null: an error box titled "Orrindale" without a parent).
// Every failure also goes to standard error.
using QvLauncherMessageFn = void (*)(const char* text);
void QvLauncherMessageSet(QvLauncherMessageFn fn);

// Acts only for a plain start (no argument beginning with '-', at most one
// argument after the program's name, QV_NOPACE unset) and may replace both.
// 0: go on; 1: end with exit code 1; 2: the player closed the setup window
// (the run ends with 0).
int QvLauncherGate(int* argc, char*** argv);

// A start-up failure (its "FAIL: ..." line) of a start the gate turned into a
// boot from the data folder is shown as well, since that player may have no
// terminal; other starts show nothing.
void QvLauncherStartFailure(const char* line);

// QV_DATA_DIR when set and not empty (a '/' added unless it ends in one; a
// relative one made absolute, since the run enters the folder), else the
// program's own folder. 0 when there is none or it does not fit.
int QvLauncherDataFolder(QvLauncherFolder* out);
// The older per-user folder: $XDG_DATA_HOME (absolute), else
// $HOME/.local/share, followed by "OrrindaleProject/Orrindale/". 0 when
// neither is set or it does not fit.
int QvLauncherOldFolder(char* out, int size);

// 1 when a one-byte file can be created, written, closed and deleted in it.
int QvLauncherWriteTest(const char* folder);
// Carries the older folder's save, settings, ROM copy and (when it is usable
// here) container into a data folder that holds none of them.
void QvLauncherMigrate(const char* folder);
// 1 when the folder's data can boot: container, ROM data, table pack (loaded
// whole, as start-up loads it), stamp.
int QvLauncherDataReady(const char* folder);
// Sets the variable for this process and its children when forced or unset.
void QvLauncherEnvDefault(const char* name, const char* value, int force);
// Copies in 64 KB blocks; 0 (and no destination left) on any failure.
int QvLauncherFileCopy(const char* source, const char* destination);

int QvLauncherHasFile(const char* folder, const char* name);
int QvLauncherFileExists(const char* path);
// The container holds ROM excerpts, or the folder holds the ROM copy.
int QvLauncherHasRomData(const char* folder);
int QvLauncherStampOk(const char* folder);
// The container's own pack when it holds one, else "qv_tables.dat" beside it.
int QvLauncherTablesOk(const char* folder);

// Test-only: forgets the replaced arguments, the slots and the cached switches.
void QvLauncherGateTestReset();
