/*
 * Answers "which listed frame comes after this one" from number lists loaded on demand. A query
 * finds or claims a slot in g_tapes by switch name, loads the file named by the switch's value the
 * first time, then scans the list from its start. Slots and their heap arrays stay until the test
 * reset frees them.
 */
#include "run/run_tapes.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/env_switch.h"

namespace {

constexpr int kTapeSlots = 4;  // the two tapes, and room for a test's own names
constexpr int32_t kTapeFirst = 256;

struct Tape {
  QvEnvSwitch sw;
  int32_t read;
  int32_t* entries;
  int32_t count;
  int32_t capacity;
};

Tape g_tapes[kTapeSlots];

void TapeDrop(Tape* t) {
  free(t->entries);
  t->entries = nullptr;
  t->count = 0;
  t->capacity = 0;
}

// A failed growth leaves the tape empty.
int TapeAppend(Tape* t, int32_t value) {
  if (t->count == t->capacity) {
    const int32_t want = t->capacity ? t->capacity * 2 : kTapeFirst;
    void* grown = realloc(t->entries, size_t(want) * sizeof(int32_t));
    if (!grown) {
      TapeDrop(t);
      return 0;
    }
    t->entries = static_cast<int32_t*>(grown);
    t->capacity = want;
  }
  t->entries[t->count++] = value;
  return 1;
}

void TapeRead(Tape* t) {
  // Set before anything can fail, so a missing file is not tried again on each query.
  t->read = 1;
  const char* path = QvEnvValue(&t->sw);
  if (!path || !*path) return;
  FILE* f = fopen(path, "r");
  if (!f) return;
  long v = 0;
  // Reading stops at the first text that is not a number; the entries before it stay.
  while (fscanf(f, "%ld", &v) == 1) {
    if (!TapeAppend(t, int32_t(v))) break;
  }
  fclose(f);
}

Tape* TapeFor(const char* name) {
  for (Tape& t : g_tapes)
    if (t.sw.name && strcmp(t.sw.name, name) == 0) return &t;
  for (Tape& t : g_tapes) {
    if (!t.sw.name) {
      t.sw = QvEnvSwitch{name};
      return &t;
    }
  }
  return nullptr;
}

}  // namespace

int32_t QvRunTapeNext(const char* name, int32_t frame) {
  if (!name) return -1;
  Tape* t = TapeFor(name);
  if (!t) return -1;
  if (!t->read) TapeRead(t);
  // The list is not sorted: with 30, 10, 20 and frame 15 the answer is 30, not 20.
  for (int32_t i = 0; i < t->count; i++)
    if (t->entries[i] > frame) return t->entries[i];
  return -1;
}

int32_t QvRunClkTapeNext(int32_t frame) { return QvRunTapeNext("QV_CLKTAPE", frame); }

int32_t QvRunLitTapeNext(int32_t frame) { return QvRunTapeNext("QV_LITTAPE", frame); }

void QvRunTapesTestReset() {
  for (Tape& t : g_tapes) {
    TapeDrop(&t);
    t = Tape{};
  }
}
