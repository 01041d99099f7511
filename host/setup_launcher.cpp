#include "host/setup_launcher.h"

#include <SDL.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "data/asset_container.h"
#include "data/rom_image.h"
#include "platform/child_process.h"

// ---------------------------------------------------------------- the child

struct QvSetupChild {
  SDL_Thread* reader = nullptr;
  SDL_mutex* mutex = nullptr;
  // Guarded by the mutex.
  int running = 1;
  int exitCode = -1;
  int step = 0, steps = 0;
  char lastLine[256] = {};
  // The reader thread's alone once it runs.
  FILE* log = nullptr;
  QvChild proc;
};

static constexpr long kReadLimit = kQvRomDumpSize + kQvRomCopierHeader + 1;
static constexpr size_t kLineMax = 1023;

static int Fits(char* out, size_t size, const std::string& s) {
  if (s.size() + 1 > size) return 0;
  memcpy(out, s.c_str(), s.size() + 1);
  return 1;
}

static int Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// The folder with exactly one trailing '/'.
static std::string FolderSlash(const char* folder) {
  std::string f = folder ? folder : "";
  if (f.empty() || f.back() != '/') f += '/';
  return f;
}

// Looked up at each start: Try again sees a kit the player has just put in place.
static const char* Switch(const char* name) {
  const char* v = getenv(name);
  return v && v[0] ? v : nullptr;
}

int QvSetupPaths(const char* programFolder, QvSetupPathSet* out, char* msg, size_t msgSize) {
  if (msg && msgSize) msg[0] = 0;
  if (!out) return 0;
  std::string base = FolderSlash(programFolder);
  std::string kit, oracle, python;
  if (const char* v = Switch("QV_SETUP_KIT")) {
    kit = v;
  } else {
    // The build puts the kit beside the program; an install puts it in the
    // program's share folder. Never the source folder above a build.
    kit = base + "setup/kit";
    std::string installed = base + "../share/orrindale/setup/kit";
    if (!Exists(kit + "/tools/setup.py") && Exists(installed + "/tools/setup.py")) kit = installed;
  }
  if (const char* v = Switch("QV_SETUP_ORACLE")) {
    oracle = v;
  } else {
    oracle = Exists(base + "setup/qv") ? base + "setup/qv" : base + "qv";
  }
  if (const char* v = Switch("QV_PYTHON")) {
    python = v;
  } else {
    python = Exists(base + "setup/python/bin/python3") ? base + "setup/python/bin/python3" : "python3";
  }
  for (const std::string* p : {&kit, &oracle, &python}) {
    if (p->size() > kQvSetupPathMax) {
      if (msg) snprintf(msg, msgSize, "The path is too long to use (%zu characters).", p->size());
      return 0;
    }
  }
  Fits(out->kit, sizeof out->kit, kit);
  Fits(out->oracle, sizeof out->oracle, oracle);
  Fits(out->python, sizeof out->python, python);
  return 1;
}

// Writes the dump beside the copy and renames it over, so the old copy
// stays whole until the new one is.
static int WriteCopy(const std::string& dest, const uint8_t* bytes, size_t len) {
  std::string tmp = dest + ".part";
  FILE* f = fopen(tmp.c_str(), "wb");
  if (!f) return 0;
  size_t put = fwrite(bytes, 1, len, f);
  int ok = put == len && fflush(f) == 0 && fsync(fileno(f)) == 0;
  if (fclose(f) != 0) ok = 0;
  if (ok && rename(tmp.c_str(), dest.c_str()) != 0) ok = 0;
  if (!ok) unlink(tmp.c_str());
  return ok;
}

