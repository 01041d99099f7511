/*
 * Formats a message and gives it to the installed sink, or to standard error when none is set.
 */
#include "base/note.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

static QvNoteSinkFn g_sink = nullptr;
static void* g_user = nullptr;

void QvNoteSinkSet(QvNoteSinkFn fn, void* user) {
  g_sink = fn;
  g_user = user;
}

void QvNote(const char* fmt, ...) {
  char small[1024];
  va_list ap;
  va_start(ap, fmt);
  int n = vsnprintf(small, sizeof small, fmt, ap);
  va_end(ap);
  if (n < 0) return;
  char* text = small;
  // n leaves out the terminator, so 1,024 characters already need the heap. The first pass used up
  // ap, hence the second va_start.
  if (size_t(n) >= sizeof small) {
    text = static_cast<char*>(malloc(size_t(n) + 1));
    if (!text) return;
    va_start(ap, fmt);
    vsnprintf(text, size_t(n) + 1, fmt, ap);
    va_end(ap);
  }
  if (g_sink) {
    g_sink(g_user, text);
  } else {
    fputs(text, stderr);
    fflush(stderr);
  }
  if (text != small) free(text);
}
