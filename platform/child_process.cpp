#include "platform/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

// The parent's environment with each "NAME=value" of envSet replacing or adding its name.
static std::vector<std::string> ChildEnvironment(const char* const* envSet) {
  std::vector<std::string> env;
  for (char** e = environ; e && *e; e++) env.emplace_back(*e);
  for (const char* const* s = envSet; s && *s; s++) {
    const char* eq = strchr(*s, '=');
    if (!eq) continue;
    std::string name(*s, size_t(eq - *s) + 1);
    bool replaced = false;
    for (std::string& have : env)
      if (have.compare(0, name.size(), name) == 0) {
        have = *s;
        replaced = true;
      }
    if (!replaced) env.emplace_back(*s);
  }
  return env;
}

int QvChildSpawn(QvChild* c, const char* const* argv, const char* const* envSet, const char* cwd, char* err,
                 size_t errSize, int flags) {
  if (err && errSize) err[0] = 0;
  if (!c) return 0;
  c->pid = -1;
  c->outFd = -1;
  c->error = 0;
  if (!argv || !argv[0] || !argv[0][0]) {
    c->error = ENOENT;
    if (err) snprintf(err, errSize, "no program");
    return 0;
  }
  int fds[2];
  // Both ends close on exec: the child gets the write end only through dup2.
  if (pipe2(fds, O_CLOEXEC) != 0) {
    c->error = errno;
    if (err) snprintf(err, errSize, "pipe: %s", strerror(errno));
    return -1;
  }
  posix_spawn_file_actions_t fa;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&fa);
  posix_spawnattr_init(&attr);
  posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
  if (flags & kQvChildQuietStderr)
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  else
    posix_spawn_file_actions_adddup2(&fa, fds[1], 2);
  // Whatever else the parent holds open (a log, another child's pipe) stays out of the child.
  posix_spawn_file_actions_addclosefrom_np(&fa, 3);
  if (cwd && cwd[0]) posix_spawn_file_actions_addchdir_np(&fa, cwd);
  // A group of its own: a stop reaches the children it starts as well.
  posix_spawnattr_setpgroup(&attr, 0);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  sigset_t dfl;
  sigemptyset(&dfl);
  sigaddset(&dfl, SIGTERM);
  sigaddset(&dfl, SIGPIPE);
  sigaddset(&dfl, SIGINT);
  posix_spawnattr_setsigdefault(&attr, &dfl);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::vector<std::string> env = ChildEnvironment(envSet);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  pid_t pid = -1;
  int rc = posix_spawnp(&pid, argv[0], &fa, &attr, const_cast<char* const*>(argv), envp.data());
  posix_spawn_file_actions_destroy(&fa);
  posix_spawnattr_destroy(&attr);
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    c->error = rc;
    if (err) snprintf(err, errSize, "%s (error %d)", strerror(rc), rc);
    return 0;
  }
  c->pid = pid;
  c->outFd = fds[0];
  return 1;
}

long QvChildRead(QvChild* c, void* buf, size_t size) {
  if (!c || c->outFd < 0 || !buf) return -1;
  for (;;) {
    ssize_t n = read(c->outFd, buf, size);
    if (n >= 0) return long(n);
    if (errno != EINTR) return -1;
  }
}

int QvChildWait(QvChild* c) {
  if (!c || c->pid <= 0) return -1;
  int status = 0;
  pid_t r;
  do {
    r = waitpid(c->pid, &status, 0);
  } while (r < 0 && errno == EINTR);
  if (r != c->pid) return -1;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// 1 once the child has ended (it is not reaped here).
static int Ended(pid_t pid) {
  siginfo_t si;
  memset(&si, 0, sizeof si);
  if (waitid(P_PID, id_t(pid), &si, WEXITED | WNOHANG | WNOWAIT) != 0) return 1;
  return si.si_pid == pid;
}

void QvChildStop(const QvChild* c, int graceMs) {
  if (!c || c->pid <= 0) return;
  kill(-c->pid, SIGTERM);
  struct timespec tick = {0, 10 * 1000 * 1000};
  for (int waited = 0; waited < graceMs && !Ended(c->pid); waited += 10) nanosleep(&tick, nullptr);
  // What is left of the group (the child ignoring SIGTERM, or what it started) ends now.
  kill(-c->pid, SIGKILL);
}

void QvChildClose(QvChild* c) {
  if (!c || c->outFd < 0) return;
  close(c->outFd);
  c->outFd = -1;
}

int QvFindOnPath(const char* name, char* out, size_t outSize) {
  if (!name || !name[0] || !out || !outSize) return 0;
  out[0] = 0;
  // Looked up at each call: tests and the user may change PATH while the program runs.
  const char* path = getenv("PATH");
  if (!path) return 0;
  const char* p = path;
  for (;;) {
    const char* end = strchr(p, ':');
    size_t len = end ? size_t(end - p) : strlen(p);
    std::string dir = len ? std::string(p, len) : std::string(".");
    std::string full = dir + "/" + name;
    struct stat st;
    if (stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(full.c_str(), X_OK) == 0) {
      if (full.size() + 1 > outSize) return 0;
      memcpy(out, full.c_str(), full.size() + 1);
      return 1;
    }
    if (!end) return 0;
    p = end + 1;
  }
}
