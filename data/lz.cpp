/*
 * Supplies a compressed packet's bytes or its decompression cost, from the asset container's
 * stored copy when there is one and otherwise by reading the packet in the image. The public calls
 * look a known image's offset up with QvLzCacheFind; on a miss they offer a line to the optional
 * log, then Decode writes the bytes or Walk adds up cycles. Cache, image list and log are
 * file-level state without a lock, and nothing is served from the container until QvLzCacheSet has
 * been called.
 */
#include "data/lz.h"


#include <cstdio>
#include <cstring>

#include "base/env_switch.h"
#include "base/pid_name.h"
#include "base/le.h"
#include "data/asset_container.h"
#include "platform/code_site.h"

// ---------------------------------------------------------------------------
// Cache and image registry.

struct LzCache {
  // Images are recognised by address alone. The pointers are kept as given and never freed here,
  // so they must stay valid while set.
  const QvAssetContainer* container;
  const uint8_t* main;
  const uint8_t* extra[3];
  int extra_count;
};

static LzCache g_cache{};

void QvLzCacheSet(const QvAssetContainer* c, const uint8_t* main_image) {
  g_cache.container = c;
  g_cache.main = main_image;
}

void QvLzImageRegister(const uint8_t* image) {
  // Null, a repeated image and a fourth one are dropped without notice; the limit matches the size
  // of extra.
  if (!image || g_cache.extra_count >= 3) return;
  for (int k = 0; k < g_cache.extra_count; k++)
    if (g_cache.extra[k] == image) return;
  g_cache.extra[g_cache.extra_count++] = image;
}

int QvLzImageKnown(const uint8_t* image) {
  // Main is null until it is set, so without this test a null image would count as known.
  if (!image) return 0;
  if (image == g_cache.main) return 1;
  for (int k = 0; k < g_cache.extra_count; k++)
    if (g_cache.extra[k] == image) return 1;
  return 0;
}

const uint8_t* QvLzCacheFind(int32_t off, int32_t* len, uint32_t* cost0, uint32_t* cost1) {
  if (len) *len = 0;
  if (cost0) *cost0 = 0;
  if (cost1) *cost1 = 0;
  if (!g_cache.container || off < 0) return nullptr;
  uint32_t size = 0;
  // Entries are keyed by file offset. The size must be at least 12 before the length is read, and
  // the length plus 12 must equal it exactly; the 64-bit sum keeps a huge length from wrapping.
  const uint8_t* p = QvAssetFind(g_cache.container, kQvAssetLzPacket, uint32_t(off), &size);
  // u32 N, u32 cost of variant 0, u32 cost of variant 1, then exactly N bytes.
  if (!p || size <= 11 || uint64_t(QvLe32(p)) + 12 != uint64_t(size)) return nullptr;
  if (len) *len = int32_t(QvLe32(p));
  if (cost0) *cost0 = QvLe32(p + 4);
  if (cost1) *cost1 = QvLe32(p + 8);
  return p + 12;
}

// ---------------------------------------------------------------------------
// Miss log.

static constexpr int kMissKeys = 4096;

struct LzMissLog {
  int read;  // the switch has been looked at
  FILE* file;
  char base[64];
  int key_count;
  uint64_t keys[kMissKeys];
};

static LzMissLog g_miss{};
static QvEnvSwitch g_miss_switch{"QV_LZ_MISSLOG"};

static bool MissLogOpen() {
  // The switch and file are tried once; a failed open is not retried until QvLzTestReset.
  if (!g_miss.read) {
    g_miss.read = 1;
    const char* v = QvEnvValue(&g_miss_switch);
    if (v && *v) {
      char name[1024];
      QvNameWithPid(v, name, sizeof name);
      g_miss.file = fopen(name, "w");
      snprintf(g_miss.base, sizeof g_miss.base, "%s", QvProgramBaseName());
    }
  }
  return g_miss.file != nullptr;
}

