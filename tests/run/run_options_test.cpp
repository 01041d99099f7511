/*
 * Feeds hand-built argument lists to QvRunOptionsParse and checks what comes back: the filled
 * QvRunCommandLine block, the exit code and the text of any message. A return of 0 means the
 * program goes on, and 1 means it ends with the exit code. Two tables drive the bulk of the cases,
 * one for options that set fields and one for checks that run and exit, and single tests cover the
 * parsing rules. The checks and two field switches are shared by the whole process, so the fixture
 * resets them before a test parses anything.
 */
#include "run/run_options.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "data/table_pack.h"
#include "field/location_load.h"
#include "field/wram.h"
#include "run/command_line.h"
#include "run/run_checks.h"
#include "support/arg_list.h"
#include "support/synthetic_location.h"
#include "support/temp_files.h"

namespace {

// Null and empty must not look alike, because several options store "" on purpose. Null prints as
// (none) and "" as two quotes, and paths are compared by content rather than address.
std::string Str(const char* p) { return p ? "'" + std::string(p) + "'" : "(none)"; }

// Every field of the block, so a case shows what else an option touched.
void ExpectSameBlock(const QvRunCommandLine& got, const QvRunCommandLine& want) {
  EXPECT_EQ(Str(got.assetPath), Str(want.assetPath));
  EXPECT_EQ(Str(got.selftestPath), Str(want.selftestPath));
  EXPECT_EQ(Str(got.flagPath), Str(want.flagPath));
  EXPECT_EQ(got.spriteTest, want.spriteTest);
  EXPECT_EQ(got.descTest, want.descTest);
  EXPECT_EQ(Str(got.walkScript), Str(want.walkScript));
  EXPECT_EQ(got.walkPipe, want.walkPipe);
  EXPECT_EQ(Str(got.playPath), Str(want.playPath));
  EXPECT_EQ(got.startScene, want.startScene);
  EXPECT_EQ(got.headless, want.headless);
  EXPECT_EQ(got.talkObject, want.talkObject);
  EXPECT_EQ(got.goToExit, want.goToExit);
  EXPECT_EQ(got.frameLimit, want.frameLimit);
  EXPECT_EQ(got.page, want.page);
  EXPECT_EQ(got.choice, want.choice);
  EXPECT_EQ(got.select, want.select);
  EXPECT_EQ(got.startX, want.startX);
  EXPECT_EQ(got.startY, want.startY);
  EXPECT_EQ(got.showPriority, want.showPriority);
  EXPECT_EQ(got.worldTest, want.worldTest);
  EXPECT_EQ(got.walkDirection, want.walkDirection);
  EXPECT_EQ(got.reenterLocation, want.reenterLocation);
  EXPECT_EQ(got.newGame, want.newGame);
  EXPECT_EQ(got.sceneGiven, want.sceneGiven);
  EXPECT_EQ(got.boot, want.boot);
  EXPECT_EQ(Str(got.wramCapturePath), Str(want.wramCapturePath));
  EXPECT_EQ(Str(got.statePath), Str(want.statePath));
  EXPECT_EQ(got.battleTest, want.battleTest);
  EXPECT_EQ(got.menuTest, want.menuTest);
  EXPECT_EQ(Str(got.testCapturePath), Str(want.testCapturePath));
  EXPECT_EQ(got.testCapture, want.testCapture);
  EXPECT_EQ(got.flagsValid, want.flagsValid);
  EXPECT_EQ(got.frameBias, want.frameBias);
  // Only presence is compared, since the text lives in a buffer whose address no expected block
  // could know.
  EXPECT_EQ(got.walkFileText == nullptr, want.walkFileText == nullptr);
  EXPECT_EQ(got.itemDemo, want.itemDemo);
  EXPECT_EQ(got.wramLife, want.wramLife);
}

// The braces zero the block before the reset, which frees the pointers it finds and so must not
// see garbage. Values come from the reset itself, so a test that checks the reset must not use
// this.
QvRunCommandLine Defaults() {
  QvRunCommandLine cl{};
  QvRunCommandLineReset(&cl);
  return cl;
}

// Counts the checks that ran instead of the stand-in.
struct CheckLog {
  int runs = 0;
  int argc = 0;
  // Starts at -1 because 0 is a real argument index.
  int index = -1;
  std::string option;
};

// Stands in for a real check. The 7 differs from the parse's own 0 and 1 and from the fixture's
// starting -1, so an exit code of 7 can only have come through here.
int LoggingCheck(void* user, int argc, char** argv, int index) {
  CheckLog* log = static_cast<CheckLog*>(user);
  log->runs++;
  log->argc = argc;
  log->index = index;
  log->option = argv[index];
  return 7;
}

// Owns the block, exit code and log that the tests share. A test may parse several times into the
// same block; fields an option does not touch keep their earlier values unless the test resets in
// between.
class RunOptions : public testing::Test {
 protected:
  void SetUp() override {
    QvRunChecksReset();
    QvFieldItemDemoSet(0);
    QvFieldWramLifeSet(0);
    QvRunCommandLineReset(&cl);
  }
  // Releases the walk file text that a test may have left in the block.
  void TearDown() override { QvRunCommandLineReset(&cl); }
  int Parse(QvTestArgs& args) { return QvRunOptionsParse(&cl, args.argc(), args.argv(), &code); }
  // Each check gets the address of this fixture's log, so the registration is only good for the
  // current test. The next SetUp clears it.
  void LogEveryCheck() {
    for (int c = 0; c < kQvRunCheckCount; c++) QvRunCheckSet(c, LoggingCheck, &log);
  }

