// The program's start-up as seen from outside: the real executable run as a
// child process on synthetic data, with its lines, streams and exit codes.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "data/rom_image.h"
#include "data/table_pack.h"
#include "support/child_process.h"
#include "support/sram_image.h"
#include "support/start_up_data.h"
#include "support/table_pack_writer.h"
#include "support/temp_files.h"

namespace {

const char* const kRomFreeLine = "[rom] no dump: running from %s alone (the ROM-free runtime)\n";

std::string Format(const char* fmt, const std::string& a) {
  char buf[2048];
  snprintf(buf, sizeof buf, fmt, a.c_str());
  return buf;
}

std::string RomNote(const std::string& name) {
  return "[rom] note: ROM not found ('" + name +
         "' + the assets dir), and the container is not a ROM-free one: regenerate it (tools/setup.py) or name "
         "the dump with QV_ROM=<path>.\n";
}

// A run that is not headless and has no window ends after its first frame.
const char* const kOneFrame = "[run] NOT PORTED: the window (a run without one ends after this frame)\n";

class RunMain : public ::testing::Test {
 protected:
  QvTestDir dir;
  std::string assets;  // the ROM-free container with the table pack
  std::string tables;  // a table pack of its own

  void SetUp() override {
    assets = QvTestWriteFile(dir.File("assets.dat"), QvTestStartContainer(QvTestStartData{}));
    tables = QvTestWriteFile(dir.File("tables.dat"), QvTestTablePackFile(QvTestTablePackMake()));
  }