void QvLzMissLog(int32_t off, uint64_t caller, const char* kind) {
  if (!MissLogOpen()) return;
  // Offset 0x10 and caller 0x1234 give key 0x1000001234. The kind is not part of the key, so the
  // same pair is logged once even under another kind.
  uint64_t key = caller ^ (uint64_t(uint32_t(off)) << 32);
  for (int k = 0; k < g_miss.key_count; k++)
    if (g_miss.keys[k] == key) return;
  // Once 4096 keys are held, new pairs are still printed but no longer remembered, so they can
  // repeat.
  if (g_miss.key_count < kMissKeys) g_miss.keys[g_miss.key_count++] = key;
  fprintf(g_miss.file, "%06lX %llX %s %s\n", (unsigned long)uint32_t(off), (unsigned long long)caller,
          kind ? kind : "", g_miss.base);
  fflush(g_miss.file);
}

// The caller's code offset costs a symbol lookup: it is taken only while the
// log is open.
static void MissNote(const void* pc, const uint8_t* src, int32_t src_len, int32_t off, const char* known,
                     const char* other) {
  if (!src || src_len <= kQvLzMissLogMinLen || !MissLogOpen()) return;
  QvLzMissLog(off, QvCodeOffset(pc), QvLzImageKnown(src) ? known : other);
}

void QvLzTestReset() {
  g_cache = LzCache{};
  if (g_miss.file) fclose(g_miss.file);
  g_miss.read = 0;
  g_miss.file = nullptr;
  g_miss.base[0] = '\0';
  g_miss.key_count = 0;
  QvEnvForget(&g_miss_switch);
}

// ---------------------------------------------------------------------------
// Decoding. Indexes are 64-bit so that no offset near the top of the int32
// range can wrap past a bounds test.

struct LzMode {
  uint32_t distance_mask;
  int length_shift;
};

static LzMode ModeOf(uint8_t first_end_byte) {
  // The mask applies to the reference's 16-bit value, the shift to its high byte. Bytes 0x34 0x12
  // give distance 0x234 in both modes, with length 2 + 3 = 5 here and 1 + 3 = 4 below.
  if (first_end_byte & 0xC0) return {0x7FF, 3};
  return {0xFFF, 4};
}

static int32_t Decode(const uint8_t* s, int64_t len, uint8_t* d, int64_t cap, int64_t p) {
  if (!s || !d || p < 0 || cap < 0 || p + 2 >= len) return 0;
  int64_t i = p + 2;
  int64_t e = i + QvLe16(s + p);
  if (e >= len) return 0;
  const LzMode mode = ModeOf(s[e]);
  int flags = 8;
  int64_t out = 0;
  // On entry to each round i is below len, so s[i] is readable; each round moves i forward, so the
  // loop ends. A failure returns 0 but may leave bytes already written in d.
  for (;;) {
    if (i == e) {
      int c = s[i] & 0x3F;
      if (c == 0) return int32_t(out);
      if (i + 2 >= len) return 0;
      flags = c;
      e = p + QvLe16(s + i + 1);
      i += 3;
    } else if (s[i] == 0) {
      // This path leaves flags alone, so a count set at a segment end carries over to the next
      // nonzero control byte, as in Walk.
      if (i + 8 >= len || out + 8 > cap) return 0;
      memcpy(d + out, s + i + 1, 8);
      out += 8;
      i += 9;
    } else {
      const uint8_t b = s[i++];
      // A segment end may ask for more than 8 flags; those past bit 7 are 0.
      for (int k = 0; k < flags; k++) {
        if (k < 8 && ((b >> k) & 1)) {
          if (i + 1 >= len) return 0;
          const uint8_t lo = s[i], hi = s[i + 1];
          const int64_t dist = ((uint32_t(hi) << 8) | lo) & mode.distance_mask;
          const int64_t n = (hi >> mode.length_shift) + 3;
          // The first test stops a reference from reaching before the start of the output.
          if (dist > out || out + n > cap) return 0;
          uint8_t* w = d + out;
          // A distance of at least n means the ranges do not overlap, as memcpy requires. Distance
          // 1 with n = 5 takes the loop and repeats the last byte five times.
          if (dist >= n) {
            memcpy(w, w - dist, size_t(n));
          } else {
            // Overlapping: each byte may be one this reference just wrote.
            for (int64_t k2 = 0; k2 < n; k2++) w[k2] = w[k2 - dist];
          }
          out += n;
          i += 2;
        } else {
          if (i >= len || out >= cap) return 0;
          d[out++] = s[i++];
        }
      }
      flags = 8;
    }
    if (i >= len) return 0;
  }
}

