/*
 * Starts small shell scripts through the child-process calls and checks their pipe output, exit
 * codes, environment, open descriptors and how they are stopped. The usual path is to write a
 * script into a fresh test folder, spawn it, read the pipe to its end, close it and then wait for
 * the exit code. Reading comes before waiting because a child blocked on a full pipe would not
 * exit. The stop tests first read only the line that a script prints once its trap is set, so the
 * signal cannot arrive too early.
 */
#include "platform/child_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "support/temp_files.h"

namespace {

std::string WriteScript(const QvTestDir& dir, const char* name, const std::string& body) {
  std::string path = dir.File(name);
  // The temporary stream is closed at the end of this statement, so the whole script is on file
  // before it is made executable and started.
  std::ofstream(path) << "#!/bin/sh\n" << body;
  chmod(path.c_str(), 0755);
  return path;
}

std::string ReadAll(QvChild* c) {
  std::string all;
  char buf[256];
  long n;
  while ((n = QvChildRead(c, buf, sizeof buf)) > 0) all.append(buf, size_t(n));
  return all;
}

std::string Slurp(const std::string& path) {
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Gone, or a zombie that its new parent has not reaped yet.
bool Ended(int pid) {
  // Signal 0 delivers nothing and only asks whether the process can be signalled.
  if (kill(pid, 0) != 0) return true;
  std::string stat = Slurp("/proc/" + std::to_string(pid) + "/stat");
  // The program name stands in parentheses and may itself hold spaces or a ')', so the search runs
  // from the end. In "12 (sleep) Z 1" the last ')' is at 9 and the state letter at 11. An empty
  // text, from a process that vanished after the kill check, counts as ended.
  size_t close = stat.rfind(')');
  return close == std::string::npos || (close + 2 < stat.size() && stat[close + 2] == 'Z');
}

// Polls until pred holds or about ten seconds have passed.
template <class Pred>
bool Eventually(Pred pred) {
  for (int i = 0; i < 1000; i++) {
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // One more look, for a condition that came true during the last sleep.
  return pred();
}

struct ExitCase {
  const char* body;
  int code;
  const char* output;
};

class ChildExit : public ::testing::TestWithParam<ExitCase> {};

TEST_P(ChildExit, BothStreamsArriveOnThePipeAndTheExitCodeIsKept) {
  QvTestDir dir;
  std::string prog = WriteScript(dir, "kid", GetParam().body);
  const char* argv[] = {prog.c_str(), nullptr};
  QvChild c;
  char err[128];
  ASSERT_EQ(QvChildSpawn(&c, argv, nullptr, nullptr, err, sizeof err), 1) << err;
  EXPECT_EQ(ReadAll(&c), GetParam().output);
  QvChildClose(&c);
  EXPECT_EQ(QvChildWait(&c), GetParam().code);
}

// The first case has a fixed order because one script writes both lines in turn to the same pipe.
// The last script kills itself and so leaves no exit code of its own: the wait reports 128 plus
// the signal number, here 137.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChildExit,
    ::testing::Values(ExitCase{"echo out; echo err >&2; exit 0\n", 0, "out\nerr\n"},
                      ExitCase{"echo failed >&2; exit 1\n", 1, "failed\n"},
                      ExitCase{"printf 'no line feed'; exit 7\n", 7, "no line feed"},
                      ExitCase{"kill -9 $$\n", 128 + 9, ""}));

TEST(ChildProcess, ArgumentsReachTheChildLiterallyWithoutAShell) {
  QvTestDir dir;
  std::string prog = WriteScript(dir, "args", "for a in \"$@\"; do echo \"[$a]\"; done\n");
  std::string marker = dir.File("made");
  // If a shell expanded this text, either the substitution or the command after the semicolon
  // would create the marker file, whose absence is checked at the end.
  std::string inject = "$(touch " + marker + "); touch " + marker;
  const char* argv[] = {prog.c_str(), inject.c_str(), "two words", "*", nullptr};
  QvChild c;
  ASSERT_EQ(QvChildSpawn(&c, argv, nullptr, nullptr, nullptr, 0), 1);
  EXPECT_EQ(ReadAll(&c), "[" + inject + "]\n[two words]\n[*]\n");
  QvChildClose(&c);
  EXPECT_EQ(QvChildWait(&c), 0);
  EXPECT_NE(access(marker.c_str(), F_OK), 0);
}

TEST(ChildProcess, TheEnvironmentIsLaidOverTheParentsForTheChildAlone) {
  QvTestDir dir;
  QvTestEnv kept("QV_CHILD_KEPT", "parent");
  QvTestEnv replaced("QV_CHILD_REPLACED", "old");
  std::string prog = WriteScript(dir, "env", "echo \"$QV_CHILD_KEPT $QV_CHILD_REPLACED $QV_CHILD_NEW\"; pwd\n");
  const char* argv[] = {prog.c_str(), nullptr};
  const char* env[] = {"QV_CHILD_REPLACED=new", "QV_CHILD_NEW=added", nullptr};
  QvChild c;
  ASSERT_EQ(QvChildSpawn(&c, argv, env, dir.path.c_str(), nullptr, 0), 1);
  char real[4096];
  // The test folder may be reached through a symbolic link, while the new shell's pwd prints the
  // resolved path.
  ASSERT_NE(realpath(dir.path.c_str(), real), nullptr);
  EXPECT_EQ(ReadAll(&c), std::string("parent new added\n") + real + "\n");
  QvChildClose(&c);
  QvChildWait(&c);
  // The parent's own variables must come through the spawn unchanged.
  EXPECT_STREQ(getenv("QV_CHILD_REPLACED"), "old");
  EXPECT_EQ(getenv("QV_CHILD_NEW"), nullptr);
}

TEST(ChildProcess, AProgramThatCannotStartSaysWhy) {
  const char* argv[] = {"qv-no-such-program-anywhere", nullptr};
  QvChild c;
  char err[128] = "x";
  EXPECT_EQ(QvChildSpawn(&c, argv, nullptr, nullptr, err, sizeof err), 0);
  EXPECT_EQ(c.pid, -1);
  EXPECT_EQ(c.outFd, -1);
  EXPECT_NE(std::string(err).find("error"), std::string::npos) << err;
  EXPECT_EQ(c.error, ENOENT);
  // An argument list that starts with its terminator names no program and is refused too.
  const char* none[] = {nullptr};
  EXPECT_EQ(QvChildSpawn(&c, none, nullptr, nullptr, err, sizeof err), 0);
}

TEST(ChildProcess, NoOtherDescriptorOfTheParentReachesTheChild) {
  QvTestDir dir;
  // A file the parent holds open without close-on-exec, like a log opened with fopen.
  int fd = open(dir.File("held").c_str(), O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(fd, 0);
  // A fixed number lets the script look for exactly this descriptor. The copy made by dup2 does
  // not have close-on-exec set, so it would survive an exec unless the spawn closes it.
  ASSERT_EQ(dup2(fd, 50), 50);
  close(fd);
  std::string prog = WriteScript(dir, "fds", "if [ -e /proc/$$/fd/50 ]; then echo open; else echo closed; fi\n");
  const char* argv[] = {prog.c_str(), nullptr};
  QvChild c;
  ASSERT_EQ(QvChildSpawn(&c, argv, nullptr, nullptr, nullptr, 0), 1);
  EXPECT_EQ(ReadAll(&c), "closed\n");
  QvChildClose(&c);
  EXPECT_EQ(QvChildWait(&c), 0);
  close(50);
}

TEST(ChildProcess, AQuietStderrLeavesOnlyStandardOutputOnThePipe) {
  QvTestDir dir;
  std::string prog = WriteScript(dir, "both", "echo warning >&2; echo out; echo more >&2\n");
  const char* argv[] = {prog.c_str(), nullptr};
  QvChild c;
  // Without the flag the pipe would carry all three lines, as the exit cases above show for both
  // streams.
  ASSERT_EQ(QvChildSpawn(&c, argv, nullptr, nullptr, nullptr, 0, kQvChildQuietStderr), 1);
  EXPECT_EQ(ReadAll(&c), "out\n");
  QvChildClose(&c);
  EXPECT_EQ(QvChildWait(&c), 0);
}

TEST(ChildProcess, StopEndsAChildThatIgnoresSigtermAndEverythingItStarted) {
  QvTestDir dir;
  std::string grandPid = dir.File("grand.pid");
  std::string prog = WriteScript(dir, "stubborn",
                                 "trap '' TERM\n"
                                 "(trap '' TERM; while :; do sleep 1; done) &\n"
                                 "echo $! > " + grandPid + "\n"
                                 "echo started\n"
                                 "while :; do sleep 1; done\n");
  const char* argv[] = {prog.c_str(), nullptr};
  QvChild c;
  ASSERT_EQ(QvChildSpawn(&c, argv, nullptr, nullptr, nullptr, 0), 1);
  char buf[16];
  // The script stores the background process's pid before it prints, so once this read returns the
  // pid file is complete.
  ASSERT_GT(QvChildRead(&c, buf, sizeof buf), 0);
  int grand = atoi(Slurp(grandPid).c_str());
  ASSERT_GT(grand, 0);
  // Guards against an empty success: the process must be alive before the stop for its later end
  // to mean anything.
  ASSERT_FALSE(Ended(grand));
  QvChildStop(&c, 100);
  // 137 shows that the child was killed by force, since its trap ignores the milder signal.
  EXPECT_EQ(QvChildWait(&c), 128 + SIGKILL);
  // The background process is not the test's own child and cannot be waited for here, so its end
  // is polled.
  EXPECT_TRUE(Eventually([&] { return Ended(grand); }));
  // The pipe's last writer is gone, so reading ends.
  EXPECT_EQ(ReadAll(&c), "");
  QvChildClose(&c);
}

TEST(ChildProcess, StopGivesAChildThatHeedsSigtermItsGrace) {
  QvTestDir dir;
  // A shell runs a trap only after its current foreground command ends, so the short sleep keeps
  // the answer to the signal quick.
  std::string prog = WriteScript(dir, "polite", "trap 'exit 3' TERM\necho up\nwhile :; do sleep 0.05; done\n");
  const char* argv[] = {prog.c_str(), nullptr};
  QvChild c;
  ASSERT_EQ(QvChildSpawn(&c, argv, nullptr, nullptr, nullptr, 0), 1);
  char buf[8];
  ASSERT_GT(QvChildRead(&c, buf, sizeof buf), 0);
  QvChildStop(&c, 5000);
  // The trap's own code, and not 137, proves that the child ended by itself within its grace.
  EXPECT_EQ(QvChildWait(&c), 3);
  QvChildClose(&c);
}

TEST(FindOnPath, FindsAnExecutableAndRefusesOneThatDoesNotFit) {
  QvTestDir dir;
  std::string tool = WriteScript(dir, "qv-tool", "exit 0\n");
  std::string plain = dir.File("qv-plain");
  std::ofstream(plain) << "not executable";
  // The first folder does not exist, so the search must go on to the second.
  QvTestEnv path("PATH", ("/nonexistent:" + dir.path).c_str());
  char out[4096];
  ASSERT_EQ(QvFindOnPath("qv-tool", out, sizeof out), 1);
  EXPECT_EQ(std::string(out), tool);
  EXPECT_EQ(QvFindOnPath("qv-plain", out, sizeof out), 0);
  EXPECT_EQ(QvFindOnPath("qv-missing", out, sizeof out), 0);
  // Eight bytes would just hold the bare name and its terminator, but not the full path. The
  // result must be a refusal with an empty string, not a shortened path.
  char small[8];
  EXPECT_EQ(QvFindOnPath("qv-tool", small, sizeof small), 0);
  EXPECT_EQ(small[0], 0);
}

}  // namespace
