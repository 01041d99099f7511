/*
 * Reads the ROM tables that describe a location and hands back plain values. The readers work out
 * a 64-bit file offset, have Inside test it, then copy the bytes out through QvRomCopy before
 * using them. A failed test returns 0, or -1 for a pointer, and leaves the outputs untouched; no
 * state is kept between calls.
 */
#include "data/location_tables.h"

#include "base/le.h"
#include "data/rom_view.h"

// 1 when [off, off + count) lies inside an image of len bytes.
static bool Inside(const uint8_t* rom, int32_t len, int64_t off, int64_t count) {
  // Rejects a null image here, so callers need no test of their own. The sum is 64-bit and cannot
  // wrap for 32-bit offsets; a range ending exactly at len passes.
  return rom && off >= 0 && count >= 0 && off + count <= len;
}

QvLocHeader QvLocHeaderParse(const uint8_t b[kQvLocHeaderSize]) {
  QvLocHeader h{};
  h.song = b[0];
  h.tileset = b[1];
  h.bg3_set = b[2];
  h.palette_set = b[3];
  h.map = QvLe16(b + 4);
  h.unused = QvLe16(b + 6);
  h.script = QvLe16(b + 8);
  for (int k = 0; k < 4; k++) h.bounds[k] = b[10 + k];
  return h;
}

int QvLocHeaderInside(const uint8_t* rom, int32_t len, uint32_t location) {
  return location < kQvLocationCount &&
         Inside(rom, len, kQvLocHeaderTable + int64_t(kQvLocHeaderSize) * location, kQvLocHeaderSize);
}

int QvLocHeaderRead(const uint8_t* rom, int32_t len, uint32_t location, QvLocHeader* out) {
  if (!out || !QvLocHeaderInside(rom, len, location)) return 0;
  uint8_t b[kQvLocHeaderSize];
  QvRomCopy(b, rom, len, kQvLocHeaderTable + kQvLocHeaderSize * int32_t(location), kQvLocHeaderSize);
  *out = QvLocHeaderParse(b);
  return 1;
}

int32_t QvLocPointer(const uint8_t* rom, int32_t len, int32_t table, uint32_t index) {
  // Map index 2 reads its pointer at 0x361E00 + 6 = 0x361E06. Only the image's end bounds the
  // index, and the offset returned is not compared with len.
  const int64_t at = int64_t(table) + 3 * int64_t(index);
  if (!Inside(rom, len, at, 3)) return -1;
  uint8_t p[3];
  QvRomCopy(p, rom, len, int32_t(at), 3);
  return QvRomOffset(QvLe24(p));
}

int QvLocTilesetList(const uint8_t* rom, int32_t len, uint8_t tileset, uint8_t out[8]) {
  const int64_t at = kQvTilesetListTable + 8 * int64_t(tileset);
  if (!out || !Inside(rom, len, at, 8)) return 0;
  QvRomCopy(out, rom, len, int32_t(at), 8);
  return 1;
}

int QvLocPaletteSet(const uint8_t* rom, int32_t len, uint8_t set, uint8_t out[kQvPaletteSetSize]) {
  const int64_t at = kQvPaletteSetTable + int64_t(kQvPaletteSetSize) * set;
  if (!out || !Inside(rom, len, at, kQvPaletteSetSize)) return 0;
  QvRomCopy(out, rom, len, int32_t(at), kQvPaletteSetSize);
  return 1;
}

int QvLocZoneRange(const uint8_t* rom, int32_t len, uint32_t location, int32_t* first, int32_t* end) {
  const int64_t at = kQvZoneTable + 2 * int64_t(location);
  // Four bytes are needed because a location's end is the next one's start: location 511 also
  // reads entry 512. Equal starts give an empty range.
  if (location >= kQvLocationCount || !Inside(rom, len, at, 4)) return 0;
  uint8_t b[4];
  QvRomCopy(b, rom, len, int32_t(at), 4);
  if (first) *first = kQvZoneTable + QvLe16(b);
  if (end) *end = kQvZoneTable + QvLe16(b + 2);
  return 1;
}

int QvLocZoneRecordRead(const uint8_t* rom, int32_t len, int32_t off, QvZoneRecord* out) {
  if (!out || !Inside(rom, len, off, 3)) return 0;
  uint8_t b[3];
  QvRomCopy(b, rom, len, off, 3);
  out->cell = QvLe16(b);
  out->run = b[2];
  return 1;
}
