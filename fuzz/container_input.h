// The asset container a fuzz target reads from its input: the bytes after the
// first `skip` (which the target spends on its own choices), adopted as a
// container image. 0 for an input too short or over 1 MB, or one the
// container's checks refuse.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "data/asset_container.h"

inline int QvFuzzContainerAdopt(QvAssetContainer* c, const uint8_t* data, size_t size, size_t skip) {
  if (size < skip || size > (1u << 20)) return 0;
  const size_t n = size - skip;
  uint8_t* image = static_cast<uint8_t*>(malloc(n ? n : 1));
  if (!image) return 0;
  if (n) memcpy(image, data + skip, n);
  *c = QvAssetContainer{};
  return QvAssetAdopt(c, image, int32_t(n));
}
