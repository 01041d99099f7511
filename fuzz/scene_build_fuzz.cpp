// Arbitrary bytes as an asset container: the scene built from its records must
// stay inside every record it reads, and composing it inside the scene's maps.
#include <cstdlib>
#include <cstring>

#include "base/le.h"
#include "data/asset_container.h"
#include "render/scene.h"
#include "render/scene_compose.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  uint8_t* image = static_cast<uint8_t*>(malloc(size ? size : 1));
  if (!image) return 0;
  if (size) memcpy(image, data, size);
  QvAssetContainer c{};
  if (!QvAssetAdopt(&c, image, int32_t(size))) return 0;
  // The location is the index of the first location header, if any.
  int32_t location = 0;
  for (uint32_t k = 0; k < c.count; k++) {
    const uint8_t* e = c.image + kQvAssetHeaderSize + 16 * size_t(k);
    if (QvLe32(e) == kQvAssetLocationHeader) {
      location = int32_t(QvLe32(e + 4));
      break;
    }
  }
  if (QvScene* s = QvSceneNew(&c, location, 0)) {
    int32_t w = 0, h = 0;
    uint8_t* fg = nullptr;
    // Large maps are legal but slow to compose; the checks are the same.
    if (QvSceneMapSize(s, &w, &h) && w <= 64 && h <= 64) {
      free(QvSceneBakeMain(s, &w, &h, &fg));
      free(fg);
    }
    QvSceneFree(s);
  }
  QvAssetClose(&c);
  return 0;
}
