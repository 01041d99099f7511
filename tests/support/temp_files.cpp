/*
 * Gives tests scoped resources: the folder, the note collector and the environment override are
 * each set up in a constructor and undone in the destructor, beside two helpers that write and
 * read whole files.
 */
#include "support/temp_files.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "base/note.h"

// mkdtemp fills in the X's in place, so it needs a writable, NUL-ended copy; when it fails, path
// stays empty.
QvTestDir::QvTestDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "qvtest.XXXXXX").string();
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  if (mkdtemp(buf.data())) path = buf.data();
}

QvTestDir::~QvTestDir() {
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  if (!path.empty()) std::filesystem::remove_all(path, ec);
}

std::string QvTestDir::File(const char* name) const { return path + "/" + name; }

std::string QvTestWriteFile(const std::string& path, std::span<const uint8_t> bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return path;
}

std::vector<uint8_t> QvTestReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

static void Collect(void* user, const char* text) { static_cast<QvTestNotes*>(user)->text += text; }

QvTestNotes::QvTestNotes() { QvNoteSinkSet(Collect, this); }
QvTestNotes::~QvTestNotes() { QvNoteSinkSet(nullptr, nullptr); }

int QvTestNotes::Count(const std::string& line) const {
  // An empty line would match at the same place forever. Other matches don't overlap: "aa" in
  // "aaaa" counts 2.
  if (line.empty()) return 0;
  int count = 0;
  for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + line.size())) count++;
  return count;
}

QvTestEnv::QvTestEnv(const char* n, const char* value) : name(n) {
  const char* o = getenv(n);
  had = o != nullptr;
  // Copied before setenv runs, since that call may invalidate the pointer getenv gave.
  if (had) old = o;
  if (value) setenv(n, value, 1);
  else unsetenv(n);
}

QvTestEnv::~QvTestEnv() {
  if (had) setenv(name.c_str(), old.c_str(), 1);
  else unsetenv(name.c_str());
}
