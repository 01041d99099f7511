#include "platform/shell_open.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "platform/child_process.h"

int QvShellOpen(const char* path) {
  if (!path || !path[0]) return 0;
  char prog[1024];
  if (!QvFindOnPath("xdg-open", prog, sizeof prog)) return 0;
  // A path that begins with '-' would read as an option.
  std::string arg = path[0] == '-' ? std::string("./") + path : std::string(path);
  const char* argv[] = {prog, arg.c_str(), nullptr};
  QvChild c;
  if (QvChildSpawn(&c, argv, nullptr, nullptr, nullptr, 0) != 1) return 0;
  // The handler may stay for as long as what it opened; it is reaped aside.
  std::thread([c]() mutable {
    char sink[512];
    while (QvChildRead(&c, sink, sizeof sink) > 0) {
    }
    QvChildClose(&c);
    QvChildWait(&c);
  }).detach();
  return 1;
}

int QvFileDialog(const char* title, const char* filterName, const char* filterPatterns, char* out, size_t outSize) {
  if (!out || !outSize) return 0;
  out[0] = 0;
  char prog[1024];
  std::string t = title ? title : "";
  std::string name = filterName ? filterName : "";
  std::string pats = filterPatterns ? filterPatterns : "*";
  std::string f1, f2;
  const char* argv[8] = {};
  if (QvFindOnPath("zenity", prog, sizeof prog)) {
    t = "--title=" + t;
    f1 = "--file-filter=" + name + " | " + pats;
    f2 = "--file-filter=All files (*.*) | *";
    argv[0] = prog;
    argv[1] = "--file-selection";
    argv[2] = t.c_str();
    argv[3] = f1.c_str();
    argv[4] = f2.c_str();
  } else if (QvFindOnPath("kdialog", prog, sizeof prog)) {
    f1 = pats + "|" + name + "\n*|All files (*.*)";
    argv[0] = prog;
    argv[1] = "--title";
    argv[2] = t.c_str();
    argv[3] = "--getopenfilename";
    argv[4] = ".";
    argv[5] = f1.c_str();
  } else {
    return -1;
  }
  QvChild c;
  // Only the choice is read: the dialogs' warnings on standard error stay out of it.
  if (QvChildSpawn(&c, argv, nullptr, nullptr, nullptr, 0, kQvChildQuietStderr) != 1) return -1;
  std::string said;
  char buf[4096];
  long n;
  while ((n = QvChildRead(&c, buf, sizeof buf)) > 0) said.append(buf, size_t(n));
  QvChildClose(&c);
  int code = QvChildWait(&c);
  if (code != 0) return 0;
  // The first line is the choice; the dialogs add a line feed.
  size_t eol = said.find_first_of("\r\n");
  if (eol != std::string::npos) said.resize(eol);
  if (said.empty() || said.size() + 1 > outSize) return 0;
  struct stat st;
  if (stat(said.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  memcpy(out, said.c_str(), said.size() + 1);
  return 1;
}
