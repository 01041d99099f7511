/*
 * Serialises world blobs, extra tables and sprite sets from descriptions. Block does the filling,
 * either from a seed or from given bytes, and the format number decides how many trailing blocks a
 * blob gets.
 */
#include "support/world_blob_writer.h"

#include "base/le.h"

namespace {

void Block(std::vector<uint8_t>& out, size_t n, uint8_t seed, const std::vector<uint8_t>& given = {}) {
  if (!given.empty()) {
    // Given bytes past n are dropped, so later blocks keep their offsets whatever the caller
    // passes.
    for (size_t i = 0; i < n; i++) out.push_back(i < given.size() ? given[i] : 0);
    return;
  }
  for (size_t i = 0; i < n; i++) out.push_back(QvTestWorldPattern(seed, uint32_t(i)));
}

}  // namespace

std::vector<uint8_t> QvTestWorldBlobBytes(const QvTestWorldBlob& b) {
  std::vector<uint8_t> out = {b.format, b.id, 0, 0, 0, 0};
  Block(out, 6144, b.seedMapA, b.mapA);
  Block(out, 6144, b.seedMapB, b.mapB);
  Block(out, 2048, b.seedMetaA, b.metaA);
  Block(out, 2048, b.seedMetaB, b.metaB);
  Block(out, 512, b.seedPalette, b.palette);
  Block(out, 512, b.seedAttrs, b.attrs);
  Block(out, 3072, b.seedRegions, b.regions);
  Block(out, 16, b.seedSongs, b.songs);
  // With the 6 header bytes and the blocks above, this count sits at 20,502, so the graphics start
  // at 20,503 plus 7 for each exit.
  out.push_back(uint8_t(b.exits.size()));
  for (const auto& e : b.exits) out.insert(out.end(), e.begin(), e.end());
  Block(out, 28672, b.seedGfx, b.gfx);
  if (b.format >= 2) {
    const size_t at = out.size();
    Block(out, 4096, b.seedObjects, b.objects);
    // Patched after the block is in place, since appending can move the vector's storage. Slots
    // are 64 bytes: slot 3 is written at 192, and 63 is the last that fits in 4,096.
    for (const auto& sc : b.slotClasses) QvPutLe16(out.data() + at + 64 * sc[0], sc[1]);
    Block(out, 5632, b.seedScript, b.script);
  }
  if (b.format >= 3) {
    Block(out, 256, b.seedE000);
    Block(out, 128, b.seedE100);
  }
  if (b.format >= 4) Block(out, 8192, b.seedVram);
  if (b.format >= 5) {
    uint8_t v[5];
    QvPutLe32(v, b.entryWord);
    v[4] = b.entryByte;
    out.insert(out.end(), v, v + 5);
  }
  return out;
}

std::vector<uint8_t> QvTestWorldExtra(uint8_t seed, size_t size) {
  std::vector<uint8_t> out;
  Block(out, size, seed);
  return out;
}

std::vector<uint8_t> QvTestWorldSpriteSet(uint8_t count, const std::vector<QvTestWorldSprite>& records) {
  // The count is written as passed, not taken from the records, so the two can differ.
  std::vector<uint8_t> out = {count};
  for (const auto& r : records) {
    out.insert(out.end(), r.header.begin(), r.header.end());
    out.insert(out.end(), r.rgba.begin(), r.rgba.end());
  }
  return out;
}

QvTestWorldSprite QvTestWorldSpriteMake(uint8_t base, uint8_t w, uint8_t h, uint8_t fill) {
  QvTestWorldSprite s;
  for (int i = 0; i < 7; i++) s.header[size_t(i)] = uint8_t(base + i);
  s.header[3] = w;
  s.header[4] = h;
  s.rgba.assign(size_t(w) * h * 4, fill);
  return s;
}
