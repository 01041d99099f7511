// Little-endian reads and writes on byte buffers. The caller checks bounds.
#pragma once

#include <cstdint>

// Shifts make the result independent of host byte order and alignment: 34 12 gives 0x1234.
inline uint16_t QvLe16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t QvLe24(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16); }
// Each byte is widened first, since a p[3] of 0x80 or more shifted as an int would reach the sign
// bit.
inline uint32_t QvLe32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline uint64_t QvLe64(const uint8_t* p) { return uint64_t(QvLe32(p)) | (uint64_t(QvLe32(p + 4)) << 32); }

inline void QvPutLe16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
// Bits 24 to 31 of v are dropped.
inline void QvPutLe24(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
}
inline void QvPutLe32(uint8_t* p, uint32_t v) {
  QvPutLe16(p, uint16_t(v));
  QvPutLe16(p + 2, uint16_t(v >> 16));
}
inline void QvPutLe64(uint8_t* p, uint64_t v) {
  QvPutLe32(p, uint32_t(v));
  QvPutLe32(p + 4, uint32_t(v >> 32));
}
