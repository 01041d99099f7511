// Files for tests: a fresh folder per test under the system's temporary
// folder, removed when the test's scope ends.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct QvTestDir {
  std::string path;
  QvTestDir();
  ~QvTestDir();
  QvTestDir(const QvTestDir&) = delete;
  QvTestDir& operator=(const QvTestDir&) = delete;
  // path + "/" + name
  std::string File(const char* name) const;
};

// Writes bytes to path; returns path.
std::string QvTestWriteFile(const std::string& path, std::span<const uint8_t> bytes);
std::vector<uint8_t> QvTestReadFile(const std::string& path);

// Collects what QvNote says while it lives.
struct QvTestNotes {
  std::string text;
  QvTestNotes();
  // How often a line (or any text) was said.
  int Count(const std::string& line) const;
  ~QvTestNotes();
  QvTestNotes(const QvTestNotes&) = delete;
  QvTestNotes& operator=(const QvTestNotes&) = delete;
};

// Sets (or with value null unsets) an environment variable while it lives.
struct QvTestEnv {
  std::string name;
  std::string old;
  bool had;
  QvTestEnv(const char* name, const char* value);
  ~QvTestEnv();
  QvTestEnv(const QvTestEnv&) = delete;
  QvTestEnv& operator=(const QvTestEnv&) = delete;
};
