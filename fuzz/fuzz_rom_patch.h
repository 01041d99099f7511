// The ROM image the ROM-side targets share: 4 MB of zeros allocated once, an
// input's patches laid over it, and only the patched bytes put back to zero
// before the next input. The bytes past a short image's end are poisoned, so
// that a reader going past the length it was given is caught.
//
// A patch list, until the bytes end: u8 area, u24 offset from the area's start,
// u16 length, the bytes (cut at the end of the list).
#pragma once

#include <sanitizer/asan_interface.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/le.h"
#include "data/location_tables.h"

inline constexpr int32_t kQvFuzzRomSize = 4194304;

// Where a patch's offset counts from: the whole image, then the tables the
// location loaders read, so that short offsets land in them.
inline int32_t QvFuzzRomAreaStart(uint8_t area, int32_t location) {
  static constexpr int32_t kStarts[] = {
      0,  // the whole image
      0,  // the location's header (below)
      kQvTilesetListTable, kQvMapPtrTable, kQvTileAsmPtrTable, kQvBg3AsmPtrTable, kQvGfxPtrTable,
      kQvPaletteSetTable,  kQvZoneTable,   kQvScriptPtrTable,
      0x280000,  // the free area the test locations put their packets in
      0x35F000,  // chest pointers
      0x350000,  // chest records
      0x3DF290,  // tile animation sets
      0x3DF9C7,  // palette animation sets
      0x360000,  // the colour frames' bank
  };
  const uint8_t k = uint8_t(area % (sizeof kStarts / sizeof kStarts[0]));
  return k == 1 ? kQvLocHeaderTable + kQvLocHeaderSize * (location & 511) : kStarts[k];
}

struct QvFuzzRom {
  uint8_t* bytes = nullptr;
  int32_t len = 0;
  std::vector<std::pair<int32_t, int32_t>> touched;  // offset, length
};

inline QvFuzzRom* QvFuzzRomGet() {
  static QvFuzzRom* rom = [] {
    QvFuzzRom* r = new QvFuzzRom;
    r->bytes = static_cast<uint8_t*>(calloc(size_t(kQvFuzzRomSize), 1));
    return r;
  }();
  return rom->bytes ? rom : nullptr;
}

// Puts the previous input's bytes back, lays the patches over an image of len
// bytes (at most 4 MB) and poisons what lies past it.
inline void QvFuzzRomApply(QvFuzzRom* r, int32_t len, int32_t location, const uint8_t* p, size_t n) {
  ASAN_UNPOISON_MEMORY_REGION(r->bytes, size_t(kQvFuzzRomSize));
  for (const auto& t : r->touched) memset(r->bytes + t.first, 0, size_t(t.second));
  r->touched.clear();
  if (len < 0) len = 0;
  if (len > kQvFuzzRomSize) len = kQvFuzzRomSize;
  r->len = len;
  size_t at = 0;
  while (at + 6 <= n) {
    const int64_t off = int64_t(QvFuzzRomAreaStart(p[at], location)) + (p[at + 1] | p[at + 2] << 8 | p[at + 3] << 16);
    size_t count = QvLe16(p + at + 4);
    at += 6;
    if (count > n - at) count = n - at;
    if (off < len && count) {
      const size_t put = count < size_t(len - off) ? count : size_t(len - off);
      memcpy(r->bytes + off, p + at, put);
      r->touched.push_back({int32_t(off), int32_t(put)});
    }
    at += count;
  }
  ASAN_POISON_MEMORY_REGION(r->bytes + len, size_t(kQvFuzzRomSize - len));
}
