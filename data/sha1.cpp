// The program's own SHA-1 (FIPS 180), used to recognise the supported dump.
// The check compares the digest's text, so only correctness matters here; the
// 4 MB dump is hashed once or twice a run.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "data/rom_image.h"

namespace {

constexpr uint32_t Rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

uint32_t Be32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// One 64-byte block into the five chaining words.
void Block(uint32_t h[5], const uint8_t* p) {
  uint32_t w[80];
  for (int t = 0; t < 16; t++) w[t] = Be32(p + 4 * t);
  for (int t = 16; t < 80; t++) w[t] = Rotl(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);
  uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
  for (int t = 0; t < 80; t++) {
    uint32_t f, k;
    if (t < 20) {
      f = (b & c) | (~b & d);
      k = 0x5A827999u;
    } else if (t < 40) {
      f = b ^ c ^ d;
      k = 0x6ED9EBA1u;
    } else if (t < 60) {
      f = (b & c) | (b & d) | (c & d);
      k = 0x8F1BBCDCu;
    } else {
      f = b ^ c ^ d;
      k = 0xCA62C1D6u;
    }
    uint32_t tmp = Rotl(a, 5) + f + e + k + w[t];
    e = d;
    d = c;
    c = Rotl(b, 30);
    b = a;
    a = tmp;
  }
  h[0] += a;
  h[1] += b;
  h[2] += c;
  h[3] += d;
  h[4] += e;
}

}  // namespace

void QvSha1Hex(const void* bytes, size_t len, char out[41]) {
  uint32_t h[5] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};
  const uint8_t* p = static_cast<const uint8_t*>(bytes);
  size_t whole = len / 64 * 64;
  for (size_t i = 0; i < whole; i += 64) Block(h, p + i);

  // The tail, $80, zeros and the 64-bit big-endian bit length: one final block
  // when the tail leaves room for the nine bytes (at most 55 bytes), else two.
  uint8_t last[128] = {};
  size_t rest = len - whole;
  if (rest) memcpy(last, p + whole, rest);
  last[rest] = 0x80;
  size_t tail = rest < 56 ? 64 : 128;
  uint64_t bits = uint64_t(len) * 8;
  for (int i = 0; i < 8; i++) last[tail - 1 - i] = uint8_t(bits >> (8 * i));
  Block(h, last);
  if (tail == 128) Block(h, last + 64);

  for (int i = 0; i < 5; i++) snprintf(out + 8 * i, 9, "%08x", unsigned(h[i]));
}