  // A clean environment: HOME in the test's folder, no display, SDL's dummy
  // video driver; extra entries replace these.
  QvTestChild Run(const std::vector<std::string>& args, const std::map<std::string, std::string>& extra = {}) {
    std::map<std::string, std::string> env = {{"HOME", dir.path}, {"SDL_VIDEODRIVER", "dummy"}};
    // Under the sanitizers the child keeps the parent's settings; what a run
    // leaves to the process exit is not a leak.
    const char* asan = getenv("ASAN_OPTIONS");
    env["ASAN_OPTIONS"] = std::string(asan ? asan : "") + (asan && asan[0] ? ":" : "") + "detect_leaks=0";
    for (const auto& [k, v] : extra) env[k] = v;
    std::vector<std::string> list;
    for (const auto& [k, v] : env)
      if (v != "<unset>") list.push_back(k + "=" + v);
    return QvTestChildRun(QV_ORRINDALE_PATH, args, list, dir.path);
  }
};

// Without data the setup window opens; where it cannot, the player is told
// what a start needs.
TEST_F(RunMain, PlainStartWithoutDataOrAWindowSaysWhatItNeedsAndEndsWithOne) {
  QvTestDir empty;
  QvTestChild c = Run({}, {{"QV_DATA_DIR", empty.path}, {"SDL_VIDEODRIVER", "qv-no-such-driver"}});
  EXPECT_EQ(c.exitCode, 1);
  EXPECT_EQ(c.out, "");
  EXPECT_NE(c.err.find("\"qv_assets.dat\""), std::string::npos) << c.err;
  EXPECT_NE(c.err.find("table pack"), std::string::npos) << c.err;
  EXPECT_NE(c.err.find("--assets <container>"), std::string::npos) << c.err;
}

TEST_F(RunMain, PlainStartWithDataBootsFromTheFolder) {
  mkdir(dir.File("data").c_str(), 0755);
  QvTestWriteFile(dir.File("data/qv_assets.dat"), QvTestStartContainer(QvTestStartData{.stamp = true}));
  char* full = realpath(dir.File("data").c_str(), nullptr);
  ASSERT_NE(full, nullptr);
  const std::string folder = full;
  free(full);
  // QV_DATA_DIR absolute, and relative to the working folder.
  for (const std::string& named : {folder, std::string("data")}) {
    SCOPED_TRACE(named);
    QvTestChild c = Run({}, {{"QV_DATA_DIR", named}});
    EXPECT_EQ(c.exitCode, 0) << c.out << c.err;
    // The arguments became "--assets <folder>/qv_assets.dat --boot".
    EXPECT_NE(c.err.find(Format(kRomFreeLine, folder + "/qv_assets.dat")), std::string::npos) << c.err;
    EXPECT_EQ(c.err.find("NOT PORTED: the battery save's boot scan"), std::string::npos) << c.err;
    // The gate gives no scene: the run starts in scene 1.
    EXPECT_NE(c.err.find(kOneFrame), std::string::npos) << c.err;
  }
}

// The program's boot scan reads the battery-save file that QV_SRAM names,
// and only reads it.
TEST_F(RunMain, ABootSaysWhetherTheBatterySaveFileHoldsASave) {
  std::vector<uint8_t> saved = QvTestSramImage();
  QvTestSramSlotPut(&saved, 1);
  std::vector<uint8_t> badSum = saved;
  QvTestSramSumBreak(&badSum, 1);
  const struct {
    const char* name;
    std::vector<uint8_t> image;
    const char* line;
  } cases[] = {
      {"slot 1 saved", saved, "boot: SRAM scan (C2/8D6A) -> $7F0061=2 (cart holds a save)\n"},
      {"slot 1 with a bad sum", badSum, "boot: SRAM scan (C2/8D6A) -> $7F0061=0 (blank cart)\n"},
      {"a fresh file", QvTestSramImage(), "boot: SRAM scan (C2/8D6A) -> $7F0061=0 (blank cart)\n"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    const std::string srm = QvTestWriteFile(dir.File("boot.srm"), k.image);
    QvTestChild c = Run({"--assets", assets, "--boot", "--selftest", "--frames", "2"}, {{"QV_SRAM", srm}});
    EXPECT_EQ(c.exitCode, 0) << c.err;
    EXPECT_NE(c.out.find(k.line), std::string::npos) << c.out;
    EXPECT_EQ(QvTestReadFile(srm), k.image);
  }
}

TEST_F(RunMain, AnyArgumentLeavesTheGateOut) {
  QvTestDir empty;
  // An option that is not a plain start: the gate does nothing, the run goes
  // on to the container (and fails there without one).
  QvTestChild c = Run({"--tables", tables}, {{"QV_DATA_DIR", empty.path}});
  EXPECT_EQ(c.exitCode, 2);
  EXPECT_EQ(c.out, "FAIL: cannot open assets '(none)'\n");
  EXPECT_EQ(c.err.find("[launcher]"), std::string::npos) << c.err;
}

TEST_F(RunMain, MissingTablePackFailsWithTheLoadersText) {
  std::string missing = dir.File("no_tables.dat");
  const char* argv[] = {"orrindale", "--tables", missing.c_str()};
  char err[512];
  ASSERT_EQ(QvTableLoad(3, argv, err, sizeof err), 0);
  QvTestChild c = Run({"--tables", missing, "--assets", assets});
  EXPECT_EQ(c.exitCode, 2);
  EXPECT_EQ(c.out, std::string("FAIL: tables: ") + err + "\n");
}

TEST_F(RunMain, ContainerWithoutPackAndNoTablesFileFailsOnTables) {
  QvTestStartData d;
  d.tables = false;
  std::string bare = QvTestWriteFile(dir.File("bare.dat"), QvTestStartContainer(d));
  QvTestChild c = Run({"--assets", bare});
  EXPECT_EQ(c.exitCode, 2);
  EXPECT_EQ(c.out.rfind("FAIL: tables: ", 0), 0u) << c.out;
  EXPECT_EQ(c.out.find('\n'), c.out.size() - 1);
}

struct ContainerCase {
  const char* name;
  int keep;  // bytes of the container kept (-1: no file at all)
};

TEST_F(RunMain, UnreadableOrShortContainerFailsWithTwo) {
  const std::vector<uint8_t> whole = QvTestStartContainer(QvTestStartData{});
  const ContainerCase cases[] = {{"missing", -1}, {"empty", 0}, {"header only", 8}, {"directory cut", 40}};
  for (const ContainerCase& k : cases) {
    SCOPED_TRACE(k.name);
    std::string path = dir.File((std::string("c_") + std::to_string(k.keep + 1) + ".dat").c_str());
    if (k.keep >= 0) QvTestWriteFile(path, std::vector<uint8_t>(whole.begin(), whole.begin() + k.keep));
    QvTestChild c = Run({"--tables", tables, "--assets", path});
    EXPECT_EQ(c.exitCode, 2);
    EXPECT_EQ(c.out, "FAIL: cannot open assets '" + path + "'\n");
  }
}

struct CaptureCase {
  const char* option;
  const char* label;
  int size;  // -1: no file; the default path when path is empty
  bool given;
};

TEST_F(RunMain, TestCaptureMissingOrShortFailsWithTwo) {
  const CaptureCase cases[] = {
      {"--battletest", "battletest", -1, false},
      {"--menutest", "menutest", -1, false},
      {"--battletest", "battletest", 131071, true},
      {"--menutest", "menutest", 0, true},
      {"--battletest", "battletest", -1, true},
  };
  for (const CaptureCase& k : cases) {
    SCOPED_TRACE(std::string(k.option) + " " + std::to_string(k.size));
    std::string path = "saves/battle_re/brux_t0.raw.wram";
    std::vector<std::string> args = {"--assets", assets, k.option};
    if (k.given) {
      path = dir.File(("cap" + std::to_string(k.size + 1) + ".wram").c_str());
      if (k.size >= 0) QvTestWriteFile(path, std::vector<uint8_t>(size_t(k.size), 0x11));
      args.push_back(path);
    }
    QvTestChild c = Run(args);
    EXPECT_EQ(c.exitCode, 2);
    EXPECT_EQ(c.out, std::string(k.label) + ": FAIL (cannot read 128KB wram '" + path + "')\n");
  }
}

TEST_F(RunMain, RomFreeContainerPassesEveryStepToTheFrameLoop) {
  QvTestChild c = Run({"--assets", assets, "--scene", "33"});
  EXPECT_EQ(c.exitCode, 0) << c.out << c.err;
  EXPECT_EQ(c.out, "");
  EXPECT_NE(c.err.find(Format(kRomFreeLine, assets)), std::string::npos) << c.err;
  EXPECT_EQ(c.err.find("[rom] note:"), std::string::npos) << c.err;
  EXPECT_EQ(c.err.find("the frame loop"), std::string::npos) << c.err;
  EXPECT_NE(c.err.find(kOneFrame), std::string::npos) << c.err;
}

TEST_F(RunMain, ContainerWithoutExcerptsNotesTheMissingRomAndGoesOn) {
  QvTestStartData d;
  d.romExcerpts = false;
  std::string plain = QvTestWriteFile(dir.File("plain.dat"), QvTestStartContainer(d));
  struct {
    const char* rom;  // QV_ROM, or "<unset>"
    std::string named;
  } cases[] = {{"<unset>", kQvRomDefaultName}, {"/nowhere/dump.sfc", "/nowhere/dump.sfc"}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.rom);
    QvTestChild c = Run({"--assets", plain, "--scene", "33"}, {{"QV_ROM", k.rom}});
    EXPECT_EQ(c.exitCode, 0) << c.out << c.err;
    EXPECT_NE(c.err.find(RomNote(k.named)), std::string::npos) << c.err;
    EXPECT_EQ(c.err.find("ROM-free runtime"), std::string::npos) << c.err;
    EXPECT_NE(c.err.find(kOneFrame), std::string::npos) << c.err;
  }
}

TEST_F(RunMain, NoRomSwitchSkipsTheDumpButKeepsTheRomFreeRuntime) {
  QvTestChild c = Run({"--assets", assets}, {{"QV_NO_ROM", "1"}});
  EXPECT_EQ(c.exitCode, 0) << c.out << c.err;
  EXPECT_NE(c.err.find(Format(kRomFreeLine, assets)), std::string::npos) << c.err;
}

TEST_F(RunMain, SdlThatCannotStartFailsWithFour) {
  QvTestChild c = Run({"--assets", assets}, {{"SDL_VIDEODRIVER", "no_such_driver"}});
  EXPECT_EQ(c.exitCode, 4) << c.err;
  EXPECT_EQ(c.out.rfind("FAIL: SDL_Init: ", 0), 0u) << c.out;
  EXPECT_EQ(c.out.find('\n'), c.out.size() - 1);
}

struct OptionCase {
  std::vector<std::string> args;  // after "--assets <container>"
  std::map<std::string, std::string> env;
  int exitCode;
  std::string errHas;  // a line standard error must hold ("" none)
  std::string outHas = "";  // text standard output must hold ("" none)
};

TEST_F(RunMain, OptionsAsSeenFromOutside) {
  std::string cap = QvTestWriteFile(dir.File("cap.wram"), std::vector<uint8_t>(131072, 0));
  const OptionCase cases[] = {
      // The frame limit of a headless run: "--frames", else 50 with a talk
      // object, else 1: the summary names the frame it ends at.
      {{"--selftest", "--frames", "7"}, {}, 0, "", " f7 "},
      {{"--selftest", "--talk", "3"}, {}, 0, "", " f50 "},
      {{"--selftest", "--talk", "3", "--frames", "4"}, {}, 0, "", " f4 "},
      // A windowed run ignores the limit.
      {{"--frames", "7"}, {}, 0, kOneFrame},
      // The test modes: headless, scene 6 unless given, their own limits. A
      // finished test mode ends with 0 whatever its verdict: the battle test
      // reports at its limit's last frame in place of the run's summary; a
      // menu test whose menu never opened ends with the run's summary.
      {{"--battletest", cap, "--scene", "33"}, {}, 0, "", "battletest: FAIL (staging 2/18, stats BAD"},
      {{"--menutest", cap, "--scene", "33"}, {}, 0, "", " f600 "},
      {{"--menutest", cap, "--scene", "33", "--frames", "9"}, {}, 0, "", " f9 "},
      // The field's own headless runs end with the run's summary.
      {{"--selftest"}, {}, 0, "", " f1 "},
      {{"--selftest", "shot.raw"}, {}, 0, "", " f1 "},
      {{"--reentertest", "5"}, {}, 0, "", " f1 "},
      // A headless test mode starts SDL on the dummy driver whatever is asked.
      {{"--battletest", cap, "--scene", "33"}, {{"SDL_VIDEODRIVER", "no_such_driver"}}, 0, "", "battletest: FAIL"},
      // The walk test runs without SDL (a driver that cannot start is never
      // tried) and tells where the lead got: at the top-left cell, no step up.
      {{"--walktest", "u"}, {{"SDL_VIDEODRIVER", "no_such_driver"}}, 0, "",
       "walktest: scene 1 dir u: (0.5,1.0) -> (0.5,1.0) subtile=(128,239)/256 0 steps BLOCKED\n"},
      // Modes that do not run end with 1, never as a pass.
      {{"--owop05"}, {}, 1, "[run] check --owop05 NOT PORTED: QvWorldExitRequest\n"},
      // The self-checks on a pack without their tables and without a ROM:
      // the animation check fails, the enemy check has nothing to check.
      {{}, {{"QV_ANIMENG_SELFCHECK", ""}, {"QV_ROM", "no-such.sfc"}}, 1, "", "-> MISMATCH\n"},
      {{}, {{"QV_ENEMY_STAGE_SELFCHECK", "1"}, {"QV_ROM", "no-such.sfc"}}, 77, "",
       "enemystagecheck: NO ROM (set QV_ROM) -> SKIP\n"},
      // The test modes that run: the sprite test on a container without party
      // sprites, the description test, an unreadable battle capture, the dump
      // of the start scene.
      {{"--sprtest"}, {}, 0, "", "sprtest: char=0 "},
      // The description test reads the pack's descriptions (the test pack fills every row).
      {{"--desctest"}, {}, 0, "", "desctest: 11 shown, 0 empty; table 242 entries, 242 non-empty (CC/2EB1)\n"},
      {{}, {{"QV_BATTLE_RENDERWRAM", "x"}}, 2, "", "renderwram: FAIL (cannot read 128KB wram 'x')\n"},
      {{}, {{"QV_DUMPMAP", "map.bin"}}, 0, "", "dumped "},
  };
  for (const OptionCase& k : cases) {
    std::string label;
    for (const std::string& a : k.args) label += a + " ";
    for (const auto& [n, v] : k.env) label += n + "=" + v + " ";
    SCOPED_TRACE(label);
    std::vector<std::string> args = {"--assets", assets};
    args.insert(args.end(), k.args.begin(), k.args.end());
    QvTestChild c = Run(args, k.env);
    EXPECT_EQ(c.exitCode, k.exitCode) << c.out << c.err;
    if (!k.errHas.empty()) {
      EXPECT_NE(c.err.find(k.errHas), std::string::npos) << c.err;
    }
    if (!k.outHas.empty()) {
      EXPECT_NE(c.out.find(k.outHas), std::string::npos) << c.out;
    }
  }
}

TEST_F(RunMain, BattleTestStartScene6WhenNotGiven) {
  QvTestStartData d;
  d.loc.location = 6;
  std::string six = QvTestWriteFile(dir.File("six.dat"), QvTestStartContainer(d));
  std::string cap = QvTestWriteFile(dir.File("cap.wram"), std::vector<uint8_t>(131072, 0));
  QvTestChild c = Run({"--assets", six, "--battletest", cap});
  EXPECT_EQ(c.exitCode, 0) << c.out << c.err;
  EXPECT_NE(c.out.find("battletest: FAIL"), std::string::npos) << c.out;
  EXPECT_EQ(c.out.find("selftest: scene "), std::string::npos) << c.out;
}

TEST_F(RunMain, DumpWramWritesTheFieldsWorkRamWithTheCarriedParty) {
  struct {
    const char* carry;
    uint8_t a, b, c;
  } cases[] = {{"1,2,3", 1, 2, 3}, {"5", 5, 128, 128}, {"7,9", 7, 9, 128}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.carry);
    std::string out = dir.File("dump.wram");
    QvTestChild c = Run({"--assets", assets, "--scene", "33"}, {{"QV_DUMPWRAM", out}, {"QV_CARRYPARTY", k.carry}});
    EXPECT_EQ(c.exitCode, 0) << c.out << c.err;
    EXPECT_NE(c.err.find("[dumpwram] wrote " + out + "\n"), std::string::npos) << c.err;
    std::vector<uint8_t> w = QvTestReadFile(out);
    ASSERT_EQ(w.size(), 131072u);
    EXPECT_EQ(w[0x2980], k.a);
    EXPECT_EQ(w[0x2981], k.b);
    EXPECT_EQ(w[0x2982], k.c);
  }
}

