// An argument list for the option parse: the program name, then the given
// arguments, kept alive (and writable, as main's are) while the list lives.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

struct QvTestArgs {
  std::vector<std::string> text;
  std::vector<char*> ptrs;
  explicit QvTestArgs(std::initializer_list<const char*> args) : QvTestArgs(std::vector<std::string>(args.begin(), args.end())) {}
  explicit QvTestArgs(const std::vector<std::string>& args) {
    text.push_back("orrindale");
    text.insert(text.end(), args.begin(), args.end());
    for (std::string& s : text) ptrs.push_back(s.data());
    ptrs.push_back(nullptr);
  }
  QvTestArgs(const QvTestArgs&) = delete;
  QvTestArgs& operator=(const QvTestArgs&) = delete;
  int argc() const { return int(text.size()); }
  char** argv() { return ptrs.data(); }
  // The list's own text of argument i (0 = the program name).
  const char* at(int i) const { return ptrs[size_t(i)]; }
};
