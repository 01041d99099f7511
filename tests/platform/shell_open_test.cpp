/*
 * Runs the folder opener and the file dialog against fake programs instead of a real desktop. A
 * test writes scripts under the tools' names into a temporary folder, puts that folder first on
 * PATH, makes the call, and checks the result and often the arguments a script recorded. The
 * system folders stay on PATH behind it because the scripts need mv. Tests for a missing tool use
 * an empty folder as the whole PATH, so that an installed tool is not found.
 */
#include "platform/shell_open.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "support/temp_files.h"

namespace {

// A fake program on PATH that writes each argument on a line of its own to
// <dir>/<name>.args, then prints what `print` says and exits with `code`.
void FakeTool(const QvTestDir& bin, const char* name, const std::string& print, int code) {
  std::string path = bin.File(name);
  // The arguments go to a .part file that is then renamed, so whoever finds the .args file finds
  // it complete. The text to print is set between single quotes and must not contain one.
  std::ofstream(path) << "#!/bin/sh\n"
                      << "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > " << bin.File(name) << ".part\n"
                      << "mv " << bin.File(name) << ".part " << bin.File(name) << ".args\n"
                      << "printf '%s' '" << print << "'\n"
                      << "exit " << code << "\n";
  chmod(path.c_str(), 0755);
}

std::string Slurp(const std::string& path) {
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// The opened program may still be running when QvShellOpen returns, so this polls for about ten
// seconds. The text returned on a timeout matches no expected content and shows up in the failure
// message.
std::string WaitForFile(const std::string& path) {
  for (int i = 0; i < 1000; i++) {
    std::ifstream f(path);
    if (f) return Slurp(path);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return "(never written)";
}

TEST(ShellOpen, RunsXdgOpenWithTheFolderAsOneArgument) {
  QvTestDir bin;
  FakeTool(bin, "xdg-open", "", 0);
  QvTestEnv path("PATH", (bin.path + ":/usr/bin:/bin").c_str());
  EXPECT_EQ(QvShellOpen("/data/the folder; rm -rf x"), 1);
  // One line means one argument: the spaces and the semicolon were not split or run by a shell.
  EXPECT_EQ(WaitForFile(bin.File("xdg-open.args")), "/data/the folder; rm -rf x\n");
}

TEST(ShellOpen, APathThatLooksLikeAnOptionIsPassedAsAPath) {
  QvTestDir bin;
  FakeTool(bin, "xdg-open", "", 0);
  QvTestEnv path("PATH", (bin.path + ":/usr/bin:/bin").c_str());
  EXPECT_EQ(QvShellOpen("--help"), 1);
  // The leading "./" names the same relative path but can no longer be read as an option.
  EXPECT_EQ(WaitForFile(bin.File("xdg-open.args")), "./--help\n");
}

TEST(ShellOpen, WithoutXdgOpenNothingStarts) {
  QvTestDir bin;
  QvTestEnv path("PATH", bin.path.c_str());
  EXPECT_EQ(QvShellOpen("/tmp"), 0);
  EXPECT_EQ(QvShellOpen(""), 0);
  EXPECT_EQ(QvShellOpen(nullptr), 0);
}

TEST(FileDialog, ZenityIsAskedWithTheTitleAndBothFiltersAndItsChoiceReturned) {
  QvTestDir bin, data;
  std::string rom = data.File("my dump.sfc");
  std::ofstream(rom) << "x";
  FakeTool(bin, "zenity", rom + "\n", 0);
  // Prints no path, so the call could not return the expected file if it asked this program
  // instead.
  FakeTool(bin, "kdialog", "", 0);
  QvTestEnv path("PATH", (bin.path + ":/usr/bin:/bin").c_str());
  char out[1024];
  ASSERT_EQ(QvFileDialog("Choose", "ROM (*.sfc)", "*.sfc *.smc", out, sizeof out), 1);
  EXPECT_EQ(std::string(out), rom);
  // No polling is needed: the script renames its argument file before it prints the choice.
  EXPECT_EQ(Slurp(bin.File("zenity.args")),
            "--file-selection\n--title=Choose\n--file-filter=ROM (*.sfc) | *.sfc *.smc\n"
            "--file-filter=All files (*.*) | *\n");
}

TEST(FileDialog, WarningsTheDialogPrintsOnStandardErrorDoNotSpoilTheChoice) {
  QvTestDir bin, data;
  std::string rom = data.File("dump.sfc");
  std::ofstream(rom) << "x";
  std::string zenity = bin.File("zenity");
  std::ofstream(zenity) << "#!/bin/sh\n"
                        << "echo 'Gtk-Message: GtkDialog mapped without a transient parent.' >&2\n"
                        << "printf '%s\\n' '" << rom << "'\n";
  chmod(zenity.c_str(), 0755);
  QvTestEnv path("PATH", (bin.path + ":/usr/bin:/bin").c_str());
  char out[1024];
  ASSERT_EQ(QvFileDialog("t", "f", "*", out, sizeof out), 1);
  EXPECT_EQ(std::string(out), rom);
}

TEST(FileDialog, KdialogIsTheFallback) {
  QvTestDir bin, data;
  std::string rom = data.File("dump.smc");
  std::ofstream(rom) << "x";
  FakeTool(bin, "kdialog", rom + "\n", 0);
  QvTestEnv path("PATH", (bin.path + ":/usr/bin:/bin").c_str());
  char out[1024];
  ASSERT_EQ(QvFileDialog("Choose", "ROM", "*.sfc", out, sizeof out), 1);
  EXPECT_EQ(std::string(out), rom);
  // Here the patterns stand before the description, the reverse of zenity's order.
  EXPECT_EQ(Slurp(bin.File("kdialog.args")), "--title\nChoose\n--getopenfilename\n.\n*.sfc|ROM\n*|All files (*.*)\n");
}

struct RefusedCase {
  const char* name;
  std::string print;
  int code;
};

TEST(FileDialog, ACancelAMissingFileOrAChoiceTooLongToHoldGivesNothing) {
  QvTestDir data;
  std::string rom = data.File("dump.sfc");
  std::ofstream(rom) << "x";
  // Only the first case fails by its exit code. The other two exit with 0, so they must be refused
  // for what the printed path names.
  const RefusedCase cases[] = {
      {"cancelled", "", 1},
      {"missing file", data.File("gone.sfc") + "\n", 0},
      {"a folder", data.path + "\n", 0},
  };
  for (const RefusedCase& k : cases) {
    QvTestDir bin;
    FakeTool(bin, "zenity", k.print, k.code);
    QvTestEnv path("PATH", (bin.path + ":/usr/bin:/bin").c_str());
    // Old content must be cleared, so that a caller never takes it for a choice.
    char out[1024] = "stale";
    EXPECT_EQ(QvFileDialog("t", "f", "*", out, sizeof out), 0) << k.name;
    EXPECT_EQ(out[0], 0) << k.name;
  }
  QvTestDir bin;
  FakeTool(bin, "zenity", rom + "\n", 0);
  QvTestEnv path("PATH", (bin.path + ":/usr/bin:/bin").c_str());
  // The file exists and the tool succeeds, so only the buffer's size can cause this refusal.
  char small[8] = "stale";
  EXPECT_EQ(QvFileDialog("t", "f", "*", small, sizeof small), 0);
  EXPECT_EQ(small[0], 0);
}

TEST(FileDialog, WithoutADialogProgramTheCallerIsToldToOfferAPathField) {
  QvTestDir bin;
  QvTestEnv path("PATH", bin.path.c_str());
  char out[64];
  // Differs from the 0 of a cancelled dialog, so the caller can tell that no dialog was available.
  EXPECT_EQ(QvFileDialog("t", "f", "*", out, sizeof out), -1);
}

}  // namespace
