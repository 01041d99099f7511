/*
 * Redirects the stdout and stderr descriptors to the null device and later restores them from
 * duplicates, with all state in one static record. The first call scans the environment and opens
 * the device; if no name matches or the open fails, nullFd stays negative and later calls return
 * at once. The test-only reset unmutes before it closes the device and clears the record.
 */
#include "field/trace_mute.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/null_device.h"

extern char** environ;

namespace {
struct Mute {
  bool scanned;
  int nullFd;     // -1: muting is off for this process
  bool muted;
  int savedOut;   // the duplicates of descriptors 1 and 2 while muted
  int savedErr;
};
}  // namespace
static Mute g_mute{false, -1, false, -1, -1};

// A variable whose name (up to 95 characters) holds "TRACE".
static bool TraceNamed() {
  if (!environ) return false;
  for (char** e = environ; *e; e++) {
    char name[96];
    size_t k = 0;
    for (const char* p = *e; *p && *p != '=' && k < sizeof name - 1; p++) name[k++] = *p;
    name[k] = 0;
    if (strstr(name, "TRACE")) return true;
  }
  return false;
}

void QvFieldTraceMute(int on) {
  if (!g_mute.scanned) {
    g_mute.scanned = true;
    if (TraceNamed()) g_mute.nullFd = open(QvPlatformNullDevice(), O_WRONLY);
  }
  if (g_mute.nullFd < 0) return;
  // Nested or unmatched calls would lose the real descriptors for good.
  if (on ? g_mute.muted : !g_mute.muted) return;
  // Buffered text belongs to the stream, not the descriptor, so it must leave before the switch or
  // it would come out on the wrong side.
  fflush(stdout);
  fflush(stderr);
  if (on) {
    g_mute.savedOut = dup(fileno(stdout));
    g_mute.savedErr = dup(fileno(stderr));
    // With only one duplicate made, a stream could not be put back, so muting is given up and
    // muted stays false.
    if (g_mute.savedOut < 0 || g_mute.savedErr < 0) {
      if (g_mute.savedOut >= 0) close(g_mute.savedOut);
      if (g_mute.savedErr >= 0) close(g_mute.savedErr);
      g_mute.savedOut = g_mute.savedErr = -1;
      return;
    }
    dup2(g_mute.nullFd, fileno(stdout));
    dup2(g_mute.nullFd, fileno(stderr));
    g_mute.muted = true;
    return;
  }
  dup2(g_mute.savedOut, fileno(stdout));
  dup2(g_mute.savedErr, fileno(stderr));
  close(g_mute.savedOut);
  close(g_mute.savedErr);
  g_mute.savedOut = g_mute.savedErr = -1;
  g_mute.muted = false;
}

void QvFieldTraceMuteTestReset() {
  QvFieldTraceMute(0);
  if (g_mute.nullFd >= 0) close(g_mute.nullFd);
  g_mute = Mute{false, -1, false, -1, -1};
}
