// Runs a program as a child process for tests: its arguments, an environment
// of the test's choosing (nothing inherited), a working folder and standard
// input from /dev/null; collects standard output and standard error apart and
// the exit code. A child that outlives its time is killed, so a test cannot hang.
#pragma once

#include <string>
#include <vector>

struct QvTestChild {
  int exitCode = -1;  // the child's exit code; 128 + n when signal n ended it; -1 not started
  std::string out;    // standard output
  std::string err;    // standard error
  bool timedOut = false;  // killed after timeoutSeconds
};

inline constexpr int kQvTestChildTimeoutSeconds = 120;

// argv[0] is path; env entries are "NAME=value".
QvTestChild QvTestChildRun(const std::string& path, const std::vector<std::string>& args,
                           const std::vector<std::string>& env, const std::string& cwd,
                           int timeoutSeconds = kQvTestChildTimeoutSeconds);
