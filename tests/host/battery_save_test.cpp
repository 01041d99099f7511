// The battery-save image and its file: an erased image without a file, a
// short and a long file, the fresh start, the default name, and a save that
// replaces the file whole or, when it cannot, leaves the old one.
#include "host/battery_save.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/temp_files.h"

namespace {

struct BatterySave : testing::Test {
  QvTestDir dir;
  std::string path = dir.File("save.srm");
  QvTestEnv sramEnv{"QV_SRAM", path.c_str()};
  QvTestEnv freshEnv{"QV_SRAM_FRESH", nullptr};
  void SetUp() override { QvSramTestReset(); }
  void TearDown() override { QvSramTestReset(); }
  static std::vector<uint8_t> Image() { return std::vector<uint8_t>(QvSramGet(), QvSramGet() + kQvSramBytes); }
  static std::vector<uint8_t> Pattern(size_t n) {
    std::vector<uint8_t> out(n);
    for (size_t i = 0; i < n; i++) out[i] = uint8_t(i * 7 + 3);
    return out;
  }
};

TEST_F(BatterySave, WithoutAFileTheImageIsErased) {
  EXPECT_EQ(Image(), std::vector<uint8_t>(kQvSramBytes, 0xFF));
}

TEST_F(BatterySave, TheFileIsReadOverTheErasedImageUpTo8192Bytes) {
  for (size_t size : {size_t(0), size_t(100), size_t(8191), size_t(8192), size_t(9000)}) {
    QvSramTestReset();
    const std::vector<uint8_t> file = Pattern(size);
    QvTestWriteFile(path, file);
    std::vector<uint8_t> want(kQvSramBytes, 0xFF);
    std::copy(file.begin(), file.begin() + std::ptrdiff_t(std::min(size, want.size())), want.begin());
    EXPECT_EQ(Image(), want) << size;
  }
}

TEST_F(BatterySave, TheImageIsLoadedOnceAndLaterCallsDoNotReadTheFile) {
  QvTestWriteFile(path, Pattern(8192));
  uint8_t* first = QvSramGet();
  first[5] = 0xAB;
  QvTestWriteFile(path, std::vector<uint8_t>(8192, 0));
  EXPECT_EQ(QvSramGet(), first);
  EXPECT_EQ(QvSramGet()[5], 0xAB);
  EXPECT_EQ(QvSramGet()[6], Pattern(8192)[6]);
}

TEST_F(BatterySave, AFreshStartSkipsTheFileAndALaterSaveOverwritesIt) {
  for (int how = 0; how < 2; how++) {
    QvSramTestReset();
    QvTestWriteFile(path, Pattern(8192));
    QvTestEnv fresh("QV_SRAM_FRESH", how == 0 ? "1" : nullptr);
    if (how == 1) QvSramFreshStartSet(1);
    EXPECT_EQ(Image(), std::vector<uint8_t>(kQvSramBytes, 0xFF)) << how;
    EXPECT_EQ(QvSramSave(), 1);
    EXPECT_EQ(QvTestReadFile(path), std::vector<uint8_t>(kQvSramBytes, 0xFF)) << how;
  }
}

TEST_F(BatterySave, AnEmptyQvSramNamesTheFileInTheWorkingFolder) {
  char old[4096];
  ASSERT_NE(getcwd(old, sizeof old), nullptr);
  ASSERT_EQ(chdir(dir.path.c_str()), 0);
  QvTestEnv empty("QV_SRAM", "");
  QvSramTestReset();
  EXPECT_STREQ(QvSramPath(), "qv_sram.srm");
  QvTestWriteFile(dir.File("qv_sram.srm"), Pattern(100));
  EXPECT_EQ(QvSramGet()[99], Pattern(100)[99]);
  QvSramGet()[0] = 0x5C;
  EXPECT_EQ(QvSramSave(), 1);
  const std::vector<uint8_t> saved = QvTestReadFile(dir.File("qv_sram.srm"));
  ASSERT_EQ(saved.size(), size_t(kQvSramBytes));
  EXPECT_EQ(saved[0], 0x5C);
  ASSERT_EQ(chdir(old), 0);
}

TEST_F(BatterySave, ASaveReplacesALongerFileWithExactlyTheImage) {
  QvTestWriteFile(path, Pattern(9000));
  QvSramGet()[8000] = 0x01;
  EXPECT_EQ(QvSramSave(), 1);
  EXPECT_EQ(QvTestReadFile(path), Image());
  EXPECT_FALSE(std::ifstream(path + ".tmp").good());
}

// A folder where the temporary would go stops the write for any user; so
// does a path under a regular file.
TEST_F(BatterySave, ASaveThatCannotStartLeavesTheOldFileAndAnswers0) {
  const std::vector<uint8_t> old = Pattern(8192);
  QvTestWriteFile(path, old);
  QvSramGet()[0] = 0x99;
  ASSERT_EQ(mkdir((path + ".tmp").c_str(), 0755), 0);
  EXPECT_EQ(QvSramSave(), 0);
  EXPECT_EQ(QvTestReadFile(path), old);

  QvTestEnv under("QV_SRAM", (path + "/inner.srm").c_str());
  QvSramTestReset();
  EXPECT_EQ(QvSramSave(), 0);
  EXPECT_EQ(QvTestReadFile(path), old);
}

// A write cut short half-way (here by a file size limit of 4,096 bytes) keeps
// every byte of the old file, and no temporary is left behind.
TEST_F(BatterySave, AWriteCutShortKeepsTheOldFileWhole) {
  const std::vector<uint8_t> old = Pattern(8192);
  QvTestWriteFile(path, old);
  memset(QvSramGet(), 0x33, kQvSramBytes);
  rlimit was{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &was), 0);
  void (*handler)(int) = signal(SIGXFSZ, SIG_IGN);
  rlimit small = was;
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const int saved = QvSramSave();
  setrlimit(RLIMIT_FSIZE, &was);
  signal(SIGXFSZ, handler);
  EXPECT_EQ(saved, 0);
  EXPECT_EQ(QvTestReadFile(path), old);
  EXPECT_FALSE(std::ifstream(path + ".tmp").good());
  EXPECT_EQ(QvSramSave(), 1);  // the limit gone, the same image goes through
  EXPECT_EQ(QvTestReadFile(path), std::vector<uint8_t>(kQvSramBytes, 0x33));
}

TEST_F(BatterySave, QvSramNamesThePath) {
  EXPECT_EQ(std::string(QvSramPath()), path);
}

}  // namespace
