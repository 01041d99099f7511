// The kit that ships with the program, run the way the setup window runs it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "data/asset_container.h"
#include "data/rom_image.h"
#include "data/table_pack.h"
#include "host/setup_launcher.h"
#include "support/table_pack_writer.h"
#include "support/temp_files.h"

namespace {

std::string KitFolder() {
  std::string here = __FILE__;  // tests/host/setup_kit_test.cpp
  return here.substr(0, here.rfind("/tests/")) + "/setup/kit";
}

std::vector<uint8_t> Dump() {
  std::vector<uint8_t> d(static_cast<size_t>(kQvRomDumpSize));
  for (size_t i = 0; i < d.size(); i++) d[i] = uint8_t(i ^ (i >> 9));
  return d;
}

struct KitRun {
  QvTestDir data;
  std::vector<uint8_t> dump = Dump();
  QvSetupProgress end{};
  std::string log;
  void Run() {
    QvTestEnv kit("QV_SETUP_KIT", KitFolder().c_str());
    std::string oracle = data.File("oracle");
    std::ofstream(oracle) << "";
    QvTestEnv o("QV_SETUP_ORACLE", oracle.c_str());
    QvTestEnv py("QV_PYTHON", "python3");
    QvTestWriteFile(data.File(kQvRomDefaultName), dump);
    char msg[512];
    QvSetupChild* c = QvSetupStart(data.path.c_str(), msg, sizeof msg);
    ASSERT_NE(c, nullptr) << msg;
    for (int i = 0; i < 3000; i++) {
      QvSetupSnapshot(c, &end);
      if (!end.running) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    QvSetupStop(c);
    std::ifstream f(data.File("setup.log"));
    std::stringstream s;
    s << f.rdbuf();
    log = s.str();
  }
};

TEST(SetupKit, MakesAContainerWithTheStampAndTheDumpsExcerpts) {
  // The kit writes the stamp of an unconfigured build.
  const uint64_t buildStamp = QvAssetDataStamp();
  QvAssetTestStampSet(0x3130544144565100ull);
  KitRun k;
  k.Run();
  ASSERT_EQ(k.end.exitCode, 0) << k.log;
  EXPECT_EQ(k.end.step, 4);
  EXPECT_EQ(k.end.steps, 4);
  EXPECT_STREQ(k.end.lastLine, "setup: done");
  std::string assets = k.data.File("qv_assets.dat");
  EXPECT_EQ(QvAssetFileHasRomData(assets.c_str()), 1);
  EXPECT_EQ(QvAssetFileStampCheck(assets.c_str()), 1);
  EXPECT_EQ(QvTableFileHasPack(assets.c_str()), 0);
  // Every excerpt is the dump's bytes at its offset.
  QvAssetContainer c{};
  ASSERT_EQ(QvAssetOpen(&c, assets.c_str()), 1);
  uint32_t size = 0;
  const uint8_t* p = QvAssetFind(&c, kQvAssetRomExcerpt, 32768 * 5, &size);
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(size, 32768u);
  EXPECT_EQ(std::vector<uint8_t>(p, p + size),
            std::vector<uint8_t>(k.dump.begin() + 32768 * 5, k.dump.begin() + 32768 * 6));
  QvAssetClose(&c);
  EXPECT_NE(k.log.find("setup: progress 2/4\n"), std::string::npos) << k.log;
  QvAssetTestStampSet(buildStamp);
}

TEST(SetupKit, TakesTheTablePackBesideTheContainerIntoIt) {
  KitRun k;
  QvTestWriteFile(k.data.File("qv_tables.dat"), QvTestTablePackFile(QvTestTablePackMake()));
  k.Run();
  ASSERT_EQ(k.end.exitCode, 0) << k.log;
  std::string assets = k.data.File("qv_assets.dat");
  EXPECT_EQ(QvTableFileHasPack(assets.c_str()), 1);
  EXPECT_EQ(QvTableFileCheck(assets.c_str()), 1);
}

TEST(SetupKit, AWrongSizedCopyFailsWithoutLeavingAContainer) {
  KitRun k;
  k.dump.resize(1000);
  k.Run();
  EXPECT_EQ(k.end.exitCode, 1);
  EXPECT_STREQ(k.end.lastLine, "setup: the ROM holds 1000 bytes, not 4194304");
  struct stat st;
  EXPECT_NE(stat(k.data.File("qv_assets.dat").c_str(), &st), 0);
}

}  // namespace
