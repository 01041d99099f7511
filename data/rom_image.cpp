// The process-wide ROM image: loading and checking the user's dump, the
// zero-filled image of the ROM-free runtime, the verified copy that a few
// callers insist on, and the in-memory patch switch QV_ROM_MEMPATCH.
#include "data/rom_image.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/file_read.h"
#include "base/note.h"
#include "data/rom_view.h"
#include "qv_build_settings.h"

namespace {

// The image's length is a 32-bit count; nothing longer is read at all. Any
// file up to that size is read whole, so a wrong dump still gets the message.
constexpr long kReadMax = INT32_MAX;

QvRomImage g_image{};  // the program-wide image (the census's copy when guarded)

const uint8_t* g_view = nullptr;  // the verified copy of QvRomGet
int32_t g_view_len = 0;

const uint8_t* g_private = nullptr;  // QvRomGetOrLoad's own copy, loaded once
int32_t g_private_len = 0;
int g_private_tried = 0;

char g_path[520];  // the last path QvRomLoad took the image from

char g_test_digest[41];
int g_test_digest_on = 0;

// Reads a file and checks it: the buffer (free with free()), the dump inside
// it and the dump's length, or null when unreadable or refused.
uint8_t* ReadChecked(const char* path, uint8_t** dump, long* len) {
  *dump = nullptr;
  *len = 0;
  if (!path || !*path) return nullptr;
  long n = 0;
  uint8_t* buf = QvFileRead(path, kReadMax, &n);
  if (!buf) return nullptr;
  uint8_t* d = QvRomCheck(buf, &n, path);
  if (!d) {
    free(buf);
    return nullptr;
  }
  *dump = d;
  *len = n;
  return buf;
}

// Reads a file into a buffer that starts with the dump (the copier header
// moved out), or null.
uint8_t* ReadDump(const char* path, int32_t* len) {
  uint8_t* dump;
  long n;
  uint8_t* buf = ReadChecked(path, &dump, &n);
  *len = 0;
  if (!buf) return nullptr;
  if (dump != buf) memmove(buf, dump, size_t(n));
  *len = int32_t(n);
  return buf;
}

// The census may hand back a guarded copy in place of the image; the original
// allocation is then no longer needed.
uint8_t* Guard(uint8_t* image, uint8_t* alloc, int32_t len, const char* label) {
  uint8_t* kept = QvRomCensusGuard(image, len, label);
  if (!kept) return image;
  if (kept != image) free(alloc);
  return kept;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Images live until the process ends, also those that QvRomVerify hands to a
// caller that drops them and those that QvRomTestReset forgets; listed here
// they stay reachable, so the leak check counts only real leaks.
const void* g_kept[1024];
int g_kept_count = 0;

void Keep(const void* p) {
  if (p && g_kept_count < int(sizeof g_kept / sizeof g_kept[0])) g_kept[g_kept_count++] = p;
}

}  // namespace

const char* QvRomExpectedDigest() { return g_test_digest_on ? g_test_digest : QV_BUILD_ROM_SHA1; }

void QvRomTestDigestSet(const char* hex40) {
  g_test_digest_on = hex40 != nullptr;
  snprintf(g_test_digest, sizeof g_test_digest, "%s", hex40 ? hex40 : "");
}

void QvRomTestReset() {
  Keep(g_image.bytes);
  Keep(g_view);
  Keep(g_private);
  g_image = {};
  g_view = nullptr;
  g_view_len = 0;
  g_private = nullptr;
  g_private_len = 0;
  g_private_tried = 0;
  g_path[0] = '\0';
}

void QvRomTestImageSet(const uint8_t* bytes, int32_t len) {
  Keep(g_image.bytes);
  // The readers only read through the image; it stays the caller's.
  g_image = {const_cast<uint8_t*>(bytes), bytes ? len : 0, 0};
}

uint8_t* QvRomCheck(uint8_t* buf, long* len, const char* name) {
  if (!buf || !len) return nullptr;
  uint8_t* p = buf;
  long n = *len;
  // A copier's header: the truncating remainder never gives 512 for a
  // negative length, so only a real header is dropped.
  if (n % 1024 == 512) {
    p += kQvRomCopierHeader;
    n -= kQvRomCopierHeader;
  }
  const char* want = QvRomExpectedDigest();
  // Without a digest no dump can match; naming an empty digest tells nothing.
  if (!want[0]) {
    QvNote("[rom] %s is refused: this build takes no dump until its digest is set (configure it with "
           "-DQV_ROM_SHA1=<the supported dump's SHA-1>; see docs/ROM.md).\n",
           name ? name : "the ROM");
    return nullptr;
  }
  char got[41] = "";
  bool hashed = false;
  if (n == kQvRomDumpSize) {
    QvSha1Hex(p, size_t(n), got);
    hashed = true;
    if (strcmp(got, want) == 0) {
      *len = n;
      return p;
    }
  }
  QvNote(
      "[rom] %s is not the supported ROM: Velmora Lanthorn (USA), %ld bytes, SHA-1 %s\n"
      "      (got %ld bytes%s%s). Dump your own cartridge; see docs/ROM.md.\n",
      name ? name : "the ROM", kQvRomDumpSize, want, n, hashed ? ", SHA-1 " : "", hashed ? got : "");
  return nullptr;
}

int QvRomLoad(const char* path) {
  if (g_image.bytes) return 1;
  int32_t len;
  uint8_t* buf = ReadDump(path, &len);
  if (!buf) return 0;
  g_image = {buf, len, 0};
  snprintf(g_path, sizeof g_path, "%s", path);
  QvRomMemPatch(buf, len);
  g_image.bytes = Guard(buf, buf, len, "battle");
  return 1;
}

int QvRomBlank() {
  if (g_image.bytes) return 1;
  uint8_t* zero = static_cast<uint8_t*>(calloc(size_t(kQvRomDumpSize), 1));
  if (!zero) return 0;
  int32_t len = int32_t(kQvRomDumpSize);
  uint8_t* kept = Guard(zero, zero, len, "battle");
  g_image = {kept, len, 1};
  QvRomViewSet(kept, len);
  return 1;
}

const uint8_t* QvRomImageGet(int32_t* len) {
  if (len) *len = g_image.bytes ? g_image.len : 0;
  return g_image.bytes;
}

const QvRomImage* QvRomImageRecord() { return &g_image; }

const uint8_t* QvRomGetOrLoad(int32_t* len) {
  if (g_image.bytes && !g_image.blank) {
    if (len) *len = g_image.len;
    return g_image.bytes;
  }
  if (!g_private_tried) {
    g_private_tried = 1;
    // QV_ROM names a file rather than switching a trace; it is read where a
    // file is wanted, and this search runs once a run.
    const char* tries[] = {getenv("QV_ROM"), kQvRomDefaultName};
    for (const char* path : tries) {
      int32_t n;
      uint8_t* buf = ReadDump(path, &n);
      if (!buf) continue;
      QvRomMemPatch(buf, n);
      g_private = buf;
      g_private_len = n;
      break;
    }
  }
  if (len) *len = g_private ? g_private_len : 0;
  return g_private;
}

const uint8_t* QvRomGet(int32_t* len) {
  if (!g_view) {
    const char* tries[] = {getenv("QV_ROM"), g_path, kQvRomDefaultName};
    for (const char* path : tries) {
      int32_t n = 0;
      const uint8_t* p = QvRomVerify(path, &n);
      if (p) {
        QvRomViewSet(p, n);
        break;
      }
    }
    if (!g_view) {
      QvNote(
          "[rom] no ROM: put your dump of Velmora Lanthorn (USA) at Velmora_Lanthorn_USA_SNES.sfc or name it with "
          "QV_ROM=<path> (docs/ROM.md).\n");
      exit(1);
    }
  }
  if (len) *len = g_view_len;
  return g_view;
}

const uint8_t* QvRomVerify(const char* path, int32_t* len) {
  if (len) *len = 0;
  uint8_t* dump;
  long n;
  uint8_t* buf = ReadChecked(path, &dump, &n);
  if (!buf) return nullptr;
  // The dump stays where the check found it, behind any copier header.
  const uint8_t* kept = Guard(dump, buf, int32_t(n), "rom_verify");
  Keep(kept);
  if (len) *len = int32_t(n);
  return kept;
}

void QvRomViewSet(const uint8_t* image, int32_t len) {
  g_view = image;
  g_view_len = image ? len : 0;
}

int QvRomMemPatch(uint8_t* image, int32_t len) {
  if (!image) return 0;
  // Looked up at each call, never cached: each image patched (the program-wide
  // image, the private copy, the excerpts, the oracle's cartridge) takes the
  // value in force when it is patched.
  return QvRomMemPatchText(image, len, getenv("QV_ROM_MEMPATCH"));
}

int QvRomMemPatchText(uint8_t* image, int32_t len, const char* value) {
  if (!image || !value || !*value) return 0;
  int changed = 0;
  const char* item = value;
  for (;;) {
    char* end = nullptr;
    long at = strtol(item, &end, 16);
    if (end == item) break;
    bool with_or;
    if (end[0] == '=') {
      with_or = false;
      end += 1;
    } else if (end[0] == '|' && end[1] == '=') {
      with_or = true;
      end += 2;
    } else {
      break;
    }
    const char* q = end;
    // A lone digit ends the item; the second is read only after a first.
    for (int hi, lo; (hi = HexDigit(q[0])) >= 0 && (lo = HexDigit(q[1])) >= 0; q += 2) {
      uint8_t b = uint8_t(hi << 4 | lo);
      if (at >= 0 && at < len) {
        if (with_or) image[at] |= b;
        else image[at] = b;
        changed++;
      }
      // Past the end every later byte is outside too; stopping the count there
      // keeps an offset near the top of the range from wrapping.
      if (at < len) at++;
    }
    const char* comma = strchr(q, ',');
    if (!comma) break;
    item = comma + 1;
  }
  if (changed > 0) QvNote("[rom] QV_ROM_MEMPATCH: %d byte(s) instrumented in memory\n", changed);
  return changed;
}
