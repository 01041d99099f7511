/*
 * Creates a zeroed ROM image and writes bytes, little-endian values and blocks into it at file
 * offsets, with helpers to hash it and install that hash as the expected one.
 */
#include "support/synthetic_rom.h"

#include <cstring>

#include "base/le.h"
#include "data/rom_image.h"

QvTestRom QvTestRomMake() { return QvTestRom(size_t(kQvRomDumpSize), 0); }

void QvTestRomPut8(QvTestRom& rom, int32_t off, uint8_t v) { rom.at(size_t(off)) = v; }

void QvTestRomPut16(QvTestRom& rom, int32_t off, uint16_t v) {
  // Checks the last byte to be written, so a value running past the image's end throws before the
  // unchecked write.
  rom.at(size_t(off) + 1);
  QvPutLe16(&rom[size_t(off)], v);
}

void QvTestRomPutPtr(QvTestRom& rom, int32_t off, uint32_t console_addr) {
  rom.at(size_t(off) + 2);
  QvPutLe24(&rom[size_t(off)], console_addr);
}

void QvTestRomPutBlock(QvTestRom& rom, int32_t off, std::span<const uint8_t> bytes) {
  if (bytes.empty()) return;
  rom.at(size_t(off) + bytes.size() - 1);
  memcpy(&rom[size_t(off)], bytes.data(), bytes.size());
}

void QvTestRomPutBlock(QvTestRom& rom, int32_t off, std::initializer_list<uint8_t> bytes) {
  QvTestRomPutBlock(rom, off, std::span<const uint8_t>(bytes.begin(), bytes.size()));
}

std::string QvTestRomDigest(const QvTestRom& rom) {
  // Forty hex digits and the terminator.
  char hex[41];
  QvSha1Hex(rom.data(), rom.size(), hex);
  return hex;
}

void QvTestRomTrust(const QvTestRom& rom) { QvRomTestDigestSet(QvTestRomDigest(rom).c_str()); }
