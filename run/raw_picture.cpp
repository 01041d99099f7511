#include "run/raw_picture.h"

#include <cstdio>
#include <vector>

#include "base/le.h"

int QvRunRawPictureWrite(const char* path, const uint8_t* rgb, int32_t width, int32_t height) {
  if (!path || !*path || width <= 0 || height <= 0) return 0;
  FILE* out = fopen(path, "wb");
  if (!out) return 0;
  uint8_t head[8];
  QvPutLe32(head, uint32_t(width));
  QvPutLe32(head + 4, uint32_t(height));
  fwrite(head, 1, sizeof head, out);
  const size_t bytes = size_t(width) * size_t(height) * 3;
  if (rgb) {
    fwrite(rgb, 1, bytes, out);
  } else {
    const std::vector<uint8_t> black(bytes, 0);
    fwrite(black.data(), 1, bytes, out);
  }
  fclose(out);
  return 1;
}
