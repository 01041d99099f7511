/*
 * Copies a name, swapping in the process id, and keeps one byte for the terminator.
 */
#include "base/pid_name.h"

#include <unistd.h>

#include <cstdio>

void QvNameWithPid(const char* value, char* out, size_t cap) {
  if (!out || cap == 0) return;
  char pid[24];
  int pn = snprintf(pid, sizeof pid, "%ld", long(getpid()));
  size_t o = 0;
  for (const char* p = value ? value : ""; *p && o + 1 < cap;) {
    if (p[0] == '%' && p[1] == 'd') {
      // The id itself may be cut: "a%d" with cap 4 and id 1234 gives "a12".
      for (int i = 0; i < pn && o + 1 < cap; i++) out[o++] = pid[i];
      p += 2;
    } else {
      out[o++] = *p++;
    }
  }
  out[o] = '\0';
}
