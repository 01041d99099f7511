// Field state files from arbitrary bytes: each input is written to one
// temporary file, peeked at and loaded into a state of a two-object script
// made once (the seed files are states of the same script). A file the load
// takes is then run for a few dozen ticks, so a record value the load lets
// through and the tick cannot use shows here. Inputs run to about 220 KB,
// past the longest file the reader takes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "base/note.h"
#include "field/field_state.h"
#include "field/field_tick.h"
#include "field/state_file.h"
#include "field/vm.h"
#include "field/wram.h"

static void Quiet(void*, const char*) {}

static char g_path[] = "/tmp/qv_state_file_fuzz.XXXXXX";

static void PathRemove() { unlink(g_path); }

static constexpr int kTicks = 40;

// The state as created, its image, and the engine-wide values the tick
// moves, put back after each input that loaded so inputs do not add up.
struct Clean {
  QvFieldState* state;
  QvFieldState record;
  uint8_t* image;
  QvFieldEngine engine;
  QvFieldTickValues tickValues;
};

static Clean* CleanOnce() {
  static Clean* clean = [] {
    QvFieldEngineReset();
    QvVmRoutesDefaults(QvVmRoutesGet());
    QvFieldTickTestReset();
    // Byte 0: two objects; function 0 of each at code offsets 1 and 3 (a
    // return, then a halt); code offset 0 is a $00 byte.
    uint8_t script[1 + 64 + 5] = {2};
    script[1] = 64 + 1;
    script[1 + 32] = 64 + 3;
    const uint8_t code[5] = {0x00, 0x00, 0xB2, 0x00, 0xB2};
    for (int i = 0; i < 5; i++) script[65 + i] = code[i];
    QvFieldState* s = QvFieldStateCreate(nullptr, script, int32_t(sizeof script), nullptr);
    if (!s) return static_cast<Clean*>(nullptr);
    Clean* c = static_cast<Clean*>(malloc(sizeof(Clean)));
    uint8_t* image = static_cast<uint8_t*>(malloc(kQvWramSize));
    if (!c || !image) {
      free(c);
      free(image);
      QvFieldStateFree(s);
      return static_cast<Clean*>(nullptr);
    }
    c->state = s;
    memcpy(static_cast<void*>(&c->record), s, sizeof *s);
    c->image = image;
    memcpy(image, s->wram->bytes, kQvWramSize);
    memcpy(static_cast<void*>(&c->engine), QvFieldEngineGet(), sizeof c->engine);
    c->tickValues = *QvFieldTickValuesGet();
    return c;
  }();
  return clean;
}

static void CleanRestore(const Clean* c) {
  memcpy(static_cast<void*>(c->state), &c->record, sizeof c->record);
  memcpy(c->state->wram->bytes, c->image, kQvWramSize);
  memcpy(static_cast<void*>(QvFieldEngineGet()), &c->engine, sizeof c->engine);
  *QvFieldTickValuesGet() = c->tickValues;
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
  Clean* c = CleanOnce();
  if (!c || !PathOnce()) return 0;
  QvFieldState* s = c->state;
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
  if (loaded == 2) {
    for (int i = 0; i < kTicks; i++) QvFieldTick(s);
    CleanRestore(c);
  }
  return 0;
}
