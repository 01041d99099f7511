#include "base/file_replace.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/temp_files.h"

namespace {

std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

TEST(FileReplace, WritesTheChunksInOrderAndLeavesNoTemporary) {
  QvTestDir dir;
  const std::string path = dir.File("out.bin");
  QvTestWriteFile(path, Bytes("old"));
  const QvFileChunk chunks[] = {{"ab", 2}, {"", 0}, {"cde", 3}};
  ASSERT_EQ(QvFileReplace(path.c_str(), chunks, 3), 1);
  EXPECT_EQ(QvTestReadFile(path), Bytes("abcde"));
  EXPECT_NE(access((path + ".tmp").c_str(), F_OK), 0);
}

// Whatever stops the new file, the old one stays byte for byte.
TEST(FileReplace, AFailureKeepsTheOldFile) {
  QvTestDir dir;
  const std::string path = dir.File("out.bin");
  QvTestWriteFile(path, Bytes("old"));
  const QvFileChunk chunk{"new", 3};
  // A folder at the temporary's name.
  ASSERT_EQ(mkdir((path + ".tmp").c_str(), 0755), 0);
  EXPECT_EQ(QvFileReplace(path.c_str(), &chunk, 1), 0);
  EXPECT_EQ(QvTestReadFile(path), Bytes("old"));
  rmdir((path + ".tmp").c_str());
  // A folder that does not exist, and no path at all.
  EXPECT_EQ(QvFileReplace(dir.File("none/out.bin").c_str(), &chunk, 1), 0);
  EXPECT_EQ(QvFileReplace("", &chunk, 1), 0);
  EXPECT_EQ(QvFileReplace(nullptr, &chunk, 1), 0);
  EXPECT_EQ(QvFileReplace(path.c_str(), nullptr, 1), 0);
  EXPECT_EQ(QvTestReadFile(path), Bytes("old"));
}

}  // namespace
