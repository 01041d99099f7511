// A child process started from an argument vector (never through a shell),
// with its standard output and standard error on one pipe that the parent
// reads, its standard input the parent's, and a process group of its own so
// that stopping it also ends whatever it started.
#pragma once

#include <cstddef>

struct QvChild {
  int pid = -1;    // -1: none
  int outFd = -1;  // read end of the output pipe, -1 once closed
  int error = 0;   // the system's error code of a start that failed, else 0
};

// Flags of QvChildSpawn.
inline constexpr int kQvChildQuietStderr = 1;  // standard error to /dev/null, not the pipe

// argv ends with a null entry; argv[0] is found on PATH unless it holds a '/'.
// envSet: "NAME=value" entries (null-terminated list, or null) laid over the
// parent's environment for the child alone. cwd: the child's working folder,
// or null for the parent's. No other descriptor of the parent reaches the child.
// 1 on success; 0 when the child could not start, -1 when the pipe could not be
// made; either way the reason is in err and the error code in c->error.
int QvChildSpawn(QvChild* c, const char* const* argv, const char* const* envSet, const char* cwd, char* err,
                 size_t errSize, int flags = 0);

// Reads what the child wrote: bytes read, 0 at the end of its output, -1 on an error.
long QvChildRead(QvChild* c, void* buf, size_t size);

// Waits for the child to end and reaps it: its exit code, 128 + n when signal
// n ended it, -1 when it cannot be read.
int QvChildWait(QvChild* c);

// Asks the child's whole group to end (SIGTERM), gives it graceMs to do so,
// then kills what is left of the group (SIGKILL). Does not reap: QvChildWait does.
void QvChildStop(const QvChild* c, int graceMs);

// Closes the parent's end of the pipe.
void QvChildClose(QvChild* c);

// Finds an executable on PATH: 1 with its path in out, 0 when there is none
// or the path would not fit.
int QvFindOnPath(const char* name, char* out, size_t outSize);