TEST_F(RunMain, HeadlessRunWithFramesTicksTheLocationThatManyFrames) {
  for (int n : {1, 2, 25}) {
    SCOPED_TRACE(n);
    QvTestChild c = Run({"--assets", assets, "--scene", "33", "--selftest", "--frames", std::to_string(n)});
    EXPECT_EQ(c.exitCode, 0) << c.out << c.err;
    EXPECT_NE(c.out.find("selftest: scene 33 "), std::string::npos) << c.out;
    EXPECT_NE(c.out.find(" f" + std::to_string(n) + " "), std::string::npos) << c.out;
    EXPECT_EQ(c.err.find("the window (a run"), std::string::npos) << c.err;
  }
}

// A start scene that is no location of the game would run black and end as a pass.
TEST_F(RunMain, StartSceneOutsideTheLocationsEndsWithThree) {
  for (const char* scene : {"99999", "512", "-1"}) {
    SCOPED_TRACE(scene);
    QvTestChild c = Run({"--assets", assets, "--scene", scene, "--selftest", "--frames", "2"});
    EXPECT_EQ(c.exitCode, 3) << c.out << c.err;
    EXPECT_EQ(c.out, std::string("FAIL: render scene ") + scene + "\n");
  }
  QvTestChild last = Run({"--assets", assets, "--scene", "511", "--selftest"});
  EXPECT_EQ(last.exitCode, 0) << last.out << last.err;
}

