#include "support/xvfb_display.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

static bool QvXvfbFindProgram(std::string* path) {
  const char* dirs = getenv("PATH");
  std::string list = dirs && *dirs ? dirs : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find(':', start);
    if (end == std::string::npos) end = list.size();
    std::string candidate = list.substr(start, end - start) + "/Xvfb";
    if (access(candidate.c_str(), X_OK) == 0) {
      *path = candidate;
      return true;
    }
    start = end + 1;
  }
  return false;
}

static void QvXvfbRestore(const char* name, bool had, const std::string& old) {
  if (had) setenv(name, old.c_str(), 1);
  else unsetenv(name);
}

static double QvXvfbNowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (double)ts.tv_sec * 1000.0 + (double)ts.tv_nsec / 1e6;
}

// Under an X server SDL's video makes Mesa load its software driver, and
// Mesa unloads it again (more than once per run); the memory its globals
// still hold would then look leaked to LeakSanitizer. Kept mapped for the rest
// of the process (when it is installed), that memory stays reachable, and
// leaks of the code under test are still found.
static void QvXvfbPinMesaDriver() {
  static void* pinned = dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_NOW | RTLD_NODELETE);
  (void)pinned;
}

int QvTestXvfb::Start(int timeoutMs) {
  if (pid > 0) return kQvXvfbOk;
  QvXvfbPinMesaDriver();
  std::string program;
  if (!QvXvfbFindProgram(&program)) {
    why = "Xvfb is not installed (no Xvfb on PATH)";
    return kQvXvfbNoProgram;
  }
  int fds[2];
  if (pipe(fds) != 0) {
    why = std::string("pipe failed: ") + strerror(errno);
    return kQvXvfbNoStart;
  }
  fcntl(fds[0], F_SETFD, FD_CLOEXEC);
  char fdText[16];
  snprintf(fdText, sizeof fdText, "%d", fds[1]);
  pid_t child = fork();
  if (child < 0) {
    close(fds[0]);
    close(fds[1]);
    why = std::string("fork failed: ") + strerror(errno);
    return kQvXvfbNoStart;
  }
  if (child == 0) {
    int devnull = open("/dev/null", O_RDWR);
    if (devnull >= 0) {
      dup2(devnull, 0);
      dup2(devnull, 1);
      dup2(devnull, 2);
    }
    execl(program.c_str(), "Xvfb", "-displayfd", fdText, "-screen", "0", "1024x768x24", "-nolisten", "tcp",
          (char*)nullptr);
    _exit(127);
  }
  close(fds[1]);
  pid = child;
  // Xvfb writes the display number and a newline once it accepts clients.
  std::string text;
  bool eof = false;
  double deadline = QvXvfbNowMs() + timeoutMs;
  while (text.find('\n') == std::string::npos) {
    int left = (int)(deadline - QvXvfbNowMs());
    if (left <= 0) break;
    pollfd pfd{fds[0], POLLIN, 0};
    int r = poll(&pfd, 1, left);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    char buf[32];
    ssize_t n = read(fds[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {  // the server ended without naming a display
      eof = true;
      break;
    }
    text.append(buf, (size_t)n);
  }
  close(fds[0]);
  if (text.find('\n') == std::string::npos) {
    int status = 0;
    // A server that closed the pipe is ending: give it a moment to be reaped.
    bool ended = waitpid(pid, &status, WNOHANG) == pid;
    for (int i = 0; !ended && eof && i < 100; i++) {
      usleep(10000);
      ended = waitpid(pid, &status, WNOHANG) == pid;
    }
    std::string how = WIFEXITED(status) ? "exit status " + std::to_string(WEXITSTATUS(status))
                                        : "signal " + std::to_string(WTERMSIG(status));
    why = ended ? "Xvfb ended without naming a display (" + how + ")"
                : "Xvfb named no display within " + std::to_string(timeoutMs) + " ms";
    if (!ended) Stop();
    pid = -1;
    return ended ? kQvXvfbNoStart : kQvXvfbTimeout;
  }
  display = atoi(text.c_str());
  const char* d = getenv("DISPLAY");
  hadDisplay = d != nullptr;
  oldDisplay = d ? d : "";
  const char* s = getenv("LIBGL_ALWAYS_SOFTWARE");
  hadSoftware = s != nullptr;
  oldSoftware = s ? s : "";
  std::string name = ":" + std::to_string(display);
  setenv("DISPLAY", name.c_str(), 1);
  setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
  return kQvXvfbOk;
}

void QvTestXvfb::Stop() {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  int status = 0;
  // A server that ignores the request is killed after two seconds.
  double deadline = QvXvfbNowMs() + 2000.0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (QvXvfbNowMs() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      break;
    }
    usleep(10000);
  }
  pid = -1;
  if (display >= 0) {
    QvXvfbRestore("DISPLAY", hadDisplay, oldDisplay);
    QvXvfbRestore("LIBGL_ALWAYS_SOFTWARE", hadSoftware, oldSoftware);
  }
  display = -1;
}

QvTestXvfb::~QvTestXvfb() { Stop(); }
