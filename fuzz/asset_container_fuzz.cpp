// Arbitrary bytes as a container file image: the open's checks must hold every
// later find and record read inside the image.
#include <cstdlib>
#include <cstring>

#include "data/asset_container.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  uint8_t* image = static_cast<uint8_t*>(malloc(size ? size : 1));
  if (!image) return 0;
  if (size) memcpy(image, data, size);
  QvAssetContainer c{};
  if (!QvAssetAdopt(&c, image, int32_t(size))) return 0;
  // Probe the keys the directory names, and record lists in every payload.
  for (uint32_t k = 0; k < c.count && k < 64; k++) {
    const uint8_t* e = c.image + kQvAssetHeaderSize + 16 * k;
    uint32_t kind, index, got = 0;
    memcpy(&kind, e, 4);
    memcpy(&index, e + 4, 4);
    const uint8_t* p = QvAssetFind(&c, kind, index, &got);
    volatile uint8_t sink = 0;
    for (uint32_t i = 0; p && i < got; i++) sink = sink + p[i];
    for (int n = -1; n < 4; n++) {
      uint32_t len = 0;
      const uint8_t* r = QvAssetRecord(&c, kind, index, n, &len);
      for (uint32_t i = 0; r && i < len; i++) sink = sink + r[i];
    }
  }
  QvAssetClose(&c);
  return 0;
}
