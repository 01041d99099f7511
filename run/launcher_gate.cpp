#include "run/launcher_gate.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "base/env_switch.h"
#include "base/note.h"
#include "data/asset_container.h"
#include "data/rom_image.h"
#include "data/table_pack.h"
#include "run/setup_window_slot.h"

static QvEnvSwitch g_swNoPace{"QV_NOPACE"};
static QvEnvSwitch g_swDataDir{"QV_DATA_DIR"};

static QvLauncherSetupFn g_setup = QvLauncherSetupWindow;
static QvLauncherMessageFn g_message = nullptr;

// The replaced arguments stay valid for the whole run.
static QvLauncherFolder g_folder;
static char g_assets[1100];
static char g_sram[1100];
static char g_settings[1100];
static char g_assetsOpt[] = "--assets";
static char g_bootOpt[] = "--boot";
static char* g_argv[5];

static const char kAssets[] = "qv_assets.dat";
static const char kTables[] = "qv_tables.dat";
static const char kWide[] = "qv_wide.dat";
static const char kSram[] = "qv_sram.srm";
static const char kSettings[] = "qv_settings.ini";

void QvLauncherSetupSet(QvLauncherSetupFn fn) { g_setup = fn ? fn : QvLauncherSetupWindow; }
void QvLauncherMessageSet(QvLauncherMessageFn fn) { g_message = fn; }

// folder + name into out; 0 when it does not fit.
static int Join(char* out, size_t size, const char* folder, const char* name) {
  int n = snprintf(out, size, "%s%s", folder, name);
  return n >= 0 && size_t(n) < size;
}

static void Show(const char* text) {
  QvNote("[launcher] %s\n", text);
  if (g_message) {
    g_message(text);
    return;
  }
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Orrindale", text, nullptr);
}

// A folder name with its trailing '/' into out (at most 1,023 characters).
static int FolderInto(char* out, const char* dir) {
  size_t n = strlen(dir);
  const char* sep = n && dir[n - 1] == '/' ? "" : "/";
  int w = snprintf(out, 1024, "%s%s", dir, sep);
  return w >= 0 && w < 1024;
}

int QvLauncherDataFolder(QvLauncherFolder* out) {
  if (!out) return 0;
  out->folder[0] = out->romCopy[0] = 0;
  int ok = 0;
  if (QvEnvOn(&g_swDataDir)) {
    const char* dir = QvEnvValue(&g_swDataDir);
    // Absolute, since the run enters the folder and keeps the paths.
    char* full = realpath(dir, nullptr);
    if (full) {
      ok = FolderInto(out->folder, full);
    } else if (dir[0] == '/') {
      ok = FolderInto(out->folder, dir);
    } else {
      char cwd[1024];
      char joined[2048];
      if (getcwd(cwd, sizeof cwd) && snprintf(joined, sizeof joined, "%s/%s", cwd, dir) < int(sizeof joined))
        ok = FolderInto(out->folder, joined);
    }
    free(full);
  } else {
    char* base = SDL_GetBasePath();
    if (base) ok = base[0] && FolderInto(out->folder, base);
    SDL_free(base);
  }
  if (!ok || !Join(out->romCopy, sizeof out->romCopy, out->folder, kQvRomDefaultName)) {
    out->folder[0] = out->romCopy[0] = 0;
    return 0;
  }
  return 1;
}

int QvLauncherOldFolder(char* out, int size) {
  if (!out || size <= 0) return 0;
  out[0] = 0;
  // The user's own variables, not switches of this program.
  const char* xdg = getenv("XDG_DATA_HOME");
  const char* home = getenv("HOME");
  int n = -1;
  if (xdg && xdg[0] == '/') {
    n = snprintf(out, size_t(size), "%s/OrrindaleProject/Orrindale/", xdg);
  } else if (home && home[0]) {
    n = snprintf(out, size_t(size), "%s/.local/share/OrrindaleProject/Orrindale/", home);
  }
  if (n < 0 || n >= size) {
    out[0] = 0;
    return 0;
  }
  return 1;
}

