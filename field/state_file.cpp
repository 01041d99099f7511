#include "field/state_file.h"

#include <bit>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/file_replace.h"
#include "base/le.h"
#include "base/note.h"
#include "field/field_state.h"
#include "field/run_ahead.h"
#include "field/vm.h"
#include "field/wram.h"

// The record is stored as the engine lays it out in memory.
static_assert(std::endian::native == std::endian::little);
static_assert(sizeof(QvFieldState) == kQvStateFileRecordSize);
static_assert(kQvStateFileCallerAt == kQvStateFileRecordAt + long(kQvStateFileRecordSize));
static_assert(kQvStateFileImageAt == kQvStateFileCallerAt + kQvStateFileCallerSize);
static_assert(kQvStateFileLength == kQvStateFileImageAt + long(kQvWramSize));

static const uint8_t kMagic[4] = {'Q', 'V', 'F', 'S'};
static const uint8_t kVramTag[4] = {'V', 'R', 'A', 'M'};

// ---- Writing ----

int QvFieldStateSaveWithVram(const QvFieldState* s, const char* path, const uint8_t* caller, const uint16_t* vram) {
  if (!s || !path || !*path || !s->wram) return 0;
  QvFieldState* copy = static_cast<QvFieldState*>(malloc(sizeof(QvFieldState)));
  if (!copy) return 0;
  memcpy(copy, s, sizeof *copy);
  copy->script = nullptr;
  copy->code = nullptr;
  copy->wram = nullptr;
  copy->collisionHook = nullptr;
  copy->collisionHookCtx = nullptr;

  uint8_t head[12];
  memcpy(head, kMagic, 4);
  QvPutLe32(head + 4, kQvStateFileVersion);
  QvPutLe32(head + 8, kQvStateFileRecordSize);
  static const uint8_t kNoCaller[kQvStateFileCallerSize] = {};
  // The chunk's words in the file's byte order.
  static uint8_t chunk[8 + kQvStateFileVramSize];
  if (vram) {
    memcpy(chunk, "VRAM", 4);
    QvPutLe32(chunk + 4, uint32_t(kQvStateFileVramSize));
    for (long i = 0; i < kQvStateFileVramSize / 2; i++) QvPutLe16(chunk + 8 + 2 * i, vram[i]);
  }
  // Only a complete file replaces the one at path.
  const QvFileChunk chunks[] = {{head, sizeof head},
                                {copy, sizeof *copy},
                                {caller ? caller : kNoCaller, kQvStateFileCallerSize},
                                {s->wram->bytes, kQvWramSize},
                                {chunk, sizeof chunk}};
  const int ok = QvFileReplace(path, chunks, vram ? 5 : 4);
  free(copy);
  return ok;
}

int QvFieldStateSave(const QvFieldState* s, const char* path, const uint8_t* caller) {
  return QvFieldStateSaveWithVram(s, path, caller, nullptr);
}

// ---- Reading ----

// The whole file, up to one byte more than the longest state file (so a
// longer file shows as such); null when it cannot be opened or read.
static uint8_t* FileTake(const char* path, long* len) {
  *len = 0;
  if (!path) return nullptr;
  FILE* f = fopen(path, "rb");
  if (!f) return nullptr;
  const size_t cap = size_t(kQvStateFileVramLength) + 1;
  uint8_t* bytes = static_cast<uint8_t*>(malloc(cap));
  size_t got = 0;
  if (bytes) {
    size_t n;
    while (got < cap && (n = fread(bytes + got, 1, cap - got, f)) > 0) got += n;
    if (ferror(f)) {
      free(bytes);
      bytes = nullptr;
    }
  }
  fclose(f);
  *len = long(got);
  return bytes;
}

// 1 when the bytes are a whole state file the engine reads: header, record
// size and exact length, with a well-formed VRAM chunk when there is one.
// say: print the version mismatch line.
static int StateFileCheck(const uint8_t* b, long len, uint32_t* version, int say) {
  if (len < kQvStateFileRecordAt || memcmp(b, kMagic, 4) != 0) return 0;
  const uint32_t v = QvLe32(b + 4);
  if (v != 3 && v != 4) {
    if (say) QvNote("[state] version mismatch: state v%u, engine v%u\n", unsigned(v), unsigned(kQvStateFileVersion));
    return 0;
  }
  if (QvLe32(b + 8) != kQvStateFileRecordSize) return 0;
  if (len == kQvStateFileLength) {
  } else if (len == kQvStateFileVramLength) {
    const uint8_t* chunk = b + kQvStateFileLength;
    if (memcmp(chunk, kVramTag, 4) != 0 || QvLe32(chunk + 4) != uint32_t(kQvStateFileVramSize)) return 0;
  } else {
    return 0;
  }
  *version = v;
  return 1;
}

