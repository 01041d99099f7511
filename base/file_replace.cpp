#include "base/file_replace.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

// Every byte to fd: 1, or 0 on any failure (a full disk, a size limit).
static int WriteAll(int fd, const void* bytes, size_t len) {
  const char* p = static_cast<const char*>(bytes);
  size_t done = 0;
  while (done < len) {
    ssize_t n = write(fd, p + done, len - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return 0;
    done += size_t(n);
  }
  return 1;
}

int QvFileReplace(const char* path, const QvFileChunk* chunks, int count) {
  if (!path || !*path || (count > 0 && !chunks)) return 0;
  const std::string temp = std::string(path) + ".tmp";
  // A leftover of an earlier write that failed half-way is replaced; the new
  // one is made afresh so that a link there is never followed.
  unlink(temp.c_str());
  const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return 0;
  int ok = 1;
  for (int k = 0; ok && k < count; k++) ok = WriteAll(fd, chunks[k].bytes, chunks[k].len);
  ok = ok && fsync(fd) == 0;
  if (close(fd) != 0) ok = 0;
  if (ok && rename(temp.c_str(), path) != 0) ok = 0;
  if (!ok) {
    // The caller may name the failure: the clean-up keeps its cause.
    const int err = errno;
    unlink(temp.c_str());
    errno = err;
  }
  return ok;
}
