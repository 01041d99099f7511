// The launcher gate of a plain start and its data folder: which starts it
// leaves alone, the folder and its write test, the one-time migration from
// the older per-user folder, readiness, the setup window's call, the path
// switches and the argument rewrite. The message box and the setup window go
// through slots the tests fill; the one walk through the window itself runs on
// SDL's dummy video driver.
#include "run/launcher_gate.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <map>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "data/asset_container.h"
#include "data/rom_image.h"
#include "data/table_pack.h"
#include "host/setup_launcher.h"
#include "qv_build_settings.h"
#include "support/child_process.h"
#include "support/data_folder_fixture.h"
#include "support/start_up_data.h"
#include "support/table_pack_writer.h"
#include "support/temp_files.h"

namespace {

const char* const kNoWindow =
    "The setup window could not be opened, so the game's data cannot be made here.\n\nThe data folder %s needs "
    "\"qv_assets.dat\" with the table pack inside it or \"qv_tables.dat\" beside it; or start Orrindale with "
    "--assets <container>.";
const char* const kNoFolder = "No folder for the game's data could be found.";
const char* const kUnwritable =
    "Orrindale keeps the game's data, your save and your options in its own folder, and this folder cannot be "
    "written:\n\n%s\n\nMove the Orrindale folder somewhere you can write to (your Documents, your Desktop, another "
    "drive) and open it from there.";

std::string Format(const char* fmt, const std::string& a) {
  char buf[4096];
  snprintf(buf, sizeof buf, fmt, a.c_str());
  return buf;
}

std::string Real(const std::string& path) {
  char* full = realpath(path.c_str(), nullptr);
  std::string s = full ? full : "";
  free(full);
  return s;
}

// What the slots saw.
struct Seen {
  std::vector<std::string> messages;
  int setupCalls = 0;
  std::string setupFolder, setupRomCopy, setupRomPath;
  int setupReadyAnswer = -1;
  int setupResult = 1;
  std::string removeOnSetup;  // a folder the setup window deletes
};
Seen g_seen;

void Message(const char* text) { g_seen.messages.push_back(text); }

int SetupWindow(const QvLauncherSetupCall* call) {
  g_seen.setupCalls++;
  g_seen.setupFolder = call->folder->folder;
  g_seen.setupRomCopy = call->folder->romCopy;
  g_seen.setupRomPath = call->romPath ? call->romPath : "<none>";
  g_seen.setupReadyAnswer = call->dataReady(call->folder->folder);
  if (!g_seen.removeOnSetup.empty()) rmdir(g_seen.removeOnSetup.c_str());
  return g_seen.setupResult;
}

std::set<std::string> Files(const std::string& folder) {
  std::set<std::string> names;
  for (const char* n : {"qv_sram.srm", "qv_settings.ini", "qv_assets.dat", kQvRomDefaultName, "qv_wide.dat",
                        "qv_tables.dat", ".orrindale-write-test"})
    if (access((folder + "/" + n).c_str(), F_OK) == 0) names.insert(n);
  return names;
}

std::string Text(const std::string& path) {
  std::vector<uint8_t> b = QvTestReadFile(path);
  return std::string(b.begin(), b.end());
}

class LauncherGate : public ::testing::Test {
 protected:
  QvTestDir home;
  QvTestDir data;
  std::string folder;  // data's real path with its trailing '/'
  std::string old;     // the older per-user folder
  QvTestEnv envHome{"HOME", home.path.c_str()};
  QvTestEnv envXdg{"XDG_DATA_HOME", nullptr};
  QvTestEnv envDir{"QV_DATA_DIR", data.path.c_str()};
  QvTestEnv envNoPace{"QV_NOPACE", nullptr};
  QvTestEnv envRom{"QV_ROM", nullptr};
  QvTestEnv envSram{"QV_SRAM", nullptr};
  QvTestEnv envSettings{"QV_SETTINGS", nullptr};
  char cwd[PATH_MAX] = {};

  void SetUp() override {
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    QvLauncherGateTestReset();
    g_seen = Seen{};
    QvLauncherMessageSet(Message);
    QvLauncherSetupSet(SetupWindow);
    folder = Real(data.path) + "/";
    old = home.path + "/.local/share/OrrindaleProject/Orrindale";
  }
  void TearDown() override {
    EXPECT_EQ(chdir(cwd), 0);
    QvLauncherGateTestReset();
  }