  QvRunCommandLine cl{};
  // Not a value the tests expect, so a parse that forgets to write the exit code shows up.
  int code = -1;
  CheckLog log;
  // Gathers the messages written while it exists. Most tests expect it to stay empty.
  QvTestNotes notes;
};

TEST_F(RunOptions, ResetGivesTheBlockItsDefaultsAndFreesTheWalkFileTextAndCapture) {
  QvRunCommandLine cl2{};
  cl2.startScene = 44;
  cl2.headless = 1;
  cl2.assetPath = "x";
  // Both buffers come from malloc because the reset releases them. A literal here, as used for
  // assetPath, would be an invalid free.
  cl2.walkFileText = static_cast<char*>(malloc(8));
  // The test capture is the block's too (a leak checker sees it dropped).
  cl2.testCapture = static_cast<uint8_t*>(malloc(16));
  QvRunCommandLineReset(&cl2);
  EXPECT_EQ(cl2.walkFileText, nullptr);
  EXPECT_EQ(cl2.testCapture, nullptr);
  // Written out by hand instead of calling Defaults(), which would compare the reset with itself.
  // Fields not listed are zero or null. The -1 values mean "not given", as 0 is a usable object,
  // coordinate or location.
  QvRunCommandLine want{};
  want.startScene = 1;
  want.talkObject = -1;
  want.startX = -1;
  want.startY = -1;
  want.reenterLocation = -1;
  want.testCapturePath = "saves/battle_re/brux_t0.raw.wram";
  ExpectSameBlock(cl2, want);
}

// ---- Every option that sets the block ----

struct OptionCase {
  // Becomes the end of the test's name, so it must be unique in the table and hold only letters,
  // digits or underscores.
  const char* name;
  std::vector<std::string> args;
  // Applies the expected changes to a default block. It is a plain function pointer, so the
  // lambdas in the table cannot capture anything.
  void (*want)(QvRunCommandLine* cl);
};

class RunOptionRows : public RunOptions, public testing::WithParamInterface<OptionCase> {};

// The expected block starts from the defaults and gets only the row's changes, so a stray write to
// another field fails too. The arguments stay alive until the comparison because the block's paths
// point into them.
TEST_P(RunOptionRows, SetsItsFieldsAndNothingElse) {
  const OptionCase& c = GetParam();
  QvTestArgs args(c.args);
  ASSERT_EQ(Parse(args), 0);
  EXPECT_EQ(code, 0);
  QvRunCommandLine want = Defaults();
  c.want(&want);
  ExpectSameBlock(cl, want);
  EXPECT_EQ(notes.text, "");
}

// One row per spelling or variant. "--walktest" keeps just the first character, so "left" gives
// 'l' and "" gives 0. "--tables" consumes its argument and stores nothing, which is why the
// "--boot" after it leaves boot at 0.
INSTANTIATE_TEST_SUITE_P(
    Table, RunOptionRows,
    testing::Values(
        OptionCase{"walktest", {"--walktest", "left"}, [](QvRunCommandLine* w) { w->walkDirection = 'l'; }},
        OptionCase{"walktestEmpty", {"--walktest", ""}, [](QvRunCommandLine* w) { w->walkDirection = 0; }},
        OptionCase{"assets", {"--assets", "a.dat"}, [](QvRunCommandLine* w) { w->assetPath = "a.dat"; }},
        OptionCase{"datonly", {"--datonly", "b.dat"}, [](QvRunCommandLine* w) { w->assetPath = "b.dat"; }},
        OptionCase{"tablesSkipsItsArgument", {"--tables", "--boot"}, [](QvRunCommandLine*) {}},
        OptionCase{"scene",
                   {"--scene", "18"},
                   [](QvRunCommandLine* w) {
                     w->startScene = 18;
                     // Records that a scene was named, which startScene alone cannot tell:
                     // "--scene 1" stores the same number as the default.
                     w->sceneGiven = 1;
                   }},
        OptionCase{"sceneZero",
                   {"--scene", "0"},
                   [](QvRunCommandLine* w) {
                     // Zero is accepted as a scene and replaces the default of 1.
                     w->startScene = 0;
                     w->sceneGiven = 1;
                   }},
        OptionCase{"itemdemo", {"--itemdemo"}, [](QvRunCommandLine* w) { w->itemDemo = 1; }},
        OptionCase{"boot", {"--boot"}, [](QvRunCommandLine* w) { w->boot = 1; }},
        OptionCase{"newgame", {"--newgame"}, [](QvRunCommandLine* w) { w->newGame = 1; }},
        OptionCase{"loadflags", {"--loadflags", "f.bin"}, [](QvRunCommandLine* w) { w->flagPath = "f.bin"; }},
        OptionCase{"walkscript", {"--walkscript", "R8 U2"}, [](QvRunCommandLine* w) { w->walkScript = "R8 U2"; }},
        OptionCase{"walkpipe",
                   {"--walkpipe"},
                   [](QvRunCommandLine* w) {
                     w->walkPipe = 1;
                     // The script becomes an empty string, not null, so it counts as present
                     // before anything is piped in.
                     w->walkScript = "";
                   }},
        OptionCase{"play", {"--play", "t.tape"}, [](QvRunCommandLine* w) { w->playPath = "t.tape"; }},
        OptionCase{"talk", {"--talk", "12"}, [](QvRunCommandLine* w) { w->talkObject = 12; }},
        OptionCase{"tframes", {"--tframes", "40"}, [](QvRunCommandLine* w) { w->frameLimit = 40; }},
        OptionCase{"frames", {"--frames", "41"}, [](QvRunCommandLine* w) { w->frameLimit = 41; }},
        OptionCase{"page", {"--page", "3"}, [](QvRunCommandLine* w) { w->page = 3; }},
        OptionCase{"choose", {"--choose", "2"}, [](QvRunCommandLine* w) { w->choice = 2; }},
        OptionCase{"select", {"--select"}, [](QvRunCommandLine* w) { w->select = 1; }},
        OptionCase{"at",
                   {"--at", "176", "216"},
                   [](QvRunCommandLine* w) {
                     w->startX = 176;
                     w->startY = 216;
                   }},
        OptionCase{"loadwram", {"--loadwram", "c.wram"}, [](QvRunCommandLine* w) { w->wramCapturePath = "c.wram"; }},
        // The state's location and "scene given" come at start-up, not here.
        OptionCase{"loadstate", {"--loadstate", "s.state"}, [](QvRunCommandLine* w) { w->statePath = "s.state"; }},
        OptionCase{"showprio", {"--showprio"}, [](QvRunCommandLine* w) { w->showPriority = 1; }},
        OptionCase{"gotoexit", {"--gotoexit"}, [](QvRunCommandLine* w) { w->goToExit = 1; }},
        OptionCase{"worldtest", {"--worldtest"}, [](QvRunCommandLine* w) { w->worldTest = 1; }},
        OptionCase{"wramlife", {"--wramlife"}, [](QvRunCommandLine* w) { w->wramLife = 1; }},
        OptionCase{"reentertest",
                   {"--reentertest", "33"},
                   [](QvRunCommandLine* w) {
                     w->reenterLocation = 33;
                     // The test options for re-entry, battle and menu also switch headless on,
                     // without a separate option for it.
                     w->headless = 1;
                   }},
        OptionCase{"battletest",
                   {"--battletest"},
                   [](QvRunCommandLine* w) {
                     // With no path after the option, testCapturePath keeps the default set by the
                     // reset.
                     w->battleTest = 1;
                     w->headless = 1;
                   }},
        OptionCase{"battletestPath",
                   {"--battletest", "b.wram"},
                   [](QvRunCommandLine* w) {
                     w->battleTest = 1;
                     w->headless = 1;
                     // The path is optional: the next argument is taken when it does not begin
                     // with '-'.
                     w->testCapturePath = "b.wram";
                   }},
        OptionCase{"menutest",
                   {"--menutest"},
                   [](QvRunCommandLine* w) {
                     w->menuTest = 1;
                     w->headless = 1;
                   }},
        OptionCase{"menutestPath",
                   {"--menutest", "m.wram"},
                   [](QvRunCommandLine* w) {
                     w->menuTest = 1;
                     w->headless = 1;
                     w->testCapturePath = "m.wram";
                   }},
        // An empty argument does not begin with '-': it is taken.
        OptionCase{"menutestEmptyPath",
                   {"--menutest", ""},
                   [](QvRunCommandLine* w) {
                     w->menuTest = 1;
                     w->headless = 1;
                     w->testCapturePath = "";
                   }},
        OptionCase{"selftest", {"--selftest"}, [](QvRunCommandLine* w) { w->headless = 1; }},
        OptionCase{"selftestPath",
                   {"--selftest", "out.raw"},
                   [](QvRunCommandLine* w) {
                     w->headless = 1;
                     w->selftestPath = "out.raw";
                   }},
        OptionCase{"selftestThenBoot",
                   {"--selftest", "--boot"},
                   [](QvRunCommandLine* w) {
                     // "--boot" begins with '-', so it is not taken as the output path. It is
                     // parsed as an option of its own and both fields end up set.
                     w->headless = 1;
                     w->boot = 1;
                   }},
        OptionCase{"sprtest", {"--sprtest"}, [](QvRunCommandLine* w) { w->spriteTest = 1; }},
        OptionCase{"desctest", {"--desctest"}, [](QvRunCommandLine* w) { w->descTest = 1; }}),
    [](const testing::TestParamInfo<OptionCase>& i) { return std::string(i.param.name); });

// ---- The rules ----

TEST_F(RunOptions, AnOptionWithoutItsArgumentsIsIgnoredAndItsOneArgumentSkipped) {
  // A trailing "--scene" does nothing; "--at" with one number needs two.
  for (std::vector<std::string> line : {std::vector<std::string>{"--scene"},
                                        {"--at", "5"},
                                        {"--talk"},
                                        {"--reentertest"},
                                        {"--walkfile"},
                                        {"--frames"}}) {
    // The block is shared by all passes, so it is reset to keep one line's result out of the next.
    QvRunCommandLineReset(&cl);
    QvTestArgs args(line);
    EXPECT_EQ(Parse(args), 0) << line[0];
    // In "--at 5" the option is passed over for want of a second number, and then "5" is met as an
    // unknown argument and passed over as well.
    ExpectSameBlock(cl, Defaults());
  }
}

TEST_F(RunOptions, NeedsCountsArgumentsWhateverTheyHold) {
  // "--at" takes the next two arguments, even an option; the "3" left over is skipped.
  QvTestArgs args{"--at", "5", "--scene", "3"};
  ASSERT_EQ(Parse(args), 0);
  EXPECT_EQ(cl.startX, 5);
  // The word "--scene" was read as the y coordinate. It has no digits, so it gives 0.
  EXPECT_EQ(cl.startY, 0);
  EXPECT_EQ(cl.startScene, 1);
  EXPECT_EQ(cl.sceneGiven, 0);
}

TEST_F(RunOptions, BattleTestBeforeAnOptionKeepsTheDefaultCaptureAndTheFramesStillCount) {
  QvTestArgs args{"--battletest", "--frames", "10"};
  ASSERT_EQ(Parse(args), 0);
  EXPECT_EQ(cl.battleTest, 1);
  EXPECT_EQ(cl.headless, 1);
  // "--frames" begins with '-' and is not mistaken for the capture path, so the limit of 10 is
  // still read.
  EXPECT_STREQ(cl.testCapturePath, "saves/battle_re/brux_t0.raw.wram");
  EXPECT_EQ(cl.frameLimit, 10);
}

TEST_F(RunOptions, AnXBelowZeroIsNoStartPosition) {
  QvTestArgs none{"--at", "-1", "7"};
  ASSERT_EQ(Parse(none), 0);
  EXPECT_EQ(cl.startX, -1);
  EXPECT_EQ(cl.startY, 7);
  // Only x decides whether a position was given: -1 with y 7 is none, while 0 with y -4 below is
  // one.
  EXPECT_EQ(QvRunStartPositionGiven(&cl), 0);
  // No reset is needed before this second parse, because "--at" overwrites both coordinates.
  QvTestArgs zero{"--at", "0", "-4"};
  ASSERT_EQ(Parse(zero), 0);
  EXPECT_EQ(QvRunStartPositionGiven(&cl), 1);
  EXPECT_EQ(cl.startY, -4);
}

TEST_F(RunOptions, LaterOptionsOverwriteAndFlagsStayOn) {
  // Some pairs write the same field, so the later one wins: "--assets" and "--datonly" share
  // assetPath, "--tframes" and "--frames" share frameLimit, and "--battletest" and "--menutest"
  // share testCapturePath. The two test flags are separate and both stay on.
  QvTestArgs args{"--scene", "3",         "--boot", "--assets", "a", "--datonly",    "b", "--scene",    "9",
                  "--boot",  "--tframes", "5",      "--frames", "6", "--battletest", "x", "--menutest", "y"};
  ASSERT_EQ(Parse(args), 0);
  EXPECT_EQ(cl.startScene, 9);
  EXPECT_STREQ(cl.assetPath, "b");
  EXPECT_EQ(cl.boot, 1);
  EXPECT_EQ(cl.frameLimit, 6);
  EXPECT_EQ(cl.battleTest, 1);
  EXPECT_EQ(cl.menuTest, 1);
  EXPECT_STREQ(cl.testCapturePath, "y");
}

TEST_F(RunOptions, UnknownArgumentsAreSkippedAndOptionsMatchWholeAndCaseSensitive) {
  // Near misses such as "--scene=6" and "--scenes" match nothing, and the numbers after them are
  // then skipped as unknown words. "--" does not end the options, as the "--boot" behind it still
  // counts.
  QvTestArgs args{"game", "--bogus", "-scene", "4", "--SCENE", "5", "--scene=6", "--scenes", "8", "--", "--boot"};
  ASSERT_EQ(Parse(args), 0);
  QvRunCommandLine want = Defaults();
  want.boot = 1;
  ExpectSameBlock(cl, want);
  EXPECT_EQ(notes.text, "");
}

TEST_F(RunOptions, PathsArePointersIntoTheArguments) {
  QvTestArgs args{"--assets", "a.dat", "--loadwram", "w", "--selftest", "s"};
  ASSERT_EQ(Parse(args), 0);
  // These compare addresses, not text: the block borrows its strings, so the argument array must
  // outlive it. Slot 0 is the program name, which puts the value of the first option at index 2.
  EXPECT_EQ(cl.assetPath, args.at(2));
  EXPECT_EQ(cl.wramCapturePath, args.at(4));
  EXPECT_EQ(cl.selftestPath, args.at(6));
}

struct NumberCase {
  const char* text;
  int32_t value;
};

TEST_F(RunOptions, NumbersAreReadInTheUsualDecimalWay) {
  // Leading blanks and one sign are accepted, and reading stops at the first character that is not
  // a digit: "  +12abc" gives 12, "0x1F" stops at the x and gives 0, and "- 5" gives 0 because a
  // blank follows the sign. Values outside 32 bits are held at the nearest limit, so 2147483648
  // becomes 2147483647.
  const NumberCase cases[] = {
      {"18", 18},
      {"  +12abc", 12},
      {"-3", -3},
      {"abc", 0},
      {"", 0},
      {"0x1F", 0},
      {"007", 7},
      {"2147483647", 2147483647},
      {"2147483648", 2147483647},
      {"99999999999999999999", 2147483647},
      {"-2147483648", INT32_MIN},
      {"-99999999999", INT32_MIN},
      {"\t\n5", 5},
      {"- 5", 0},
  };
  for (const NumberCase& c : cases) {
    // Brings sceneGiven back to 0, so each pass proves that its own text set it.
    QvRunCommandLineReset(&cl);
    QvTestArgs args{"--scene", c.text};
    ASSERT_EQ(Parse(args), 0);
    EXPECT_EQ(cl.startScene, c.value) << "'" << c.text << "'";
    EXPECT_EQ(cl.sceneGiven, 1);  // a number without digits still gives the scene
  }
}

TEST_F(RunOptions, ItemDemoAndWramLifeTurnOnTheLocationLoadsOwn) {
  // Clears the environment variable for this test, so that the demo can only come from the option.
  QvTestEnv demo("QV_ITEMDEMO", nullptr);
  QvTestFieldLocation loc = QvTestFieldLocationStandard();
  auto world = QvTestFieldWorldOpen(loc);  // resets the field, the load's switches included
  QvTestArgs args{"--itemdemo", "--wramlife"};
  // Must come after the world is opened, because opening it would switch both options off again.
  ASSERT_EQ(Parse(args), 0);
  QvTestFieldWorldReload(*world, loc.location);
  // The item demo's bag.
  EXPECT_EQ(QvWramRead8(QvWramGet(), 0x7E2400), 0xBD);
  EXPECT_EQ(QvWramRead8(QvWramGet(), 0x7E2500), 3);
  // Capture begins after the first reload, so the output holds the second load's report alone. The
  // rfind from position 0 below asks whether the text starts with the given words.
  testing::internal::CaptureStdout();
  QvTestFieldWorldReload(*world, loc.location);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.rfind("wramlife: load 2 ->", 0), 0u) << out;
}