// The record's values the tick does arithmetic on without a range check of
// its own, each within what the engine itself can leave there: a file that
// holds another is refused like a malformed one.
//   level: 0-7 (the return op resumes from level + 1; the call ops'
//     scratch offset is 128 x level);
//   callOpAt: the parked test compares ip with callOpAt + 3;
//   an active palette cycle's counter, frame count and frame: each is
//     counted up by one;
//   the follow point of the camera: the scroll position (up to $7FFFF
//     pixels) is taken from it;
//   layerBase: 16-bit scroll words and pixel positions are added to and
//     taken from it.
static constexpr int32_t kLayerBaseLimit = 0x40000000;

static bool RecordUsable(const QvFieldState* r) {
  const int count = r->objectCount < 0 ? 0 : r->objectCount < kQvFieldObjectMax ? r->objectCount : kQvFieldObjectMax;
  for (int n = 0; n < count; n++) {
    const QvVmObject& v = r->vm[n];
    if (v.level < 0 || v.level >= kQvVmLevels) return false;
    if (v.callOpAt > INT32_MAX - 3) return false;
    const QvFieldPalCycle& c = r->palCycle[n];
    if (c.active && (c.counter == INT32_MAX || c.framesMinusOne == INT32_MAX || c.frame == INT32_MAX)) return false;
  }
  if (r->cameraHost[4] && (r->cameraHost[2] < INT32_MIN + 0x7FFFF || r->cameraHost[3] < INT32_MIN + 0x7FFFF))
    return false;
  for (int32_t b : r->layerBase)
    if (b <= -kLayerBaseLimit || b >= kLayerBaseLimit) return false;
  return true;
}

int QvFieldStateLoad(QvFieldState* s, const char* path, uint8_t* caller) {
  if (!s || !s->wram || !path) return 0;
  long len = 0;
  uint8_t* bytes = FileTake(path, &len);
  if (!bytes) return 0;
  uint32_t version = 0;
  // The record is read into a copy of its own, aligned as the engine's.
  QvFieldState* rec = static_cast<QvFieldState*>(malloc(sizeof(QvFieldState)));
  if (!rec || !StateFileCheck(bytes, len, &version, 1)) {
    free(rec);
    free(bytes);
    return 0;
  }
  memcpy(static_cast<void*>(rec), bytes + kQvStateFileRecordAt, sizeof *rec);
  if (rec->objectCount != s->objectCount || !RecordUsable(rec)) {
    free(rec);
    free(bytes);
    return 0;
  }

  // The script copy and everything that describes it belong to the location
  // loaded now, as do the hooks and the image.
  uint8_t* const script = s->script;
  uint8_t* const code = s->code;
  const int32_t scriptLen = s->scriptLen, codeLen = s->codeLen;
  const uint32_t tableSize = s->tableSize;
  QvWram* const wram = s->wram;
  const uint32_t ownsWram = s->ownsWram;
  const QvFieldCollisionFn hook = s->collisionHook;
  void* const hookCtx = s->collisionHookCtx;
  memcpy(static_cast<void*>(s), rec, sizeof *s);
  free(rec);
  s->script = script;
  s->code = code;
  s->scriptLen = scriptLen;
  s->codeLen = codeLen;
  s->tableSize = tableSize;
  s->wram = wram;
  s->ownsWram = ownsWram;
  s->collisionHook = hook;
  s->collisionHookCtx = hookCtx;
  if (caller) memcpy(caller, bytes + kQvStateFileCallerAt, kQvStateFileCallerSize);
  memcpy(wram->bytes, bytes + kQvStateFileImageAt, kQvWramSize);
  free(bytes);
  QvFieldRunAheadDrop();  // the prediction was of the frame the file replaced

  if (version == 3) {
    // Version 3 images did not keep the sprite priority row; the records did.
    const int count = s->objectCount < kQvFieldObjectMax ? s->objectCount : kQvFieldObjectMax;
    for (int n = 0; n < count; n++) {
      const int32_t mirror = s->objects[n].priorityMirror;
      QvWramWrite8(wram, 0x7E0F80 + 2 * uint32_t(n), mirror ? uint32_t(mirror) : 0x80);
    }
    QvNote("[state] v3 state: $0F80 sprite-priority row rebuilt from the engine mirror (%d objects)\n", count);
  }
  return 2;
}

int QvFieldStatePeek(const char* path, uint8_t* flags) {
  long len = 0;
  uint8_t* bytes = FileTake(path, &len);
  if (!bytes) return -1;
  uint32_t version = 0;
  int location = -1;
  if (StateFileCheck(bytes, len, &version, 0)) {
    location = QvLe16(bytes + kQvStateFileLocationAt) & 0x1FF;
    if (flags) memcpy(flags, bytes + kQvStateFileFlagsAt, 512);
  }
  free(bytes);
  return location;
}