int QvLauncherWriteTest(const char* folder) {
  char path[1100];
  if (!folder || !Join(path, sizeof path, folder, ".orrindale-write-test")) return 0;
  // Never follows a link left under that name.
  int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return 0;
  int wrote = write(fd, "x", 1) == 1;
  int closed = close(fd) == 0;
  unlink(path);
  return wrote && closed;
}

int QvLauncherFileExists(const char* path) { return path && access(path, F_OK) == 0; }

int QvLauncherHasFile(const char* folder, const char* name) {
  char path[1100];
  return folder && name && Join(path, sizeof path, folder, name) && QvLauncherFileExists(path);
}

int QvLauncherFileCopy(const char* source, const char* destination) {
  if (!source || !destination) return 0;
  FILE* in = fopen(source, "rb");
  if (!in) return 0;
  FILE* out = fopen(destination, "wb");
  if (!out) {
    fclose(in);
    return 0;
  }
  static uint8_t block[65536];
  int ok = 1;
  for (;;) {
    size_t n = fread(block, 1, sizeof block, in);
    if (n && fwrite(block, 1, n, out) != n) {
      ok = 0;
      break;
    }
    if (n < sizeof block) {
      if (ferror(in)) ok = 0;
      break;
    }
  }
  fclose(in);
  if (fclose(out) != 0) ok = 0;
  if (!ok) remove(destination);
  return ok;
}

int QvLauncherHasRomData(const char* folder) {
  char assets[1100];
  if (!folder || !Join(assets, sizeof assets, folder, kAssets)) return 0;
  return QvAssetFileHasRomData(assets) || QvLauncherHasFile(folder, kQvRomDefaultName);
}

// The pack read whole, as start-up reads it: a header of this build over a
// truncated or broken pack does not boot.
static int PackLoads(const char* path) {
  char err[512];
  return QvTableFileCheck(path) && QvTablePackLoad(path, err, sizeof err);
}

int QvLauncherTablesOk(const char* folder) {
  char assets[1100];
  char tables[1100];
  if (!folder || !Join(assets, sizeof assets, folder, kAssets) || !Join(tables, sizeof tables, folder, kTables))
    return 0;
  return PackLoads(QvTableFileHasPack(assets) ? assets : tables);
}

int QvLauncherStampOk(const char* folder) {
  char assets[1100];
  return folder && Join(assets, sizeof assets, folder, kAssets) && QvAssetFileStampCheck(assets);
}

int QvLauncherDataReady(const char* folder) {
  return QvLauncherHasFile(folder, kAssets) && QvLauncherHasRomData(folder) && QvLauncherTablesOk(folder) &&
         QvLauncherStampOk(folder);
}

// Copies folder "from" + name to folder "to" + name when the source exists.
static int CopyInto(const char* from, const char* to, const char* name) {
  char src[1100];
  char dst[1100];
  if (!Join(src, sizeof src, from, name) || !Join(dst, sizeof dst, to, name)) return 0;
  if (!QvLauncherFileExists(src)) return 0;
  return QvLauncherFileCopy(src, dst);
}

void QvLauncherMigrate(const char* folder) {
  if (!folder) return;
  // Once only and never over anything: a folder with any of these is left alone.
  for (const char* name : {kSram, kSettings, kAssets, kQvRomDefaultName})
    if (QvLauncherHasFile(folder, name)) return;
  char old[1024];
  if (!QvLauncherOldFolder(old, sizeof old)) return;
  for (const char* name : {kSram, kSettings, kQvRomDefaultName}) CopyInto(old, folder, name);
  // The container only when it boots here on its own: ROM excerpts and its
  // own pack, both of this build.
  char assets[1100];
  if (!Join(assets, sizeof assets, old, kAssets)) return;
  if (!QvAssetFileHasRomData(assets) || !QvTableFileHasPack(assets) || !PackLoads(assets) ||
      !QvAssetFileStampCheck(assets))
    return;
  if (CopyInto(old, folder, kAssets)) CopyInto(old, folder, kWide);
}