TEST_F(RunOptions, WithoutTheOptionsTheLocationLoadHasNoDemoAndNoReport) {
  QvTestEnv demo("QV_ITEMDEMO", nullptr);
  QvTestFieldLocation loc = QvTestFieldLocationStandard();
  auto world = QvTestFieldWorldOpen(loc);
  // The last two are near misses of the real options and must not turn anything on.
  QvTestArgs args{"--scene", "2", "--itemdemos", "--wramlife=1"};
  ASSERT_EQ(Parse(args), 0);
  QvTestFieldWorldReload(*world, loc.location);
  // With the demo on, this same address holds 0xBD after a reload.
  EXPECT_EQ(QvWramRead8(QvWramGet(), 0x7E2400), 0);
  testing::internal::CaptureStdout();
  QvTestFieldWorldReload(*world, loc.location);
  EXPECT_EQ(testing::internal::GetCapturedStdout().find("wramlife"), std::string::npos);
}

// ---- The walk file ----

TEST_F(RunOptions, WalkFileTextBecomesTheWalkScript) {
  QvTestDir dir;
  const std::string a = dir.File("a.walk");
  const std::string b = dir.File("b.walk");
  // The file has no closing zero byte, so the string comparison below also shows that the reader
  // adds one.
  QvTestWriteFile(a, std::vector<uint8_t>{'R', '4', '\n', 'U', '2'});
  QvTestWriteFile(b, std::vector<uint8_t>{});
  QvTestArgs args{"--walkfile", a.c_str()};
  ASSERT_EQ(Parse(args), 0);
  EXPECT_EQ(code, 0);
  ASSERT_NE(cl.walkFileText, nullptr);
  // Same address, not just same text: the script borrows the buffer that walkFileText owns, and a
  // reset that frees the buffer ends the script too.
  EXPECT_EQ(cl.walkScript, cl.walkFileText);
  EXPECT_STREQ(cl.walkScript, "R4\nU2");
  // A second file replaces the first (the first is freed, not leaked); an empty one gives "".
  QvTestArgs again{"--walkfile", b.c_str()};
  ASSERT_EQ(Parse(again), 0);
  EXPECT_STREQ(cl.walkScript, "");
  EXPECT_EQ(cl.walkScript, cl.walkFileText);
  // A later "--walkscript" overwrites the script; the block still owns the text.
  QvTestArgs inline_{"--walkfile", a.c_str(), "--walkscript", "L1"};
  ASSERT_EQ(Parse(inline_), 0);
  EXPECT_STREQ(cl.walkScript, "L1");
  // The inline script points into the arguments, while the file's text stays in the block until
  // the next walk file or reset releases it.
  EXPECT_STREQ(cl.walkFileText, "R4\nU2");
  EXPECT_EQ(notes.text, "");
}