static int SameFile(const char* a, const std::string& b) {
  struct stat sa, sb;
  if (stat(a, &sa) != 0 || stat(b.c_str(), &sb) != 0) return 0;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// The dump inside buf (past a copier header) when it is the supported one.
// QvRomCheck's test, without its note: the window tells the player itself.
static uint8_t* SupportedDump(uint8_t* buf, long* len) {
  uint8_t* p = buf;
  long n = *len;
  if (n % 1024 == kQvRomCopierHeader) {
    p += kQvRomCopierHeader;
    n -= kQvRomCopierHeader;
  }
  if (n != kQvRomDumpSize) return nullptr;
  char got[41];
  QvSha1Hex(p, size_t(n), got);
  if (strcmp(got, QvRomExpectedDigest()) != 0) return nullptr;
  *len = n;
  return p;
}

int QvRomCopyVerify(const char* folder, const char* romPath, char* msg, size_t msgSize) {
  if (msg && msgSize) msg[0] = 0;
  std::string dest = FolderSlash(folder) + kQvRomDefaultName;
  if (!romPath || strlen(romPath) > kQvSetupPathMax || dest.size() > kQvSetupPathMax) {
    if (msg) snprintf(msg, msgSize, "The path is too long to use (%zu characters).", romPath ? strlen(romPath) : 0);
    return 0;
  }
  FILE* f = fopen(romPath, "rb");
  if (!f) {
    if (msg) snprintf(msg, msgSize, "Could not open %s.", romPath);
    return 0;
  }
  uint8_t* buf = static_cast<uint8_t*>(malloc(size_t(kReadLimit)));
  long n = buf ? long(fread(buf, 1, size_t(kReadLimit), f)) : 0;
  fclose(f);
  long got = n;
  uint8_t* dump = nullptr;
  if (buf && n < kReadLimit) dump = SupportedDump(buf, &n);
  if (!dump) {
    free(buf);
    // Without a digest no dump can match; naming an empty digest tells nothing.
    if (msg && !QvRomExpectedDigest()[0])
      snprintf(msg, msgSize,
               "This build of Orrindale takes no dump until its digest is set: build it with "
               "-DQV_ROM_SHA1=<the supported dump's SHA-1> (see docs/ROM.md).");
    else if (msg)
      snprintf(msg, msgSize,
               "This file is not the supported ROM (%ld bytes). Orrindale runs only on the Velmora Lanthorn (USA) "
               "dump: %ld bytes, SHA-1 %s (a 512-byte copier header is accepted).",
               got, kQvRomDumpSize, QvRomExpectedDigest());
    return 0;
  }
  // Verifying the copy itself: it already holds exactly the dump.
  int ok = 1;
  if (!(dump == buf && SameFile(romPath, dest))) ok = WriteCopy(dest, dump, size_t(n));
  free(buf);
  if (!ok) {
    if (msg) snprintf(msg, msgSize, "Could not write %s.", dest.c_str());
    return 0;
  }
  if (msg) snprintf(msg, msgSize, "ROM verified: Velmora Lanthorn (USA), SHA-1 %s.", QvRomExpectedDigest());
  return 1;
}

static void SetupLine(QvSetupChild* c, const char* line) {
  if (c->log) {
    fputs(line, c->log);
    fputc('\n', c->log);
    fflush(c->log);
  }
  int step = 0, steps = 0, end = 0;
  int progress = sscanf(line, "setup: progress %d/%d%n", &step, &steps, &end) == 2 && line[end] == 0;
  SDL_LockMutex(c->mutex);
  if (progress) {
    c->step = step;
    c->steps = steps;
  } else if (line[0]) {
    snprintf(c->lastLine, sizeof c->lastLine, "%s", line);
  }
  SDL_UnlockMutex(c->mutex);
}

static int SDLCALL SetupReader(void* data) {
  QvSetupChild* c = static_cast<QvSetupChild*>(data);
  char block[4096];
  char line[kLineMax + 1];
  size_t len = 0;
  long n;
  while ((n = QvChildRead(&c->proc, block, sizeof block)) > 0) {
    for (long i = 0; i < n; i++) {
      char ch = block[i];
      if (ch == '\r') continue;
      if (ch == '\n') {
        line[len] = 0;
        SetupLine(c, line);
        len = 0;
        continue;
      }
      line[len++] = ch;
      if (len == kLineMax) {
        line[len] = 0;
        SetupLine(c, line);
        len = 0;
      }
    }
  }
  if (len) {
    line[len] = 0;
    SetupLine(c, line);
  }
  int code = QvChildWait(&c->proc);
  SDL_LockMutex(c->mutex);
  c->running = 0;
  c->exitCode = code;
  SDL_UnlockMutex(c->mutex);
  return 0;
}

static std::string ProgramFolder() {
  char* base = SDL_GetBasePath();
  std::string s = base ? base : "./";
  SDL_free(base);
  return s;
}

// The path as the child sees it from the kit folder: relative ones are taken
// from the working folder, and none can begin with '-' and read as an option.
static std::string Absolute(const std::string& p) {
  if (p.empty() || p[0] == '/') return p;
  char cwd[4096];
  if (!getcwd(cwd, sizeof cwd)) return "./" + p;
  return std::string(cwd) + "/" + p;
}

QvSetupChild* QvSetupStart(const char* folder, char* msg, size_t msgSize) {
  if (msg && msgSize) msg[0] = 0;
  QvSetupPathSet paths;
  if (!QvSetupPaths(ProgramFolder().c_str(), &paths, msg, msgSize)) return nullptr;
  std::string kit = Absolute(paths.kit);
  std::string oracle = Absolute(paths.oracle);
  // A bare name is looked up on PATH; one with a folder is a path like the others.
  std::string python = strchr(paths.python, '/') ? Absolute(paths.python) : std::string(paths.python);
  std::string dir = Absolute(FolderSlash(folder));
  std::string script = kit + "/tools/setup.py";
  std::string rom = dir + kQvRomDefaultName;
  std::string work = dir + "work";
  std::string out = dir.size() > 1 ? dir.substr(0, dir.size() - 1) : dir;
  for (const std::string* p : {&script, &rom, &oracle, &python}) {
    if (p->size() > kQvSetupPathMax) {
      if (msg) snprintf(msg, msgSize, "The path is too long to use (%zu characters).", p->size());
      return nullptr;
    }
  }
  if (!Exists(script)) {
    if (msg) snprintf(msg, msgSize, "The setup is missing (%s).", script.c_str());
    return nullptr;
  }
  // The kit checks the dump and stamps the container with what this program
  // checks: the digest and the data stamp it was built with.
  char stamp[24];
  snprintf(stamp, sizeof stamp, "0x%016llx", static_cast<unsigned long long>(QvAssetDataStamp()));
  const char* argv[] = {python.c_str(), script.c_str(), "--rom", rom.c_str(), "--no-build", "--oracle",
                        oracle.c_str(), "--workdir", work.c_str(), "--out", out.c_str(), "--sha1",
                        QvRomExpectedDigest(), "--stamp", stamp, nullptr};
  QvSetupChild* c = new QvSetupChild;
  c->mutex = SDL_CreateMutex();
  // For the child alone: its output arrives line by line, in UTF-8.
  const char* env[] = {"PYTHONUNBUFFERED=1", "PYTHONIOENCODING=utf-8", nullptr};
  int started = c->mutex ? QvChildSpawn(&c->proc, argv, env, kit.c_str(), nullptr, 0) : -1;
  if (started != 1) {
    if (msg) {
      if (started < 0)
        snprintf(msg, msgSize, "Could not start the setup (pipe).");
      else
        snprintf(msg, msgSize, "Could not start the setup: %s (error %lu).", python.c_str(),
                 static_cast<unsigned long>(c->proc.error));
    }
    if (c->mutex) SDL_DestroyMutex(c->mutex);
    delete c;
    return nullptr;
  }
  // Opened once the child runs: a start that fails keeps the last run's log.
  c->log = fopen((dir + "setup.log").c_str(), "we");
  if (c->log) {
    fputs("$", c->log);
    for (int i = 0; argv[i]; i++) fprintf(c->log, " %s", argv[i]);
    fputc('\n', c->log);
    fflush(c->log);
  }
  c->reader = SDL_CreateThread(SetupReader, "setup", c);
  if (!c->reader) {
    QvChildStop(&c->proc, 0);
    SetupReader(c);
  }
  return c;
}

void QvSetupSnapshot(QvSetupChild* c, QvSetupProgress* out) {
  if (!out) return;
  memset(out, 0, sizeof *out);
  if (!c) return;
  SDL_LockMutex(c->mutex);
  out->running = c->running;
  out->exitCode = c->exitCode;
  out->step = c->step;
  out->steps = c->steps;
  memcpy(out->lastLine, c->lastLine, sizeof out->lastLine);
  SDL_UnlockMutex(c->mutex);
}

void QvSetupStop(QvSetupChild* c) {
  if (!c) return;
  SDL_LockMutex(c->mutex);
  int running = c->running;
  SDL_UnlockMutex(c->mutex);
  // The whole group ends, so nothing it started keeps the pipe open.
  if (running) QvChildStop(&c->proc, 500);
  if (c->reader) SDL_WaitThread(c->reader, nullptr);
  QvChildClose(&c->proc);
  if (c->log) fclose(c->log);
  SDL_DestroyMutex(c->mutex);
  delete c;
}

void QvLauncherPathLabelText(const char* text, float width, QvTextWidthFn measure, void* user, char* out,
                             size_t outSize) {
  if (!out || !outSize) return;
  out[0] = 0;
  if (!text || !measure) return;
  if (measure(text, user) <= width) {
    snprintf(out, outSize, "%s", text);
    return;
  }
  size_t len = strlen(text);
  std::string cut;
  for (size_t skip = 1; skip < len; skip++) {
    // A tail never begins inside a UTF-8 character.
    if ((static_cast<unsigned char>(text[skip]) & 0xC0) == 0x80) continue;
    cut = std::string("...") + (text + skip);
    if (measure(cut.c_str(), user) <= width) {
      snprintf(out, outSize, "%s", cut.c_str());
      return;
    }
  }
  snprintf(out, outSize, "...");
}