// A picture that cannot be made or written in full is said and fails the run.
TEST_F(RunMain, SelftestPictureThatCannotBeWrittenSaysSoAndFails) {
  const std::string missing = dir.File("no-such-folder/shot.raw");
  const struct {
    std::string path;
    std::string reason;
  } cases[] = {{missing, "No such file or directory"}, {"/dev/full", "No space left on device"}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.path);
    QvTestChild c = Run({"--assets", assets, "--scene", "33", "--selftest", k.path, "--frames", "2"});
    EXPECT_EQ(c.exitCode, 1) << c.out << c.err;
    EXPECT_NE(c.out.find("selftest: scene 33 "), std::string::npos) << c.out;
    EXPECT_NE(c.err.find("[run] cannot write the picture to " + k.path + ": " + k.reason + "\n"), std::string::npos)
        << c.err;
  }
  const std::string shot = dir.File("shot.raw");
  QvTestChild ok = Run({"--assets", assets, "--scene", "33", "--selftest", shot, "--frames", "2"});
  EXPECT_EQ(ok.exitCode, 0) << ok.out << ok.err;
  EXPECT_EQ(QvTestReadFile(shot).size(), 8u + 256 * 224 * 3);
}

// A shot switch that ends the run after its frame ends it as finished, before
// the frame limit's summary.
TEST_F(RunMain, ShotSwitchesThatEndTheRunEndItWithZero) {
  const std::string shots = dir.File("shots");
  const std::string field = dir.File("field.raw");
  const struct {
    std::map<std::string, std::string> env;
    std::string outHas;
  } cases[] = {
      {{{"QV_SHOTS", shots}, {"QV_SHOTS_AT", "10,5"}, {"QV_SHOTS_EXIT", "1"}}, "shots: f10 loc=021 field\n"},
      {{{"QV_FIELDSHOT", field}, {"QV_FIELDSHOT_AT", "4"}}, "fieldshot: f4 "},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.outHas);
    QvTestChild c = Run({"--assets", assets, "--scene", "33", "--selftest", "--frames", "40"}, k.env);
    EXPECT_EQ(c.exitCode, 0) << c.out << c.err;
    EXPECT_NE(c.out.find(k.outHas), std::string::npos) << c.out;
    EXPECT_EQ(c.out.find("selftest: scene"), std::string::npos) << c.out;
  }
}

TEST(ChildProcess, ChildThatOutlivesItsTimeIsKilled) {
  QvTestChild c = QvTestChildRun("/bin/sleep", {"30"}, {}, "", 1);
  EXPECT_TRUE(c.timedOut);
  EXPECT_EQ(c.exitCode, 128 + 9);
}

TEST(ChildProcess, ChildReadsEndOfInputNotTheTestsInput) {
  QvTestChild c = QvTestChildRun("/bin/cat", {}, {}, "", 10);
  EXPECT_FALSE(c.timedOut);
  EXPECT_EQ(c.exitCode, 0);
  EXPECT_EQ(c.out, "");
}

}  // namespace