// The game's decompressor walked without writing. Its start-up cost depends on
// the mode and on which copy of the routine runs.
static int64_t Walk(const uint8_t* s, int64_t len, int64_t p, int variant) {
  // The source must not be null; QvLzCost checks that first. Distances and output size are not
  // examined, so a cost does not prove that Decode would succeed.
  if (p < 0 || p + 2 >= len) return 0;
  int64_t i = p + 2;
  int64_t e = i + QvLe16(s + p);
  if (e >= len) return 0;
  const bool short_mode = (s[e] & 0xC0) != 0;
  int64_t cost = short_mode ? (variant ? 1030 : 1054) : (variant ? 1042 : 1030);
  int flags = 8;
  for (;;) {
    if (i == e) {
      int c = s[i] & 0x3F;
      if (c == 0) return cost + 124;
      if (i + 2 >= len) return 0;
      e = p + QvLe16(s + i + 1);
      if (e >= len) return 0;
      cost += 302;
      flags = c;
      i += 3;
      continue;
    }
    if (i > e || i >= len) return 0;
    const uint8_t b = s[i++];
    if (b == 0) {
      cost += 706;
      // The skip needs no test of its own: the next round either stands on e, which is below len,
      // or fails the range test.
      i += 8;
      continue;
    }
    // With flags = 2, b = 1 and a high byte of 0x20 in the 4-bit length mode, this adds 210, the
    // reference 680 + 46 * 2 = 772 and the literal 80 + 114, in all 1176.
    cost += 126 + 84;
    for (int k = 0; k < flags; k++) {
      if (k) cost += 80;
      if (k < 8 && ((b >> k) & 1)) {
        if (i + 1 >= len) return 0;
        const uint8_t hi = s[i + 1];
        cost += short_mode ? 668 + 46 * (hi >> 3) : 680 + 46 * (hi >> 4);
        i += 2;
      } else {
        cost += k ? 114 : 96;
        i += 1;
      }
    }
    flags = 8;
  }
}

// ---------------------------------------------------------------------------
// Entry points.

static int32_t DecompressFrom(const void* pc, const uint8_t* src, int32_t src_len, uint8_t* dst, int32_t cap,
                              int32_t off) {
  // Cache entries carry no image identity, so an unknown buffer must be decoded from its own bytes
  // even when the offset matches.
  if (g_cache.container && QvLzImageKnown(src)) {
    int32_t n = 0;
    const uint8_t* bytes = QvLzCacheFind(off, &n, nullptr, nullptr);
    if (bytes) {
      if (!dst || n > cap) return 0;
      if (n > 0) memcpy(dst, bytes, size_t(n));
      return n;
    }
  }
  MissNote(pc, src, src_len, off, "decompress", "decompress-other-image");
  return Decode(src, src_len, dst, cap, off);
}

int32_t QvLzDecompress(const uint8_t* src, int32_t src_len, uint8_t* dst, int32_t cap, int32_t off) {
  // The return address is taken in the entry point because level 0 means the caller of the
  // enclosing function; taken in the helper, it could name this wrapper instead.
  return DecompressFrom(__builtin_extract_return_addr(__builtin_return_address(0)), src, src_len, dst, cap, off);
}

int32_t QvLzDecompressAt(const uint8_t* rom, uint8_t* dst, int32_t off) {
  return DecompressFrom(__builtin_extract_return_addr(__builtin_return_address(0)), rom, kQvLzAtSourceLen, dst,
                        kQvLzAtCapacity, off);
}

int64_t QvLzCost(const uint8_t* src, int32_t src_len, int32_t off, int variant) {
  if (variant != 0 && variant != 1) return 0;
  if (g_cache.container && QvLzImageKnown(src)) {
    uint32_t c0 = 0, c1 = 0;
    // Stored costs are returned as they are, without a Walk to compare them.
    if (QvLzCacheFind(off, nullptr, &c0, &c1)) return variant ? c1 : c0;
  }
  if (!src) return 0;
  MissNote(__builtin_extract_return_addr(__builtin_return_address(0)), src, src_len, off, "cost",
           "cost-other-image");
  return Walk(src, src_len, off, variant);
}