TEST_F(RunOptions, AnUnreadableWalkFileEndsTheProgramWithOne) {
  QvTestDir dir;
  const std::string missing = dir.File("missing.walk");
  const std::string big = dir.File("big.walk");
  QvTestWriteFile(big, std::vector<uint8_t>{'R'});
  // Growing the file with truncate fills it with zero bytes, giving a size one above the limit
  // without writing that much data.
  ASSERT_EQ(truncate(big.c_str(), kQvRunWalkFileMax + 1), 0);
  const std::string at_cap = dir.File("cap.walk");
  QvTestWriteFile(at_cap, std::vector<uint8_t>{'U'});
  ASSERT_EQ(truncate(at_cap.c_str(), kQvRunWalkFileMax), 0);
  // Three ways to fail: a file that does not exist, one that is too large, and a directory.
  for (const std::string& path : {missing, big, dir.path}) {
    // Made anew in each pass so that the text holds one message only and can be compared whole.
    QvTestNotes said;
    QvRunCommandLineReset(&cl);
    code = -1;
    QvTestArgs args{"--walkfile", path.c_str(), "--scene", "4"};
    EXPECT_EQ(Parse(args), 1) << path;
    EXPECT_EQ(code, 1);
    EXPECT_EQ(said.text, "--walkfile: cannot read " + path + "\n");
    EXPECT_EQ(cl.walkScript, nullptr);
    EXPECT_EQ(cl.walkFileText, nullptr);
    EXPECT_EQ(cl.startScene, 1);  // the options after it are never reached
  }
  // A file of exactly the cap is still read.
  QvTestArgs args{"--walkfile", at_cap.c_str()};
  EXPECT_EQ(Parse(args), 0);
  ASSERT_NE(cl.walkScript, nullptr);
  // The rest of the file is zero bytes, so as a string the script is just "U".
  EXPECT_EQ(cl.walkScript[0], 'U');
}

