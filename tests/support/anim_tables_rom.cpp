/*
 * Builds animation records as byte vectors and places them, with their set pointers and colours,
 * in a ROM image. A test makes records, joins them into one block and hands that to the matching
 * set writer. Counts and terminators are left to the caller, since the bytes are stored as given.
 */
#include "support/anim_tables_rom.h"

void QvTestAnimLocationPut(QvTestRom& rom, int32_t location, uint8_t tile_set, uint8_t pal_set) {
  QvTestRomPut8(rom, 0x360001 + 14 * location, tile_set);
  QvTestRomPut8(rom, 0x360003 + 14 * location, pal_set);
}

void QvTestTileAnimSetPut(QvTestRom& rom, int set, uint16_t pointer, const std::vector<uint8_t>& records) {
  // The pointer counts from the record base, not from the bank: 0x0200 puts the records at
  // 0x3DF510. The pointer table has room for 64 sets before that base.
  QvTestRomPut16(rom, 0x3DF290 + 2 * set, pointer);
  QvTestRomPutBlock(rom, 0x3DF310 + pointer, records);
}

std::vector<uint8_t> QvTestTileAnimRecord(uint8_t frames, uint16_t dest, const std::vector<uint8_t>& increments,
                                          const std::vector<uint16_t>& sources) {
  // Words are stored low byte first, so dest 0x1234 becomes 34 12.
  std::vector<uint8_t> r{frames, uint8_t(dest), uint8_t(dest >> 8)};
  r.insert(r.end(), increments.begin(), increments.end());
  for (uint16_t s : sources) {
    r.push_back(uint8_t(s));
    r.push_back(uint8_t(s >> 8));
  }
  return r;
}

void QvTestPalAnimSetPut(QvTestRom& rom, int set, uint16_t pointer, const std::vector<uint8_t>& records) {
  QvTestRomPut16(rom, 0x3DF9C7 + 2 * set, pointer);
  QvTestRomPutBlock(rom, kQvTestPalAnimRecords + pointer, records);
}

std::vector<uint8_t> QvTestPalAnimRecord(uint8_t mode, uint8_t first, uint8_t count, uint8_t period,
                                         const std::vector<uint8_t>& extra, const std::vector<uint8_t>& indexes) {
  std::vector<uint8_t> r{mode, first, count, period};
  r.insert(r.end(), extra.begin(), extra.end());
  r.insert(r.end(), indexes.begin(), indexes.end());
  return r;
}

void QvTestPalFramesPut(QvTestRom& rom, uint16_t offset, const std::vector<uint16_t>& colours) {
  for (size_t j = 0; j < colours.size(); j++) {
    const uint32_t at = uint32_t(offset) + 2 * uint32_t(j);
    // Each byte wraps by itself: a colour at offset 0xFFFF has its low byte at 0x36FFFF and its
    // high byte at 0x360000, which one 16-bit write would not do.
    QvTestRomPut8(rom, 0x360000 + int32_t(at & 0xFFFF), uint8_t(colours[j]));
    QvTestRomPut8(rom, 0x360000 + int32_t((at + 1) & 0xFFFF), uint8_t(colours[j] >> 8));
  }
}

std::vector<uint8_t> QvTestAnimJoin(const std::vector<std::vector<uint8_t>>& records) {
  std::vector<uint8_t> out;
  for (const auto& r : records) out.insert(out.end(), r.begin(), r.end());
  return out;
}