  void MakeOld() {
    ASSERT_EQ(system(("mkdir -p '" + old + "'").c_str()), 0);
  }
  void Ready(const std::string& dir) {
    QvTestWriteFile(dir + "/qv_assets.dat", QvTestDataContainerBytes({}));
  }
  // Runs the gate on a copy of the arguments.
  int Gate(std::vector<std::string> args, int* argcOut = nullptr, std::vector<std::string>* argvOut = nullptr) {
    static std::vector<std::string> keep;
    static std::vector<char*> ptrs;
    keep = args;
    keep.insert(keep.begin(), "orrindale");
    ptrs.clear();
    for (std::string& s : keep) ptrs.push_back(s.data());
    ptrs.push_back(nullptr);
    int argc = int(keep.size());
    char** argv = ptrs.data();
    int r = QvLauncherGate(&argc, &argv);
    if (argcOut) *argcOut = argc;
    if (argvOut) {
      argvOut->clear();
      for (int i = 0; i < argc; i++) argvOut->push_back(argv[i]);
      EXPECT_EQ(argv[argc], nullptr);
    }
    return r;
  }
};

// A start with options, with more than one argument, or under QV_NOPACE is
// not a plain one: the gate neither looks at the folder nor changes anything.
TEST_F(LauncherGate, StartsThatAreNotPlainPassUntouched) {
  struct Case {
    std::vector<std::string> args;
    bool noPace;
  };
  const Case cases[] = {
      {{"--boot"}, false}, {{"-x"}, false},   {{"a.sfc", "b.sfc"}, false}, {{"a.sfc", "--boot"}, false},
      {{}, true},          {{"a.sfc"}, true},
  };
  // An unwritable folder would fail a gate that acts.
  QvTestEnv bad("QV_DATA_DIR", (data.path + "/missing").c_str());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? std::string("(none)") : c.args[0]);
    QvLauncherGateTestReset();
    QvLauncherMessageSet(Message);
    QvLauncherSetupSet(SetupWindow);
    QvTestEnv pace("QV_NOPACE", c.noPace ? "" : nullptr);
    int argc = 0;
    std::vector<std::string> argv;
    EXPECT_EQ(Gate(c.args, &argc, &argv), 0);
    std::vector<std::string> expect = c.args;
    expect.insert(expect.begin(), "orrindale");
    EXPECT_EQ(argv, expect);
  }
  EXPECT_TRUE(g_seen.messages.empty());
  EXPECT_EQ(g_seen.setupCalls, 0);
  EXPECT_EQ(getenv("QV_SETTINGS"), nullptr);
}

TEST_F(LauncherGate, DataDirWithOrWithoutSeparatorNamesTheSameFolder) {
  for (const std::string& dir : {data.path, data.path + "/"}) {
    QvTestEnv env("QV_DATA_DIR", dir.c_str());
    QvLauncherGateTestReset();
    QvLauncherFolder f;
    ASSERT_EQ(QvLauncherDataFolder(&f), 1);
    EXPECT_EQ(std::string(f.folder), folder);
    EXPECT_EQ(std::string(f.romCopy), folder + "Velmora_Lanthorn_USA_SNES.sfc");
  }
}

TEST_F(LauncherGate, RelativeDataDirBecomesAbsolute) {
  ASSERT_EQ(chdir(data.path.c_str()), 0);
  mkdir("sub", 0755);
  QvTestEnv env("QV_DATA_DIR", "sub");
  QvLauncherFolder f;
  ASSERT_EQ(QvLauncherDataFolder(&f), 1);
  EXPECT_EQ(std::string(f.folder), folder + "sub/");
}