// ---- Run-and-exit checks ----

struct CheckCase {
  const char* option;
  int check;
  // How many arguments must follow the option before the check runs.
  int needs;
};

class RunOptionChecks : public RunOptions, public testing::WithParamInterface<CheckCase> {};

// The check is placed between options to show what is parsed around it. For "--itemtest", which
// needs 2, the line is the program name, "--boot", the option, arg0, arg1, "--scene" and "9": the
// index is 2 and argc is 7.
TEST_P(RunOptionChecks, RunsWithItsArgumentsAndEndsTheParse) {
  const CheckCase& c = GetParam();
  LogEveryCheck();
  std::vector<std::string> line{"--boot", c.option};
  for (int k = 0; k < c.needs; k++) line.push_back("arg" + std::to_string(k));
  line.push_back("--scene");
  line.push_back("9");
  QvTestArgs args(line);
  ASSERT_EQ(Parse(args), 1);
  EXPECT_EQ(code, 7);
  EXPECT_EQ(log.runs, 1);
  EXPECT_EQ(log.option, c.option);
  EXPECT_EQ(log.index, 2);
  // The check receives the full argument count, not the number left after its option, and finds
  // its own arguments from the index.
  EXPECT_EQ(log.argc, args.argc());
  EXPECT_EQ(cl.boot, 1);        // what came before has set its fields
  EXPECT_EQ(cl.startScene, 1);  // what comes after is never looked at
  EXPECT_EQ(QvRunCheckOption(c.check), std::string(c.option));
}

