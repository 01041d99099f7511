/*
 * Writes a raw picture and folds the result of each write and of the close into one status, so the
 * file is closed even after a short write. The selftest wrapper turns that status round into an
 * exit code.
 */
#include "run/raw_picture.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/le.h"
#include "base/note.h"

int QvRunRawPictureWrite(const char* path, const uint8_t* rgb, int32_t width, int32_t height) {
  if (!path || !*path || width <= 0 || height <= 0) return 0;
  FILE* out = fopen(path, "wb");
  if (!out) return 0;
  uint8_t head[8];
  QvPutLe32(head, uint32_t(width));
  QvPutLe32(head + 4, uint32_t(height));
  int ok = fwrite(head, 1, sizeof head, out) == sizeof head;
  // Widened before multiplying, so a large picture does not overflow int32_t; 256 x 224 gives
  // 172,032 bytes.
  const size_t bytes = size_t(width) * size_t(height) * 3;
  if (rgb) {
    ok &= fwrite(rgb, 1, bytes, out) == bytes;
  } else {
    const std::vector<uint8_t> black(bytes, 0);
    ok &= fwrite(black.data(), 1, bytes, out) == bytes;
  }
  // A full disk shows only at the flush.
  ok &= fclose(out) == 0;
  return ok;
}

int QvRunSelftestPictureWrite(const char* path, const uint8_t* rgb) {
  if (!path || !*path) return 0;
  // Cleared so that an older error is not reported when the write fails without setting errno.
  errno = 0;
  if (QvRunRawPictureWrite(path, rgb, 256, 224)) return 0;
  const int err = errno;
  QvNote("[run] cannot write the picture to %s: %s\n", path, err ? strerror(err) : "write failed");
  return 1;
}