TEST_F(LauncherGate, WithoutDataDirTheProgramsFolderIsTheDataFolder) {
  QvTestEnv env("QV_DATA_DIR", "");  // empty counts as unset
  QvLauncherFolder f;
  ASSERT_EQ(QvLauncherDataFolder(&f), 1);
  char exe[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  ASSERT_GT(n, 0);
  std::string self(exe, size_t(n));
  EXPECT_EQ(std::string(f.folder), self.substr(0, self.rfind('/') + 1));
}

TEST_F(LauncherGate, OlderFolderFollowsXdgDataHomeElseHome) {
  char out[1024];
  ASSERT_EQ(QvLauncherOldFolder(out, sizeof out), 1);
  EXPECT_EQ(std::string(out), old + "/");
  {
    QvTestEnv xdg("XDG_DATA_HOME", "/srv/share");
    ASSERT_EQ(QvLauncherOldFolder(out, sizeof out), 1);
    EXPECT_EQ(std::string(out), "/srv/share/OrrindaleProject/Orrindale/");
  }
  {
    // A relative one is not a place; HOME's is taken.
    QvTestEnv xdg("XDG_DATA_HOME", "share");
    ASSERT_EQ(QvLauncherOldFolder(out, sizeof out), 1);
    EXPECT_EQ(std::string(out), old + "/");
  }
  QvTestEnv noHome("HOME", nullptr);
  EXPECT_EQ(QvLauncherOldFolder(out, sizeof out), 0);
  EXPECT_EQ(out[0], 0);
  QvTestEnv emptyHome("HOME", "");
  EXPECT_EQ(QvLauncherOldFolder(out, sizeof out), 0);
  EXPECT_EQ(QvLauncherOldFolder(out, 8), 0);  // does not fit
}

// Each row: what the data folder holds first, what the older folder holds,
// and what the data folder holds after.
struct MigrationCase {
  const char* name;
  std::set<std::string> here;
  std::set<std::string> there;
  QvTestDataContainer container;  // the older folder's qv_assets.dat, when there
  std::set<std::string> after;
};

void PrintTo(const MigrationCase& c, std::ostream* os) { *os << c.name; }

class LauncherMigration : public LauncherGate, public ::testing::WithParamInterface<MigrationCase> {};

const char* const kRom = "Velmora_Lanthorn_USA_SNES.sfc";

const MigrationCase kMigration[] = {
    {"Everything", {}, {"qv_sram.srm", "qv_settings.ini", kRom, "qv_assets.dat", "qv_wide.dat"}, {},
     {"qv_sram.srm", "qv_settings.ini", kRom, "qv_assets.dat", "qv_wide.dat"}},
    {"SaveOnly", {}, {"qv_sram.srm"}, {}, {"qv_sram.srm"}},
    {"ContainerWithoutWide", {}, {"qv_assets.dat"}, {}, {"qv_assets.dat"}},
    {"ContainerWithoutExcerpts", {}, {"qv_sram.srm", "qv_settings.ini", kRom, "qv_assets.dat", "qv_wide.dat"},
     {.excerpts = false}, {"qv_sram.srm", "qv_settings.ini", kRom}},
    {"PackInSeparateFile", {}, {"qv_sram.srm", "qv_assets.dat", "qv_tables.dat", "qv_wide.dat"}, {.pack = false},
     {"qv_sram.srm"}},
    {"PackOfAnotherBuild", {}, {"qv_assets.dat", "qv_wide.dat"}, {.packOk = false}, {}},
    {"StampOfAnotherBuild", {}, {"qv_assets.dat", "qv_wide.dat"}, {.stampOk = false}, {}},
    {"NoStamp", {}, {"qv_settings.ini", "qv_assets.dat"}, {.stamp = false}, {"qv_settings.ini"}},
    {"HereHoldsSettings", {"qv_settings.ini"}, {"qv_sram.srm", "qv_assets.dat"}, {}, {"qv_settings.ini"}},
    {"HereHoldsSave", {"qv_sram.srm"}, {"qv_settings.ini", kRom}, {}, {"qv_sram.srm"}},
    {"HereHoldsContainer", {"qv_assets.dat"}, {"qv_sram.srm"}, {}, {"qv_assets.dat"}},
    {"HereHoldsRom", {kRom}, {"qv_sram.srm"}, {}, {kRom}},
    // Neither the wide data nor the tables file alone makes a folder "used".
    {"HereHoldsWideOnly", {"qv_wide.dat"}, {"qv_sram.srm"}, {}, {"qv_wide.dat", "qv_sram.srm"}},
    {"NothingThere", {}, {}, {}, {}},
};

TEST_P(LauncherMigration, CopiesOnceAndOnlyWhatBootsHere) {
  const MigrationCase& c = GetParam();
  MakeOld();
  for (const std::string& n : c.here) QvTestFolderFile(data.path, n.c_str(), "here:" + n);
  for (const std::string& n : c.there) {
    if (n == "qv_assets.dat")
      QvTestWriteFile(old + "/" + n, QvTestDataContainerBytes(c.container));
    else if (n == "qv_tables.dat")
      QvTestWriteFile(old + "/" + n, QvTestDataTablesBytes(true));
    else
      QvTestFolderFile(old, n.c_str(), "there:" + n);
  }
  QvLauncherMigrate(folder.c_str());
  EXPECT_EQ(Files(data.path), c.after);
  // What was there is unchanged; what came over is a byte copy.
  for (const std::string& n : c.after) {
    const std::string here = Text(data.path + "/" + n);
    if (c.here.count(n))
      EXPECT_EQ(here, "here:" + n) << n;
    else
      EXPECT_EQ(here, Text(old + "/" + n)) << n;
  }
}

INSTANTIATE_TEST_SUITE_P(Matrix, LauncherMigration, ::testing::ValuesIn(kMigration),
                         [](const ::testing::TestParamInfo<MigrationCase>& i) { return std::string(i.param.name); });

TEST_F(LauncherGate, MigrationWithoutAnOlderFolderDoesNothing) {
  QvTestEnv noHome("HOME", nullptr);
  QvLauncherMigrate(folder.c_str());
  EXPECT_TRUE(Files(data.path).empty());
}

TEST_F(LauncherGate, FileCopyFailsCleanly) {
  const std::string src = QvTestFolderFile(data.path, "src.bin", std::string(70000, 'q'));
  // Larger than one block: copied whole.
  EXPECT_EQ(QvLauncherFileCopy(src.c_str(), (data.path + "/dst.bin").c_str()), 1);
  EXPECT_EQ(Text(data.path + "/dst.bin"), std::string(70000, 'q'));
  // No source: nothing created.
  EXPECT_EQ(QvLauncherFileCopy((data.path + "/none").c_str(), (data.path + "/dst2.bin").c_str()), 0);
  EXPECT_EQ(access((data.path + "/dst2.bin").c_str(), F_OK), -1);
  // A destination that cannot be made.
  EXPECT_EQ(QvLauncherFileCopy(src.c_str(), (data.path + "/no/dst.bin").c_str()), 0);
  // A source that cannot be read (a folder): the partial destination goes.
  mkdir((data.path + "/dir").c_str(), 0755);
  EXPECT_EQ(QvLauncherFileCopy((data.path + "/dir").c_str(), (data.path + "/dst3.bin").c_str()), 0);
  EXPECT_EQ(access((data.path + "/dst3.bin").c_str(), F_OK), -1);
  EXPECT_EQ(QvLauncherFileCopy(nullptr, src.c_str()), 0);
}

TEST_F(LauncherGate, ReadinessNeedsContainerRomDataPackAndStamp) {
  struct Case {
    const char* name;
    bool container;
    QvTestDataContainer c;
    int tablesFile;  // 0 none, 1 this build's, 2 another build's, 3 this build's cut short
    bool romCopy;
    int ready;
  };
  const Case cases[] = {
      {"Complete", true, {}, 0, false, 1},
      {"NoContainer", false, {}, 1, true, 0},
      {"NoExcerptsNoRom", true, {.excerpts = false}, 0, false, 0},
      {"NoExcerptsButRomCopy", true, {.excerpts = false}, 0, true, 1},
      {"PackBesideIt", true, {.pack = false}, 1, false, 1},
      {"PackBesideItOfAnotherBuild", true, {.pack = false}, 2, false, 0},
      {"NoPackAnywhere", true, {.pack = false}, 0, false, 0},
      // The container's own pack decides, not the file beside it.
      {"OwnPackWrongFileRight", true, {.packOk = false}, 1, false, 0},
      {"OwnPackRightFileWrong", true, {}, 2, false, 1},
      // Start-up loads the pack whole: a header of this build is not enough.
      {"OwnPackCutShort", true, {.packWhole = false}, 0, false, 0},
      {"PackBesideItCutShort", true, {.pack = false}, 3, false, 0},
      {"NoStamp", true, {.stamp = false}, 0, false, 0},
      {"StampOfAnotherBuild", true, {.stampOk = false}, 0, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QvTestDir d;
    if (c.container) QvTestWriteFile(d.File("qv_assets.dat"), QvTestDataContainerBytes(c.c));
    if (c.tablesFile) {
      std::vector<uint8_t> pack = QvTestDataTablesBytes(c.tablesFile != 2);
      if (c.tablesFile == 3) pack.resize(pack.size() - 40);
      QvTestWriteFile(d.File("qv_tables.dat"), pack);
    }
    if (c.romCopy) QvTestFolderFile(d.path, kRom, "rom");
    EXPECT_EQ(QvLauncherDataReady((d.path + "/").c_str()), c.ready);
  }
  EXPECT_EQ(QvLauncherDataReady(nullptr), 0);
}

TEST_F(LauncherGate, ReadyFolderBootsFromItWithTheFourArguments) {
  Ready(data.path);
  int argc = 0;
  std::vector<std::string> argv;
  ASSERT_EQ(Gate({}, &argc, &argv), 0);
  EXPECT_EQ(argc, 4);
  EXPECT_EQ(argv, (std::vector<std::string>{"orrindale", "--assets", folder + "qv_assets.dat", "--boot"}));
  EXPECT_EQ(g_seen.setupCalls, 0);
  EXPECT_TRUE(g_seen.messages.empty());
  char now[PATH_MAX];
  ASSERT_NE(getcwd(now, sizeof now), nullptr);
  EXPECT_EQ(std::string(now) + "/", folder);
  EXPECT_STREQ(getenv("QV_ROM"), (folder + kRom).c_str());
  EXPECT_STREQ(getenv("QV_SRAM"), (folder + "qv_sram.srm").c_str());
  EXPECT_STREQ(getenv("QV_SETTINGS"), (folder + "qv_settings.ini").c_str());
  // The write test leaves nothing behind.
  EXPECT_EQ(Files(data.path), (std::set<std::string>{"qv_assets.dat"}));
}

TEST_F(LauncherGate, PathSwitchesTheUserSetAreKept) {
  Ready(data.path);
  QvTestEnv settings("QV_SETTINGS", "/home/me/my.ini");
  QvTestEnv sram("QV_SRAM", "");  // set, though empty
  ASSERT_EQ(Gate({}), 0);
  EXPECT_STREQ(getenv("QV_SETTINGS"), "/home/me/my.ini");
  EXPECT_STREQ(getenv("QV_SRAM"), "");
  EXPECT_STREQ(getenv("QV_ROM"), (folder + kRom).c_str());
  // Forced, it replaces.
  QvLauncherEnvDefault("QV_SETTINGS", "/x.ini", 0);
  EXPECT_STREQ(getenv("QV_SETTINGS"), "/home/me/my.ini");
  QvLauncherEnvDefault("QV_SETTINGS", "/x.ini", 1);
  EXPECT_STREQ(getenv("QV_SETTINGS"), "/x.ini");
}

// The setup window runs when a ROM is named (even over ready data) or the
// data is not ready; Play goes on, anything else ends the run with 0.
TEST_F(LauncherGate, SetupWindowRunsForARomOrMissingData) {
  struct Case {
    const char* name;
    bool ready;
    std::vector<std::string> args;
    int result;
    int gate;
    int calls;
  };
  const Case cases[] = {
      {"ReadyNoRom", true, {}, 0, 0, 0},      {"ReadyRomPlay", true, {"my.sfc"}, 1, 0, 1},
      {"ReadyRomClosed", true, {"my.sfc"}, 0, 2, 1}, {"NotReadyPlay", false, {}, 1, 0, 1},
      {"NotReadyClosed", false, {}, 0, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QvTestDir d;
    QvTestEnv env("QV_DATA_DIR", d.path.c_str());
    QvLauncherGateTestReset();
    QvLauncherMessageSet(Message);
    QvLauncherSetupSet(SetupWindow);
    g_seen = Seen{};
    g_seen.setupResult = c.result;
    if (c.ready) Ready(d.path);
    int argc = 0;
    std::vector<std::string> argv;
    EXPECT_EQ(Gate(c.args, &argc, &argv), c.gate);
    EXPECT_EQ(g_seen.setupCalls, c.calls);
    if (c.calls) {
      const std::string f = Real(d.path) + "/";
      EXPECT_EQ(g_seen.setupFolder, f);
      EXPECT_EQ(g_seen.setupRomCopy, f + kRom);
      EXPECT_EQ(g_seen.setupRomPath, c.args.empty() ? "<none>" : c.args[0]);
      EXPECT_EQ(g_seen.setupReadyAnswer, c.ready ? 1 : 0);
    }
    EXPECT_EQ(argc, c.gate == 0 ? 4 : int(c.args.size()) + 1);
    if (c.gate != 0) {
      EXPECT_EQ(getenv("QV_SETTINGS"), nullptr);  // nothing set for a run that ends
    }
    EXPECT_EQ(chdir(cwd), 0);
    unsetenv("QV_ROM");
    unsetenv("QV_SRAM");
    unsetenv("QV_SETTINGS");
  }
  EXPECT_TRUE(g_seen.messages.empty());
}

TEST_F(LauncherGate, UnwritableFolderIsShownAndEndsWithOne) {
  // A folder that does not exist, and one where the test file cannot be made.
  const std::string missing = data.path + "/missing";
  QvTestDir blocked;
  mkdir(blocked.File(".orrindale-write-test").c_str(), 0755);
  for (const std::string& dir : {missing, blocked.path}) {
    SCOPED_TRACE(dir);
    QvTestEnv env("QV_DATA_DIR", dir.c_str());
    QvLauncherGateTestReset();
    QvLauncherMessageSet(Message);
    QvLauncherSetupSet(SetupWindow);
    g_seen = Seen{};
    QvTestNotes notes;
    int argc = 0;
    EXPECT_EQ(Gate({}, &argc), 1);
    EXPECT_EQ(argc, 1);
    const std::string shown = Real(dir).empty() ? dir + "/" : Real(dir) + "/";
    ASSERT_EQ(g_seen.messages.size(), 1u);
    EXPECT_EQ(g_seen.messages[0], Format(kUnwritable, shown));
    EXPECT_EQ(notes.text, "[launcher] " + Format(kUnwritable, shown) + "\n");
    EXPECT_EQ(g_seen.setupCalls, 0);
  }
  if (geteuid() != 0) {
    // Permissions bind only when not running as root.
    chmod(data.path.c_str(), 0555);
    EXPECT_EQ(QvLauncherWriteTest(folder.c_str()), 0);
    chmod(data.path.c_str(), 0755);
  }
  EXPECT_EQ(QvLauncherWriteTest(folder.c_str()), 1);
}

TEST_F(LauncherGate, NoDataFolderIsShownAndEndsWithOne) {
  // A name longer than the folder can hold names no folder.
  const std::string tooLong = "/" + std::string(1100, 'a');
  QvTestEnv env("QV_DATA_DIR", tooLong.c_str());
  QvTestNotes notes;
  EXPECT_EQ(Gate({}), 1);
  EXPECT_EQ(g_seen.messages, std::vector<std::string>{kNoFolder});
  EXPECT_EQ(notes.text, std::string("[launcher] ") + kNoFolder + "\n");
  QvLauncherFolder f;
  EXPECT_EQ(QvLauncherDataFolder(&f), 0);
  EXPECT_EQ(f.folder[0], 0);
}

TEST_F(LauncherGate, FolderThatCannotBeEnteredEndsWithOneSilently) {
  // The setup window (over data that is not ready) takes the folder away
  // after the write test passed.
  QvTestDir parent;
  const std::string dir = parent.File("data");
  mkdir(dir.c_str(), 0755);
  QvTestEnv env("QV_DATA_DIR", dir.c_str());
  g_seen.removeOnSetup = dir;
  QvTestNotes notes;
  int argc = 0;
  EXPECT_EQ(Gate({}, &argc), 1);
  EXPECT_EQ(g_seen.setupCalls, 1);
  EXPECT_EQ(argc, 1);
  EXPECT_TRUE(g_seen.messages.empty());
  EXPECT_EQ(notes.text, "");
  char now[PATH_MAX];
  ASSERT_NE(getcwd(now, sizeof now), nullptr);
  EXPECT_STREQ(now, cwd);
}

// No window could be made: the player is told what a start without it needs,
// and the run ends with 1 (not 0, as if they had closed it).
TEST_F(LauncherGate, NoWindowIsShownAndEndsWithOne) {
  struct Case {
    const char* name;
    bool realWindow;  // the setup window itself on a video driver that does not exist
  };
  for (const Case& c : {Case{"Slot", false}, Case{"Window", true}}) {
    SCOPED_TRACE(c.name);
    QvLauncherGateTestReset();
    QvLauncherMessageSet(Message);
    QvLauncherSetupSet(c.realWindow ? QvLauncherSetupFn(nullptr) : [](const QvLauncherSetupCall*) { return -1; });
    QvTestEnv driver("SDL_VIDEODRIVER", "qv-no-such-driver");
    g_seen = Seen{};
    QvTestNotes notes;
    int argc = 0;
    EXPECT_EQ(Gate({}, &argc), 1);
    EXPECT_EQ(argc, 1);
    EXPECT_EQ(g_seen.messages, std::vector<std::string>{Format(kNoWindow, folder)});
    EXPECT_EQ(notes.text, "[launcher] " + Format(kNoWindow, folder) + "\n");
    EXPECT_EQ(getenv("QV_SETTINGS"), nullptr);
  }
}

// The window's buttons, pressed in the order a player meets them.
struct Player {
  std::vector<std::string> pressed;
  int press(const char* label) {
    const std::string l = label;
    bool wanted = (l == "Browse..." && pressed.empty()) ||
                  (l == "Make the game data" && !pressed.empty() && pressed.back() == "Browse...") ||
                  (l == "Play" && !pressed.empty() && pressed.back() == "Make the game data");
    if (wanted) pressed.push_back(l);
    return wanted;
  }
};

std::string KitFolder() {
  return std::string(QV_SOURCE_DIR) + "/setup/kit";
}

// A plain start over a data folder that holds only a table pack: the setup
// window opens (SDL's dummy video driver), the dump is chosen through the file
// dialog, verified and copied, the kit makes the container, Play boots it.
TEST_F(LauncherGate, PlainStartWalksThroughTheSetupWindowToPlay) {
  QvLauncherSetupSet(nullptr);
  QvTestEnv driver("SDL_VIDEODRIVER", "dummy");
  QvTestDir bin, dumps;
  std::vector<uint8_t> dump(static_cast<size_t>(kQvRomDumpSize));
  for (size_t i = 0; i < dump.size(); i++) dump[i] = uint8_t(i * 13 + (i >> 10));
  const std::string rom = QvTestWriteFile(dumps.File("my dump.sfc"), dump);
  char digest[41];
  QvSha1Hex(dump.data(), dump.size(), digest);
  QvRomTestDigestSet(digest);
  // The kit writes the stamp of an unconfigured build.
  const uint64_t buildStamp = QvAssetDataStamp();
  QvAssetTestStampSet(0x3130544144565100ull);
  QvTestWriteFile(data.File("qv_tables.dat"), QvTestTablePackFile(QvTestTablePackMake()));
  // The file dialog answers with the dump.
  const std::string zenity = bin.File("zenity");
  std::ofstream(zenity) << "#!/bin/sh\nprintf '%s\\n' '" << rom << "'\n";
  chmod(zenity.c_str(), 0755);
  const char* path = getenv("PATH");
  QvTestEnv envPath("PATH", (bin.path + ":" + (path ? path : "/usr/bin:/bin")).c_str());
  QvTestEnv kit("QV_SETUP_KIT", KitFolder().c_str());
  const std::string oracle = bin.File("oracle");
  std::ofstream(oracle) << "";
  QvTestEnv envOracle("QV_SETUP_ORACLE", oracle.c_str());
  QvTestEnv python("QV_PYTHON", "python3");

  Player player;
  QvLauncherTestPress press{[](void* u, const char* l) { return static_cast<Player*>(u)->press(l); }, &player};
  QvLauncherTestPressSet(&press);
  int argc = 0;
  std::vector<std::string> argv;
  const int gate = Gate({}, &argc, &argv);
  QvLauncherTestPressSet(nullptr);
  QvAssetTestStampSet(buildStamp);
  QvRomTestDigestSet(nullptr);

  EXPECT_EQ(player.pressed, (std::vector<std::string>{"Browse...", "Make the game data", "Play"}));
  ASSERT_EQ(gate, 0) << Text(data.File("setup.log"));
  EXPECT_EQ(argv, (std::vector<std::string>{"orrindale", "--assets", folder + "qv_assets.dat", "--boot"}));
  EXPECT_TRUE(g_seen.messages.empty());
  EXPECT_EQ(QvTestReadFile(folder + kQvRomDefaultName), dump);
  EXPECT_STREQ(getenv("QV_ROM"), (folder + kQvRomDefaultName).c_str());
  EXPECT_EQ(QvAssetFileHasRomData((folder + "qv_assets.dat").c_str()), 1);
  EXPECT_EQ(QvTableFileHasPack((folder + "qv_assets.dat").c_str()), 1);
  EXPECT_NE(Text(data.File("setup.log")).find("setup: progress 4/4"), std::string::npos);
}

// A start-up failure after the gate made the start (Play, or a ready folder)
// is shown, since that player may have no terminal; other starts show nothing.
TEST_F(LauncherGate, AStartUpFailureIsShownOnlyForAStartTheGateMade) {
  const char* const line = "FAIL: tables: bad string pool";
  QvLauncherStartFailure(line);
  EXPECT_TRUE(g_seen.messages.empty());
  Ready(data.path);
  EXPECT_EQ(Gate({"--tables", "x.dat"}), 0);
  QvLauncherStartFailure(line);
  EXPECT_TRUE(g_seen.messages.empty());
  ASSERT_EQ(Gate({}), 0);
  QvLauncherStartFailure(line);
  ASSERT_EQ(g_seen.messages.size(), 1u);
  EXPECT_EQ(g_seen.messages[0], "Orrindale could not start from its data folder " + folder + ":\n\n" + line +
                                    "\n\nStart it again: when its data does not boot, the setup window opens.");
}

// The real program, started plainly on a machine without a display: SDL
// falls back to its "offscreen" driver by itself, whose windows nobody sees.
// The start says so and ends instead of waiting for ever.
TEST_F(LauncherGate, APlainStartWithoutADisplaySaysSoAndEnds) {
  struct Case {
    const char* name;
    const char* driver;  // null: SDL chooses, with no display to find
    bool ready;
    int exitCode;
    const char* said;
  };
  const Case cases[] = {
      {"NoDataNoDisplay", nullptr, false, 1, "[launcher] no display to show the setup window on"},
      {"NoDataOffscreen", "offscreen", false, 1, "[launcher] no display to show the setup window on"},
      {"ReadyDataOffscreen", "offscreen", true, 0,
       "[run] NOT PORTED: the window (a run without one ends after this frame)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QvTestDir d;
    if (c.ready) QvTestWriteFile(d.File("qv_assets.dat"), QvTestStartContainer(QvTestStartData{.stamp = true}));
    std::vector<std::string> env = {"HOME=" + home.path, "QV_DATA_DIR=" + d.path, "ASAN_OPTIONS=detect_leaks=0"};
    if (c.driver) env.push_back(std::string("SDL_VIDEODRIVER=") + c.driver);
    QvTestChild r = QvTestChildRun(QV_ORRINDALE_PATH, {}, env, d.path, 60);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.out << r.err;
    EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
    if (!c.ready) {
      EXPECT_NE(r.err.find("The setup window could not be opened"), std::string::npos) << r.err;
    }
  }
}

std::string ProgramFolder() {
  std::string p = QV_ORRINDALE_PATH;
  return p.substr(0, p.rfind('/') + 1);
}

// The build puts the kit where the setup window looks for it beside the
// program, with the build's digest and data stamp for a run by itself.
TEST(SetupKitOfTheBuild, StandsBesideTheProgramWithTheBuildsSettings) {
  QvTestEnv noKit("QV_SETUP_KIT", nullptr);
  QvSetupPathSet paths;
  char msg[256];
  ASSERT_EQ(QvSetupPaths(ProgramFolder().c_str(), &paths, msg, sizeof msg), 1) << msg;
  const std::string kit = paths.kit;
  EXPECT_EQ(kit, ProgramFolder() + "setup/kit");
  EXPECT_EQ(QvTestReadFile(kit + "/tools/setup.py"), QvTestReadFile(KitFolder() + "/tools/setup.py"));
  std::map<std::string, std::string> settings;
  std::istringstream lines(Text(kit + "/tools/kit_settings.txt"));
  for (std::string line; std::getline(lines, line);)
    if (line.find('=') != std::string::npos) settings[line.substr(0, line.find('='))] = line.substr(line.find('=') + 1);
  EXPECT_EQ(settings["rom_sha1"], QV_BUILD_ROM_SHA1);
  EXPECT_EQ(std::stoull(settings["data_stamp"], nullptr, 0), QV_BUILD_DATA_STAMP);

  // The build's own kit makes the container from a dump.
  QvTestDir d;
  std::vector<uint8_t> dump(static_cast<size_t>(kQvRomDumpSize));
  for (size_t i = 0; i < dump.size(); i++) dump[i] = uint8_t(i * 5 + (i >> 11));
  char digest[41];
  QvSha1Hex(dump.data(), dump.size(), digest);
  const std::string rom = QvTestWriteFile(d.File("dump.sfc"), dump);
  const char* path = getenv("PATH");
  const std::vector<std::string> env = {std::string("PATH=") + (path ? path : "/usr/bin:/bin")};
  const std::vector<std::string> args = {"python3", kit + "/tools/setup.py", "--rom", rom, "--workdir", d.File("work"),
                                         "--out", d.path};
  std::vector<std::string> given = args;
  given.insert(given.end(), {"--sha1", digest});
  QvTestChild r = QvTestChildRun("/usr/bin/env", given, env, kit);
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("setup: done"), std::string::npos) << r.out;
  // Without --sha1 it checks against the build's digest; a build without one refuses.
  if (std::string(QV_BUILD_ROM_SHA1).empty()) {
    r = QvTestChildRun("/usr/bin/env", args, env, kit);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("setup: this build takes no dump until its digest is set"), std::string::npos) << r.err;
  }
}

}  // namespace
