// The kit that ships with the program, run the way the setup window runs it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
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
#include "support/child_process.h"
#include "support/container_writer.h"
#include "support/table_pack_writer.h"
#include "support/temp_files.h"

namespace {

std::string KitFolder() {
  return std::string(QV_SOURCE_DIR) + "/setup/kit";
}

std::vector<uint8_t> Dump() {
  std::vector<uint8_t> d(static_cast<size_t>(kQvRomDumpSize));
  for (size_t i = 0; i < d.size(); i++) d[i] = uint8_t(i ^ (i >> 9));
  return d;
}

std::string DigestOf(const std::vector<uint8_t>& bytes) {
  char hex[41];
  QvSha1Hex(bytes.data(), bytes.size(), hex);
  return hex;
}

std::string Slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// The launcher's run of the kit: the dump is the supported one for the test.
struct KitRun {
  QvTestDir data;
  std::vector<uint8_t> dump = Dump();
  std::string digest = DigestOf(dump);
  QvSetupProgress end{};
  std::string log;
  void Run() {
    QvRomTestDigestSet(digest.c_str());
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
    QvRomTestDigestSet(nullptr);
    log = Slurp(data.File("setup.log"));
  }
};

// The kit run by itself, as a player runs it from a terminal: a copy of the
// kit, with the settings file a build writes beside it when settings is set.
struct KitAlone {
  QvTestDir kit, data;
  std::vector<uint8_t> dump = Dump();
  explicit KitAlone(const char* settings) {
    mkdir(kit.File("tools").c_str(), 0755);
    std::ofstream(kit.File("tools/setup.py")) << Slurp(KitFolder() + "/tools/setup.py");
    if (settings) std::ofstream(kit.File("tools/kit_settings.txt")) << settings;
  }
  std::string Assets() const { return data.File("qv_assets.dat"); }
  QvTestChild Run(const std::vector<std::string>& extra = {}, const std::string& shellPrefix = "") {
    std::string rom = QvTestWriteFile(data.File("dump.sfc"), dump);
    std::string cmd = shellPrefix + "exec python3 tools/setup.py --rom '" + rom + "' --workdir '" + data.File("work") +
                      "' --out '" + data.path + "'";
    for (const std::string& e : extra) cmd += " '" + e + "'";
    const char* path = getenv("PATH");
    return QvTestChildRun("/bin/sh", {"-c", cmd}, {std::string("PATH=") + (path ? path : "/usr/bin:/bin")}, kit.path);
  }
};

std::string SettingsFor(const std::string& digest) {
  return "rom_sha1=" + digest + "\ndata_stamp=0x" + "3130544144565100\n";
}

// A container of the kind a complete setup leaves: this build's stamp, an
// excerpt, a converted record (kind 5) the kit cannot make, the table pack.
std::vector<uint8_t> BootingContainer(uint64_t stamp) {
  QvTestContainer c;
  QvTestContainerAdd(c, kQvAssetDataStamp, 0, QvTestStampBytes(stamp));
  QvTestContainerAdd(c, kQvAssetRomExcerpt, 0x8000, {1, 2, 3});
  QvTestContainerAdd(c, 5, 7, {0xC0, 0xFF, 0xEE});
  QvTestTablePackAddTo(c, QvTestTablePackMake());
  return QvTestContainerBytes(c);
}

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

// A working folder's container is never made poorer: the pack and the
// converted records it held are carried into the new one with the new
// excerpts, and the result still loads whole.
TEST(SetupKit, KeepsWhatItCannotMakeFromTheContainerItReplaces) {
  const uint64_t buildStamp = QvAssetDataStamp();
  QvAssetTestStampSet(0x3130544144565100ull);
  KitRun k;
  QvTestWriteFile(k.data.File("qv_assets.dat"), BootingContainer(0x3130544144565100ull));
  k.Run();
  ASSERT_EQ(k.end.exitCode, 0) << k.log;
  std::string assets = k.data.File("qv_assets.dat");
  EXPECT_EQ(QvTableFileHasPack(assets.c_str()), 1);
  char err[256] = {};
  EXPECT_EQ(QvTablePackLoad(assets.c_str(), err, sizeof err), 1) << err;
  EXPECT_EQ(QvAssetFileStampCheck(assets.c_str()), 1);
  QvAssetContainer c{};
  ASSERT_EQ(QvAssetOpen(&c, assets.c_str()), 1);
  uint32_t size = 0;
  const uint8_t* p = QvAssetFind(&c, 5, 7, &size);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(std::vector<uint8_t>(p, p + size), (std::vector<uint8_t>{0xC0, 0xFF, 0xEE}));
  p = QvAssetFind(&c, kQvAssetRomExcerpt, 0x8000, &size);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(size, 32768u);
  QvAssetClose(&c);
  EXPECT_NE(k.log.find("setup: table pack kept from "), std::string::npos) << k.log;
  QvAssetTestStampSet(buildStamp);
}

// Converted records of another build's stamp cannot be carried into a
// container of this one: the kit refuses and the old container stays whole.
TEST(SetupKit, RefusesToReplaceAContainerOfAnotherBuildsData) {
  KitAlone k(SettingsFor(DigestOf(Dump())).c_str());
  const std::vector<uint8_t> before = BootingContainer(0x1122334455667788ull);
  QvTestWriteFile(k.Assets(), before);
  QvTestChild r = k.Run();
  EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
  EXPECT_NE(r.err.find("record(s) that this kit cannot make, without this build's data stamp (another build's data)"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(QvTestReadFile(k.Assets()), before);
}

// The dump is checked as the program checks it, with the build's digest from
// the settings beside the kit or from --sha1; without one nothing is made.
TEST(SetupKit, RunByItselfItChecksTheDumpAgainstTheBuildsDigest) {
  const std::string good = DigestOf(Dump());
  std::vector<uint8_t> random(static_cast<size_t>(kQvRomDumpSize));
  uint32_t x = 12345;
  for (uint8_t& b : random) b = uint8_t((x = x * 1103515245u + 12345u) >> 24);
  const std::vector<uint8_t> dump = Dump();
  std::vector<uint8_t> headed(512 + dump.size(), 0xEE);
  std::copy(dump.begin(), dump.end(), headed.begin() + 512);
  struct Case {
    const char* name;
    const char* settings;  // null: no settings file (the source kit)
    std::vector<std::string> extra;
    const std::vector<uint8_t>* dump;  // null: the supported dump
    int exitCode;
    const char* said;  // on standard error, or on standard output for a success
  };
  const std::string settings = SettingsFor(good);
  const Case cases[] = {
      {"TheSupportedDump", settings.c_str(), {}, nullptr, 0, "setup: done"},
      {"WithACopierHeader", settings.c_str(), {}, &headed, 0, "setup: done"},
      {"RandomBytesOfTheRightSize", settings.c_str(), {}, &random, 1,
       "setup: the ROM is not the supported dump (SHA-1 "},
      {"DigestGivenOnTheCommandLine", nullptr, {"--sha1", good}, nullptr, 0, "setup: done"},
      {"NoDigestAnywhere", nullptr, {}, nullptr, 1, "setup: no dump digest: run the kit the build puts beside"},
      {"ABuildWithoutADigest", "rom_sha1=\ndata_stamp=0x3130544144565100\n", {}, nullptr, 1,
       "setup: this build takes no dump until its digest is set (configure it with -DQV_ROM_SHA1=<40 lower-case hex "
       "digits>)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KitAlone k(c.settings);
    if (c.dump) k.dump = *c.dump;
    QvTestChild r = k.Run(c.extra);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.out << r.err;
    EXPECT_NE((c.exitCode ? r.err : r.out).find(c.said), std::string::npos) << r.out << r.err;
    struct stat st;
    EXPECT_EQ(stat(k.Assets().c_str(), &st) == 0, c.exitCode == 0);
  }
}

// A write that fails part way (the disk full) leaves neither the half-made
// file nor a damaged old container.
TEST(SetupKit, AFailedWriteLeavesNoPartFileAndTheOldContainerWhole) {
  KitAlone k(SettingsFor(DigestOf(Dump())).c_str());
  QvTestContainer old;
  QvTestContainerAdd(old, kQvAssetDataStamp, 0, QvTestStampBytes(0x3130544144565100ull));
  const std::vector<uint8_t> before = QvTestContainerBytes(old);
  QvTestWriteFile(k.Assets(), before);
  // Files of at most 1 MB: the 4 MB container cannot be written whole.
  QvTestChild r = k.Run({}, "ulimit -f 2048; ");
  EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
  EXPECT_NE(r.err.find("setup: cannot write the container: "), std::string::npos) << r.err;
  struct stat st;
  EXPECT_NE(stat((k.Assets() + ".part").c_str(), &st), 0);
  EXPECT_EQ(QvTestReadFile(k.Assets()), before);
}

}  // namespace