// Without its inputs, or without the routine it runs, a check never passes.
TEST_P(RunOptionChecks, WithoutItsInputsOrRoutineACheckNeverPasses) {
  const CheckCase& c = GetParam();
  QvTableTestReset();  // no table pack, whatever an earlier test loaded
  std::vector<std::string> line{c.option};
  for (int k = 0; k < c.needs; k++) line.push_back("a");
  QvTestArgs args(line);
  // Keeps what the check prints out of the test output. The captured text is dropped, as only the
  // exit code matters.
  testing::internal::CaptureStdout();
  ASSERT_EQ(Parse(args), 1);
  testing::internal::GetCapturedStdout();
  EXPECT_NE(code, 0);
}

// Shared by the parameterised tests and by the test for missing arguments, so a row added here is
// covered by both.
const CheckCase kCheckRows[] = {
    CheckCase{"--menucost", kQvRunCheckMenuCost, 1},     CheckCase{"--passcost", kQvRunCheckPassCost, 2},
    CheckCase{"--reloadcost", kQvRunCheckReloadCost, 2}, CheckCase{"--asccensus", kQvRunCheckAscCensus, 0},
    CheckCase{"--sramcheck", kQvRunCheckSram, 1},        CheckCase{"--loadcheck", kQvRunCheckLoad, 1},
    CheckCase{"--seqstage", kQvRunCheckSeqStage, 0},     CheckCase{"--owop05", kQvRunCheckOwOp05, 0},
    CheckCase{"--wipecall", kQvRunCheckWipeCall, 2},     CheckCase{"--owwincall", kQvRunCheckOwWinCall, 3},
    CheckCase{"--owwinmask", kQvRunCheckOwWinMask, 4},   CheckCase{"--wipemask", kQvRunCheckWipeMask, 1},
    CheckCase{"--seqhdma", kQvRunCheckSeqHdma, 0},       CheckCase{"--seqtimeline", kQvRunCheckSeqTimeline, 0},
    CheckCase{"--wingradtest", kQvRunCheckWinGrad, 0},   CheckCase{"--techtest", kQvRunCheckTech, 0},
    CheckCase{"--equiptest", kQvRunCheckEquip, 1},       CheckCase{"--itemtest", kQvRunCheckItem, 2}};

