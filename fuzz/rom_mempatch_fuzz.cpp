// Arbitrary text as a QV_ROM_MEMPATCH value, applied to a small image that
// sits exactly in its own allocation: the patch must never write outside it,
// and it can change no more bytes than the value names.
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/note.h"
#include "data/rom_image.h"

static void Quiet(void*, const char*) {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  QvNoteSinkSet(Quiet, nullptr);
  // An environment value ends at its first zero byte.
  std::string value(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), size));
  // The image's length comes from the first byte, so short images and offsets
  // just past the end are both reached.
  int32_t len = size ? int32_t(data[0] % 64) : 16;
  uint8_t* image = static_cast<uint8_t*>(malloc(len ? size_t(len) : 1));
  if (!image) return 0;
  memset(image, 0x5A, size_t(len));
  // The value goes straight to the patch: setting the switch for each input
  // would grow the environment, which keeps every string it was given.
  int changed = QvRomMemPatchText(image, len, value.c_str());
  // Every byte counted took two digits of the value.
  if (changed < 0 || size_t(changed) > value.size() / 2) abort();
  free(image);
  return 0;
}
