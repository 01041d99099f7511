// scripts/setup.sh as a user without root meets it: the packages it needs are
// missing and it cannot install them itself.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/temp_files.h"

namespace {

std::string RepoFolder() { return QV_SOURCE_DIR; }

void Script(const std::string& path, const std::string& body) {
  std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
  chmod(path.c_str(), 0755);
}

// Whether sudo is missing or there and refusing, the user learns the command
// to run as root; sudo's own failure stays in view.
TEST(SetupScript, WithoutRootItNamesTheInstallCommandEvenWhenSudoRefuses) {
  struct Case {
    const char* name;
    bool sudo;
  };
  for (const Case& c : {Case{"NoSudo", false}, Case{"SudoRefuses", true}}) {
    SCOPED_TRACE(c.name);
    QvTestDir bin, build;
    // Every package missing, an ordinary user, the tools the script reads.
    Script(bin.File("dpkg-query"), "exit 1");
    Script(bin.File("id"), "echo 1000");
    for (const char* tool : {"grep", "dirname"}) {
      std::string from = std::string("/usr/bin/") + tool;
      if (access(from.c_str(), X_OK) != 0) from = std::string("/bin/") + tool;
      ASSERT_EQ(symlink(from.c_str(), bin.File(tool).c_str()), 0);
    }
    if (c.sudo) Script(bin.File("sudo"), "echo 'sudo: a password is required' >&2\nexit 1");
    QvTestChild r = QvTestChildRun("/bin/bash", {RepoFolder() + "/scripts/setup.sh", build.path},
                                   {"PATH=" + bin.path, "HOME=" + build.path}, RepoFolder(), 60);
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    EXPECT_NE(r.err.find("setup: install them as root, then run this again:\n  apt-get update && apt-get install "
                         "--no-install-recommends build-essential "),
              std::string::npos)
        << r.err;
    if (c.sudo) {
      EXPECT_NE(r.err.find("sudo: a password is required"), std::string::npos) << r.err;
    }
  }
}

}  // namespace
