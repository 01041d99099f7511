/*
 * Loads a file into one heap block, checking its length against the cap before allocating.
 */
#include "base/file_read.h"

#include <cstdio>
#include <cstdlib>

uint8_t* QvFileRead(const char* path, long max_len, long* len) {
  if (len) *len = 0;
  if (!path) return nullptr;
  FILE* f = fopen(path, "rb");
  if (!f) return nullptr;
  long n = -1;
  if (fseek(f, 0, SEEK_END) == 0) n = ftell(f);
  if (n < 0 || n > max_len || fseek(f, 0, SEEK_SET) != 0) {
    fclose(f);
    return nullptr;
  }
  // malloc(0) may return null, which would pass for a failure, so an empty file asks for one byte.
  uint8_t* buf = static_cast<uint8_t*>(malloc(n > 0 ? size_t(n) : 1));
  if (!buf) {
    fclose(f);
    return nullptr;
  }
  size_t got = n > 0 ? fread(buf, 1, size_t(n), f) : 0;
  fclose(f);
  if (got != size_t(n)) {
    free(buf);
    return nullptr;
  }
  if (len) *len = n;
  return buf;
}
