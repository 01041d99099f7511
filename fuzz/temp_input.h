// The folder a fuzz target writes its input files in: made once (mkdtemp) at
// the first use and removed, with what it holds, when the process exits.
#pragma once

#include <dirent.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

inline char* QvFuzzTempDirBuffer() {
  static char dir[128];
  return dir;
}

inline void QvFuzzTempRemove() {
  char* dir = QvFuzzTempDirBuffer();
  if (!dir[0]) return;
  if (DIR* d = opendir(dir)) {
    while (dirent* e = readdir(d)) {
      if (!strcmp(e->d_name, ".") || !strcmp(e->d_name, "..")) continue;
      char path[512];
      snprintf(path, sizeof path, "%s/%s", dir, e->d_name);
      unlink(path);
    }
    closedir(d);
  }
  rmdir(dir);
  dir[0] = '\0';
}

inline const char* QvFuzzTempDir() {
  char* dir = QvFuzzTempDirBuffer();
  if (!dir[0]) {
    const char* base = getenv("TMPDIR");
    snprintf(dir, 128, "%s/qv-fuzz-XXXXXX", base && *base && strlen(base) < 80 ? base : "/tmp");
    if (!mkdtemp(dir)) abort();
    atexit(QvFuzzTempRemove);
  }
  return dir;
}

// dir/name in out (at least 256 bytes).
inline const char* QvFuzzTempPath(const char* name, char* out) {
  snprintf(out, 256, "%s/%s", QvFuzzTempDir(), name);
  return out;
}

// Writes the bytes (and count zero bytes after them) to dir/name; the path in
// out. A write that fails ends the run: every later input would test nothing.
inline const char* QvFuzzTempWrite(const char* name, const uint8_t* data, size_t size, char* out,
                                   size_t zeros = 0) {
  QvFuzzTempPath(name, out);
  FILE* f = fopen(out, "wb");
  if (!f) abort();
  bool ok = size == 0 || fwrite(data, 1, size, f) == size;
  static const uint8_t zero[4096] = {};
  for (size_t left = zeros; ok && left > 0;) {
    size_t n = left < sizeof zero ? left : sizeof zero;
    ok = fwrite(zero, 1, n, f) == n;
    left -= n;
  }
  if (fclose(f) != 0 || !ok) abort();
  return out;
}
