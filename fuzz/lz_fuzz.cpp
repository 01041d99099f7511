// Arbitrary bytes as a packet source: the decoder and the cost walk must stay
// inside the source and the decoder inside a small destination. Both buffers
// are heap blocks of exactly their size, so the sanitizer sees any overrun.
#include <cstdlib>
#include <cstring>

#include "data/lz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > (1u << 16)) return 0;
  // The first byte picks the capacity (0-255) and the second the packet's
  // offset in the rest.
  const int32_t cap = data[0];
  const size_t len = size - 2;
  const int32_t off = len ? int32_t(data[1] % (len + 1)) : 0;
  uint8_t* src = static_cast<uint8_t*>(malloc(len ? len : 1));
  uint8_t* dst = static_cast<uint8_t*>(malloc(size_t(cap ? cap : 1)));
  if (!src || !dst) {
    free(src);
    free(dst);
    return 0;
  }
  if (len) memcpy(src, data + 2, len);
  const int32_t n = QvLzDecompress(src, int32_t(len), dst, cap, off);
  if (n < 0 || n > cap) abort();
  volatile uint8_t sink = 0;
  for (int32_t i = 0; i < n; i++) sink = sink + dst[i];
  volatile int64_t c0 = QvLzCost(src, int32_t(len), off, 0);
  volatile int64_t c1 = QvLzCost(src, int32_t(len), off, 1);
  (void)c0;
  (void)c1;
  free(src);
  free(dst);
  return 0;
}