void QvLauncherEnvDefault(const char* name, const char* value, int force) {
  if (!name || !value) return;
  setenv(name, value, force ? 1 : 0);
}

// No window could be made (no display): nothing was made or chosen, so the run
// cannot go on, and the player learns what a start without the window needs.
static void ShowNoWindow(const char* folder) {
  char text[2400];
  snprintf(text, sizeof text,
           "The setup window could not be opened, so the game's data cannot be made here.\n\nThe data folder "
           "%.1023s needs \"qv_assets.dat\" with the table pack inside it or \"qv_tables.dat\" beside it; or "
           "start Orrindale with --assets <container>.",
           folder);
  Show(text);
}

int QvLauncherGate(int* argc, char*** argv) {
  if (!argc || !argv || !*argv) return 0;
  // 1-2. Only a plain start: no option, at most a ROM path.
  if (QvEnvSet(&g_swNoPace)) return 0;
  if (*argc > 2) return 0;
  for (int i = 1; i < *argc; i++)
    if ((*argv)[i] && (*argv)[i][0] == '-') return 0;
  const char* romPath = *argc == 2 ? (*argv)[1] : nullptr;

  // 3. The data folder.
  if (!QvLauncherDataFolder(&g_folder)) {
    Show("No folder for the game's data could be found.");
    return 1;
  }
  const char* folder = g_folder.folder;

  // 4. It must take the save and the settings.
  if (!QvLauncherWriteTest(folder)) {
    char text[1600];
    snprintf(text, sizeof text,
             "Orrindale keeps the game's data, your save and your options in its own folder, and this folder "
             "cannot be written:\n\n%s\n\nMove the Orrindale folder somewhere you can write to (your Documents, "
             "your Desktop, another drive) and open it from there.",
             folder);
    Show(text);
    return 1;
  }

  // 5. An older per-user folder's files, once.
  QvLauncherMigrate(folder);

  // 6. The setup window when a ROM was named or the data cannot boot.
  if (romPath || !QvLauncherDataReady(folder)) {
    QvLauncherSetupCall call{&g_folder, romPath, QvLauncherDataReady};
    int play = g_setup(&call);
    if (play < 0) {
      ShowNoWindow(folder);
      return 1;
    }
    if (play == 0) return 2;
  }

  // 7. The path switches into the folder, unless the user set them.
  if (!Join(g_assets, sizeof g_assets, folder, kAssets) || !Join(g_sram, sizeof g_sram, folder, kSram) ||
      !Join(g_settings, sizeof g_settings, folder, kSettings))
    return 1;
  QvLauncherEnvDefault("QV_ROM", g_folder.romCopy, 0);
  QvLauncherEnvDefault("QV_SRAM", g_sram, 0);
  QvLauncherEnvDefault("QV_SETTINGS", g_settings, 0);

  // 8. The run lives in the folder.
  if (chdir(folder) != 0) return 1;

  // 9. An ordinary boot from the folder.
  g_argv[0] = (*argv)[0];
  g_argv[1] = g_assetsOpt;
  g_argv[2] = g_assets;
  g_argv[3] = g_bootOpt;
  g_argv[4] = nullptr;
  *argc = 4;
  *argv = g_argv;
  return 0;
}

void QvLauncherStartFailure(const char* line) {
  // Only a start the gate made: a player who started it without a terminal.
  if (!line || !g_argv[0]) return;
  char text[2400];
  snprintf(text, sizeof text,
           "Orrindale could not start from its data folder %.1023s:\n\n%.1000s\n\nStart it again: when its data "
           "does not boot, the setup window opens.",
           g_folder.folder, line);
  Show(text);
}

void QvLauncherGateTestReset() {
  g_folder = QvLauncherFolder{};
  g_assets[0] = g_sram[0] = g_settings[0] = 0;
  for (char*& a : g_argv) a = nullptr;
  g_setup = QvLauncherSetupWindow;
  g_message = nullptr;
  QvEnvForget(&g_swNoPace);
  QvEnvForget(&g_swDataDir);
}
