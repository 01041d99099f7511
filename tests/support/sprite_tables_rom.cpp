/*
 * Places sprite tables in a test ROM and compares work RAM snapshots. QvTestSpriteTablesPut writes
 * the four table offsets into bank $24, while the other helpers take the offsets from t and not
 * from the ROM. A test must therefore pass the same t to all of them.
 */
#include "support/sprite_tables_rom.h"

#include "field/wram.h"

static constexpr int32_t kBank24 = 0x240000;

void QvTestSpriteTablesPut(QvTestRom& rom, const QvTestSpriteTables& t) {
  QvTestRomPut16(rom, kBank24 + 0xFFE0, t.t0);
  QvTestRomPut16(rom, kBank24 + 0xFFE2, t.t1);
  QvTestRomPut16(rom, kBank24 + 0xFFE4, t.t2);
  QvTestRomPut16(rom, kBank24 + 0xFFE6, t.t3);
}

// Entries are three-byte pointers, so g = 2 lands 6 bytes past t0.
void QvTestSpriteGfxPut(QvTestRom& rom, const QvTestSpriteTables& t, int g, uint32_t console_addr) {
  QvTestRomPutPtr(rom, kBank24 + t.t0 + 3 * g, console_addr);
}

void QvTestSpriteAsmPut(QvTestRom& rom, const QvTestSpriteTables& t, int a, uint32_t console_addr) {
  QvTestRomPutPtr(rom, kBank24 + t.t1 + 3 * a, console_addr);
}

void QvTestSpriteFramesPut(QvTestRom& rom, const QvTestSpriteTables& t, int f, uint16_t table, uint16_t next,
                           uint16_t durations) {
  QvTestRomPut16(rom, kBank24 + t.t2 + 2 * f, table);
  // This word is also the table word of frame f + 1, so place frames in ascending order, or a
  // later call for f replaces what f + 1 stored.
  QvTestRomPut16(rom, kBank24 + t.t2 + 2 * f + 2, next);
  QvTestRomPut16(rom, kBank24 + t.t3 + 2 * f, durations);
}

void QvTestSpriteRecordPut(QvTestRom& rom, int s, const QvTestSpriteRecord& r) {
  QvTestRomPutBlock(rom, kBank24 + 0xF000 + 5 * s, std::span<const uint8_t>(r));
}

void QvTestSpriteRecordLongPut(QvTestRom& rom, int b, const QvTestSpriteRecord& r) {
  QvTestRomPutBlock(rom, kBank24 + 0xF600 + 10 * b, std::span<const uint8_t>(r));
}

uint8_t QvTestBitReverse(uint8_t b) {
  uint8_t r = 0;
  // Bit i moves to bit 7 - i: $16 (00010110) becomes $68 (01101000).
  for (int i = 0; i < 8; i++)
    if (b & (1 << i)) r |= uint8_t(0x80 >> i);
  return r;
}

void QvTestBitReversePut(QvTestRom& rom) {
  for (int b = 0; b < 256; b++) QvTestRomPut8(rom, 0xFD00 + b, QvTestBitReverse(uint8_t(b)));
}

// Keys are console addresses and values are the bytes after the change. Equal bytes get no entry,
// so an empty map means nothing changed, and a write of the value already there does not show.
std::map<uint32_t, uint8_t> QvTestWramDiff(const QvWram& before, const QvWram& after) {
  std::map<uint32_t, uint8_t> d;
  for (uint32_t i = 0; i < kQvWramSize; i++)
    if (before.bytes[i] != after.bytes[i]) d[kQvWramBase + i] = after.bytes[i];
  return d;
}
