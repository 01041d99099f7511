// CRC-32 (IEEE 802.3, reflected, as zlib and PNG use it) and 64-bit FNV-1a.
#pragma once

#include <cstddef>
#include <cstdint>

// Continues a running CRC: start with crc = 0.
uint32_t QvCrc32(uint32_t crc, const void* data, size_t len);

inline constexpr uint64_t kQvFnvBasis = 0xcbf29ce484222325ULL;
inline constexpr uint64_t kQvFnvPrime = 0x100000001b3ULL;

// Continues a running hash: start with h = kQvFnvBasis.
constexpr uint64_t QvFnv1a64(uint64_t h, const uint8_t* data, size_t len) {
  for (size_t i = 0; i < len; i++) h = (h ^ data[i]) * kQvFnvPrime;
  return h;
}

// 32-bit FNV-1a over a whole buffer (the frame hash of the test lines).
constexpr uint32_t QvFnv1a32(const uint8_t* data, size_t len) {
  uint32_t h = 0x811C9DC5u;
  for (size_t i = 0; i < len; i++) h = (h ^ data[i]) * 16777619u;
  return h;
}