// The + 2 drops the leading dashes, which a test name may not contain: "--itemtest" becomes
// "itemtest".
INSTANTIATE_TEST_SUITE_P(Table, RunOptionChecks, testing::ValuesIn(kCheckRows),
                         [](const testing::TestParamInfo<CheckCase>& i) { return std::string(i.param.option + 2); });

TEST_F(RunOptions, ACheckWithTooFewArgumentsDoesNotRun) {
  LogEveryCheck();
  for (const CheckCase& c : kCheckRows) {
    // A check that needs nothing cannot be given too few arguments.
    if (c.needs == 0) continue;
    std::vector<std::string> line{c.option};
    // Adds one argument less than needed: a check that needs 4 gets arg0 to arg2.
    for (int k = 0; k + 1 < c.needs; k++) line.push_back("arg" + std::to_string(k));
    QvTestArgs args(line);
    EXPECT_EQ(Parse(args), 0) << c.option;
    EXPECT_EQ(code, 0) << c.option;
  }
  EXPECT_EQ(log.runs, 0);
}

TEST_F(RunOptions, ItemTestWithOneArgumentIsNotACheckAndItsArgumentIsSkipped) {
  LogEveryCheck();
  QvTestArgs args{"--itemtest", "--boot"};
  ASSERT_EQ(Parse(args), 0);
  EXPECT_EQ(log.runs, 0);
  // "--boot" was looked at on its own after "--itemtest" matched nothing.
  EXPECT_EQ(cl.boot, 1);
}

