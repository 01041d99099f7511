/*
 * Starts a program with its output on two pipes, reads both together until they close, then
 * collects its exit status. One monotonic start time limits both the reading and the waiting.
 * Failure to create the pipes or to fork returns the default result, with exit code -1.
 */
#include "support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>

// The pointers lead into the strings of texts, which must stay alive and unchanged until execve;
// the final null ends the list as execve requires.
static std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> out;
  for (std::string& t : texts) out.push_back(t.data());
  out.push_back(nullptr);
  return out;
}

static long ElapsedMs(const timespec& start) {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return long(now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
}

QvTestChild QvTestChildRun(const std::string& path, const std::vector<std::string>& args,
                           const std::vector<std::string>& env, const std::string& cwd, int timeoutSeconds) {
  QvTestChild r;
  int outPipe[2], errPipe[2];
  if (pipe(outPipe) != 0) return r;
  if (pipe(errPipe) != 0) {
    close(outPipe[0]);
    close(outPipe[1]);
    return r;
  }
  std::vector<std::string> argTexts{path};
  argTexts.insert(argTexts.end(), args.begin(), args.end());
  std::vector<std::string> envTexts = env;
  // Both lists are built before the fork, so the child allocates no memory between fork and
  // execve.
  std::vector<char*> argv = Pointers(argTexts);
  std::vector<char*> envp = Pointers(envTexts);
  pid_t pid = fork();
  if (pid == 0) {
    int in = open("/dev/null", O_RDONLY);
    if (in >= 0) {
      dup2(in, 0);
      close(in);
    }
    dup2(outPipe[1], 1);
    dup2(errPipe[1], 2);
    close(outPipe[0]);
    close(outPipe[1]);
    close(errPipe[0]);
    close(errPipe[1]);
    // A failed folder change shows up as exit code 126 and a failed execve as 127, so a program
    // returning these itself looks the same.
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
    execve(path.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  // The parent must drop its write ends: while one stays open, read never reports the end of the
  // output.
  close(outPipe[1]);
  close(errPipe[1]);
  if (pid < 0) {
    close(outPipe[0]);
    close(errPipe[0]);
    return r;
  }
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&r.out, &r.err};
  timespec start{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  const long limitMs = long(timeoutSeconds) * 1000;
  int openPipes = 2;
  while (openPipes > 0) {
    long elapsedMs = ElapsedMs(start);
    if (elapsedMs >= limitMs) {
      kill(pid, SIGKILL);
      r.timedOut = true;
      break;
    }
    long waitMs = limitMs - elapsedMs;
    // Both pipes are watched at once, since a child blocked on a full pipe nobody reads would
    // never finish the other.
    int ready = poll(fds, 2, int(waitMs > 1000 ? 1000 : waitMs));
    if (ready < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int k = 0; k < 2; k++) {
      if (fds[k].fd < 0 || !(fds[k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buf[4096];
      ssize_t n = read(fds[k].fd, buf, sizeof buf);
      if (n > 0) {
        sinks[k]->append(buf, size_t(n));
      } else if (n == 0 || errno != EINTR) {
        close(fds[k].fd);
        // poll skips negative descriptors, and the closing loop below skips them too.
        fds[k].fd = -1;
        openPipes--;
      }
    }
  }
  for (pollfd& f : fds)
    if (f.fd >= 0) close(f.fd);
  // A child that closed its output may still run: it gets the rest of its time.
  int status = 0;
  for (;;) {
    // After a kill the wait may block, as SIGKILL ends the child; before that it polls, so the
    // time limit can still be checked.
    pid_t got = waitpid(pid, &status, r.timedOut ? 0 : WNOHANG);
    if (got == pid) break;
    if (got < 0 && errno != EINTR) return r;
    if (got == 0 && ElapsedMs(start) >= limitMs) {
      kill(pid, SIGKILL);
      r.timedOut = true;
      continue;
    }
    if (got == 0) usleep(5000);
  }
  if (WIFEXITED(status)) r.exitCode = WEXITSTATUS(status);
  else if (WIFSIGNALED(status)) r.exitCode = 128 + WTERMSIG(status);
  return r;
}
