// Field state files from arbitrary bytes: each input is written to one
// temporary file, peeked at and loaded into a state of a two-object script
// made once (the seed files are states of the same script). Inputs run to
// about 220 KB, past the longest file the reader takes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "base/note.h"
#include "field/field_state.h"
#include "field/state_file.h"

static void Quiet(void*, const char*) {}

static char g_path[] = "/tmp/qv_state_file_fuzz.XXXXXX";

static void PathRemove() { unlink(g_path); }

static QvFieldState* StateOnce() {
  static QvFieldState* state = [] {
    // Byte 0: two objects; function 0 of each at code offsets 1 and 3 (a
    // return, then a halt); code offset 0 is a $00 byte.
    uint8_t script[1 + 64 + 5] = {2};
    script[1] = 64 + 1;
    script[1 + 32] = 64 + 3;
    const uint8_t code[5] = {0x00, 0x00, 0xB2, 0x00, 0xB2};
    for (int i = 0; i < 5; i++) script[65 + i] = code[i];
    return QvFieldStateCreate(nullptr, script, int32_t(sizeof script), nullptr);
  }();
  return state;
}

static bool PathOnce() {
  static const bool made = [] {
    const int fd = mkstemp(g_path);
    if (fd < 0) return false;
    close(fd);
    atexit(PathRemove);
    return true;
  }();
  return made;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QvNoteSinkSet(Quiet, nullptr);
  QvFieldState* s = StateOnce();
  if (!s || !PathOnce()) return 0;
  FILE* f = fopen(g_path, "wb");
  if (!f) return 0;
  const bool written = fwrite(data, 1, size, f) == size;
  if (fclose(f) != 0 || !written) return 0;

  uint8_t flags[512];
  const int location = QvFieldStatePeek(g_path, flags);
  if (location < -1 || location > 0x1FF) __builtin_trap();
  uint8_t caller[32];
  const int loaded = QvFieldStateLoad(s, g_path, caller);
  if (loaded != 0 && loaded != 2) __builtin_trap();
  // A file the load takes is one the peek takes.
  if (loaded == 2 && location < 0) __builtin_trap();
  return 0;
}
