// Replaces a file only with a whole new one: the bytes go to "<path>.tmp"
// beside it, are synced, and are renamed over the file only when every write
// succeeded; otherwise the temporary goes and the old file stays as it was.
#pragma once

#include <cstddef>

struct QvFileChunk {
  const void* bytes;
  size_t len;
};

// The chunks in order; 1 when the file at path now holds them, else 0.
int QvFileReplace(const char* path, const QvFileChunk* chunks, int count);
