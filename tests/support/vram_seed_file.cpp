/*
 * Builds seeder input in memory: a byte pattern that repeats every 256 bytes, and a state file
 * with a 16-byte header before its payload.
 */
#include "support/vram_seed_file.h"

#include <cstring>

#include "base/hash.h"
#include "base/le.h"

std::vector<uint8_t> QvTestVramBytes(size_t n, uint8_t salt) {
  std::vector<uint8_t> v(n);
  for (size_t k = 0; k < n; k++) v[k] = uint8_t(k * 7 + salt);
  return v;
}

std::vector<uint8_t> QvTestOracleState(size_t payloadBytes, const std::vector<uint8_t>& vram, uint32_t version,
                                       uint32_t crc) {
  std::vector<uint8_t> file(16 + payloadBytes, 0);
  memcpy(file.data(), "QVLS", 4);
  const size_t at = 131537;
  for (size_t k = 0; k < vram.size() && at + k < payloadBytes; k++) file[16 + at + k] = vram[k];
  QvPutLe32(&file[4], version);
  QvPutLe32(&file[8], uint32_t(payloadBytes));
  // The sum is taken after the video memory is in place; a nonzero crc is stored as given, which
  // allows a mismatch.
  QvPutLe32(&file[12], crc ? crc : QvCrc32(0, file.data() + 16, payloadBytes));
  return file;
}
