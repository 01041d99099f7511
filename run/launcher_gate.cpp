#include "run/launcher_gate.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/note.h"
#include "data/rom_image.h"

static char g_folder[4096];
static char g_assets[4200];
static char g_rom[4200];
static char g_sram[4200];
static char g_settings[4200];
static char* g_argv[5];

static int PlainStart(int argc, char** argv) {
  // Looked up at each call: the gate runs once, before the debug switches are read.
  if (getenv("QV_NOPACE")) return 0;
  if (argc > 2) return 0;
  for (int i = 1; i < argc; i++)
    if (argv[i] && argv[i][0] == '-') return 0;
  return 1;
}

// QV_DATA_DIR, else the program's own folder (without its trailing '/').
static int DataFolder(const char* argv0) {
  g_folder[0] = 0;
  const char* dir = getenv("QV_DATA_DIR");
  if (dir && dir[0]) {
    // Absolute, since the run changes into it and keeps the paths.
    char* full = realpath(dir, nullptr);
    snprintf(g_folder, sizeof g_folder, "%s", full ? full : dir);
    free(full);
    return 1;
  }
  ssize_t n = readlink("/proc/self/exe", g_folder, sizeof g_folder - 1);
  if (n > 0) {
    g_folder[n] = 0;
  } else if (argv0) {
    snprintf(g_folder, sizeof g_folder, "%s", argv0);
  } else {
    return 0;
  }
  char* slash = strrchr(g_folder, '/');
  if (!slash) return 0;
  *slash = 0;
  if (!g_folder[0]) snprintf(g_folder, sizeof g_folder, "/");
  return 1;
}

static int Readable(const char* path) { return access(path, R_OK) == 0; }

int QvLauncherGate(int* argc, char*** argv) {
  if (!argc || !argv || !*argv || !PlainStart(*argc, *argv)) return 0;
  int found = DataFolder((*argv)[0]);
  if (found) snprintf(g_assets, sizeof g_assets, "%s/qv_assets.dat", g_folder);
  if (!found || !Readable(g_assets)) {
    QvNote(
        "[launcher] no game data in '%s': the data folder (QV_DATA_DIR, else the program's folder) needs "
        "\"qv_assets.dat\" and the table pack (\"qv_tables.dat\" beside it, or inside the container); "
        "or start with --assets <container>\n",
        found ? g_folder : "(none)");
    return 1;
  }
  if (access(g_folder, W_OK) != 0) {
    QvNote("[launcher] the data folder '%s' is not writable\n", g_folder);
    return 1;
  }
  if (*argc == 2) QvNote("[launcher] NOT PORTED: the setup window (the ROM '%s' is not set up)\n", (*argv)[1]);
  snprintf(g_rom, sizeof g_rom, "%s/%s", g_folder, kQvRomDefaultName);
  snprintf(g_sram, sizeof g_sram, "%s/qv_sram.srm", g_folder);
  snprintf(g_settings, sizeof g_settings, "%s/qv_settings.ini", g_folder);
  setenv("QV_ROM", g_rom, 0);
  setenv("QV_SRAM", g_sram, 0);
  setenv("QV_SETTINGS", g_settings, 0);
  if (chdir(g_folder) != 0) return 1;
  static char assetsOpt[] = "--assets";
  static char bootOpt[] = "--boot";
  g_argv[0] = (*argv)[0];
  g_argv[1] = assetsOpt;
  g_argv[2] = g_assets;
  g_argv[3] = bootOpt;
  g_argv[4] = nullptr;
  *argc = 4;
  *argv = g_argv;
  return 0;
}

void QvLauncherGateTestReset() {
  g_folder[0] = g_assets[0] = 0;
  for (char*& a : g_argv) a = nullptr;
}