TEST_F(RunOptions, ACheckAfterTheAssetsRunsAndOneBeforeABadWalkFileNeverReadsIt) {
  LogEveryCheck();
  // The parse only stores the assets path, so a path that does not exist cannot stop the check
  // behind it.
  QvTestArgs after{"--assets", "/nonexistent/qv_assets.dat", "--techtest"};
  ASSERT_EQ(Parse(after), 1);
  EXPECT_EQ(code, 7);
  EXPECT_STREQ(cl.assetPath, "/nonexistent/qv_assets.dat");
  QvTestArgs before{"--owop05", "--walkfile", "/nonexistent/x.walk"};
  ASSERT_EQ(Parse(before), 1);
  EXPECT_EQ(code, 7);
  // The log counts over both parses, one check in each.
  EXPECT_EQ(log.runs, 2);
  EXPECT_EQ(cl.walkScript, nullptr);
  // No message about the walk file proves that the parse ended before reaching it.
  EXPECT_EQ(notes.text, "");
}

TEST_F(RunOptions, EmptyOrNullArgumentListsGoOn) {
  EXPECT_EQ(QvRunOptionsParse(&cl, 0, nullptr, &code), 0);
  EXPECT_EQ(code, 0);
  char* only[] = {const_cast<char*>("orrindale"), nullptr};
  // The exit code pointer may be null when the caller does not want it.
  EXPECT_EQ(QvRunOptionsParse(&cl, 1, only, nullptr), 0);
  // A null entry inside the count is skipped, not read.
  char scene[] = "--scene";
  char* holes[] = {only[0], nullptr, scene, nullptr};
  // The count of 3 makes "--scene" the last argument. It lacks its number and is ignored, so the
  // block keeps its defaults.
  EXPECT_EQ(QvRunOptionsParse(&cl, 3, holes, &code), 0);
  ExpectSameBlock(cl, Defaults());
}

}  // namespace
