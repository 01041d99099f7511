/*
 * Checks two things: the shared record of debug switches filled from environment variables, and
 * the parsers that turn a switch's text into lists or structs. A record test sets variables
 * through QvTestEnv objects, calls QvRunDebugEnvRead, then looks at the fields QvRunDebugEnvGet
 * returns. The record outlives a single test and takes in the environment once, so a reset has to
 * come before every fresh read. The parser tests pass text straight in and need neither the
 * environment nor the fixture.
 */
#include "run/debug_switches.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/temp_files.h"

namespace {

class DebugSwitches : public testing::Test {
 protected:
  // Without a reset first, a record already filled by an earlier test would make this test's read
  // do nothing.
  void SetUp() override { QvRunDebugEnvTestReset(); }
  // The test body's QvTestEnv objects are already destroyed when this runs, so no later test
  // starts with a record taken from them.
  void TearDown() override { QvRunDebugEnvTestReset(); }
};

TEST_F(DebugSwitches, HoldsTheTextTheEnvironmentGaveAndNoneWhenUnset) {
  QvTestEnv a("QV_TALKAT", "40");
  QvTestEnv b("QV_CALLFN", "3:1:2:10");
  QvTestEnv c("QV_STENDX", "");
  // A null value stands for a variable that is not set, unlike the empty text given to QV_STENDX
  // above; the record must keep the two apart.
  QvTestEnv d("TB_AUTOADV", nullptr);
  QvTestEnv e("WORLD_DBG", "1");
  QvTestEnv f("QV_HIDEOBJ", "7");
  // The variables are in place by now, yet the record is still blank: asking for it does not fetch
  // anything, only the read does.
  EXPECT_EQ(QvRunDebugEnvGet()->read, 0);
  EXPECT_EQ(QvRunDebugEnvGet()->talkAt, nullptr);
  QvRunDebugEnvRead();
  const QvRunDebugEnv* env = QvRunDebugEnvGet();
  EXPECT_EQ(env->read, 1);
  ASSERT_NE(env->talkAt, nullptr);
  EXPECT_STREQ(env->talkAt, "40");
  EXPECT_STREQ(env->callFn, "3:1:2:10");
  ASSERT_NE(env->stenDx, nullptr);  // empty is set
  EXPECT_STREQ(env->stenDx, "");
  EXPECT_EQ(env->tbAutoAdv, nullptr);
  EXPECT_STREQ(env->worldDbg, "1");
  EXPECT_STREQ(env->hideObj, "7");
}

TEST_F(DebugSwitches, EverySwitchOfTheGroupLandsInItsOwnField) {
  struct Row {
    const char* name;
    // A pointer to member lets one loop check each name against its field. Nothing counts the
    // rows, so a new text switch is checked only once it has a row here.
    const char* QvRunDebugEnv::*field;
  };
  const Row rows[] = {
      {"QV_PLAYEROBJ", &QvRunDebugEnv::playerObj},   {"QV_SAVESTATE_AT", &QvRunDebugEnv::saveStateAt},
      {"QV_SAVESTATE", &QvRunDebugEnv::saveState},   {"QV_STATEROUNDTRIP", &QvRunDebugEnv::stateRoundTrip},
      {"QV_TALKAT", &QvRunDebugEnv::talkAt},         {"QV_TOUCHAT", &QvRunDebugEnv::touchAt},
      {"QV_ACTIVATE", &QvRunDebugEnv::activate},     {"QV_CALLFN", &QvRunDebugEnv::callFn},
      {"QV_TESTFOLLOW", &QvRunDebugEnv::testFollow}, {"QV_CHANGELOC", &QvRunDebugEnv::changeLoc},
      {"QV_DUMPMAP_AT", &QvRunDebugEnv::dumpMapAt},  {"QV_NAMEAS", &QvRunDebugEnv::nameAs},
      {"TB_AUTOADV", &QvRunDebugEnv::tbAutoAdv},     {"QV_NGSKIP", &QvRunDebugEnv::ngSkip},
      {"QV_FADETRACE", &QvRunDebugEnv::fadeTrace},   {"QV_TBTEXT", &QvRunDebugEnv::tbText},
      {"QV_TBTRACE", &QvRunDebugEnv::tbTrace},       {"QV_ACTDBG", &QvRunDebugEnv::actDbg},
      {"QV_TRIGDBG", &QvRunDebugEnv::trigDbg},       {"QV_CATTRACE", &QvRunDebugEnv::catTrace},
      {"QV_STORYDBG", &QvRunDebugEnv::storyDbg},     {"QV_STORYOBJ", &QvRunDebugEnv::storyObj},
      {"QV_DUMPALL", &QvRunDebugEnv::dumpAll},       {"QV_CAMINFO", &QvRunDebugEnv::camInfo},
      {"QV_POSALL", &QvRunDebugEnv::posAll},         {"QV_DRAWLISTDBG", &QvRunDebugEnv::drawListDbg},
      {"QV_DRAWLIST", &QvRunDebugEnv::drawList},     {"QV_PDBG", &QvRunDebugEnv::pDbg},
      {"QV_DRAWDBG", &QvRunDebugEnv::drawDbg},       {"QV_STENDBG", &QvRunDebugEnv::stenDbg},
      {"QV_ATBSEL", &QvRunDebugEnv::atbSel},         {"QV_OWIDLE_SHOT", &QvRunDebugEnv::owIdleShot},
      {"QV_OWDBG", &QvRunDebugEnv::owDbg},           {"WORLD_DBG", &QvRunDebugEnv::worldDbg},
      {"QV_PANSHOT", &QvRunDebugEnv::panShot},       {"QV_BG3DBG", &QvRunDebugEnv::bg3Dbg},
      {"QV_NOANIM", &QvRunDebugEnv::noAnim},         {"QV_NOFG", &QvRunDebugEnv::noFg},
      {"QV_NONPC", &QvRunDebugEnv::noNpc},           {"QV_HIDEOBJ", &QvRunDebugEnv::hideObj},
      {"QV_STENDX", &QvRunDebugEnv::stenDx},         {"QV_STENDY", &QvRunDebugEnv::stenDy},
      {"QV_STENVIZ", &QvRunDebugEnv::stenViz},
  };
  // Each switch gets its own name as its value, so a swapped field shows.
  std::vector<std::unique_ptr<QvTestEnv>> set;
  // The objects must live through the read below, so the vector owns them until the test ends;
  // held by pointer, they stay put while the vector grows.
  for (const Row& r : rows) set.push_back(std::make_unique<QvTestEnv>(r.name, r.name));
  QvRunDebugEnvRead();
  const QvRunDebugEnv* env = QvRunDebugEnvGet();
  for (const Row& r : rows) {
    ASSERT_NE(env->*r.field, nullptr) << r.name;
    EXPECT_STREQ(env->*r.field, r.name);
  }
  // This switch is a number, not text, so it has no row in the table. The loop never sets
  // QV_NOPACE, and the flag stays 0 as long as the surrounding environment lacks it too.
  EXPECT_EQ(env->noPace, 0);
}

TEST_F(DebugSwitches, NoPaceIsAFlagAndAnEmptyValueCountsAsSet) {
  // Presence decides, not the value: even "0" turns the flag on.
  for (const char* value : {"", "1", "0"}) {
    // Without this reset the second and third rounds would pass on the 1 left by the first.
    QvRunDebugEnvTestReset();
    QvTestEnv pace("QV_NOPACE", value);
    QvRunDebugEnvRead();
    EXPECT_EQ(QvRunDebugEnvGet()->noPace, 1) << "'" << value << "'";
  }
  QvRunDebugEnvTestReset();
  QvTestEnv pace("QV_NOPACE", nullptr);
  QvRunDebugEnvRead();
  EXPECT_EQ(QvRunDebugEnvGet()->noPace, 0);
}

TEST_F(DebugSwitches, ASecondReadChangesNothing) {
  {
    // The inner scope ends these two before the new values are set, so the second read meets a
    // different environment.
    QvTestEnv pace("QV_NOPACE", nullptr);
    QvTestEnv talk("QV_TALKAT", "5");
    QvRunDebugEnvRead();
  }
  QvTestEnv pace("QV_NOPACE", "1");
  QvTestEnv talk("QV_TALKAT", "9");
  QvTestEnv fade("QV_FADETRACE", "1");
  QvRunDebugEnvRead();
  // Still the first read's answer, although QV_NOPACE is "1" by now; likewise QV_FADETRACE is set
  // but its field stays null.
  EXPECT_EQ(QvRunDebugEnvGet()->noPace, 0);
  EXPECT_EQ(QvRunDebugEnvGet()->fadeTrace, nullptr);
  ASSERT_NE(QvRunDebugEnvGet()->talkAt, nullptr);
}

TEST_F(DebugSwitches, TheBattleTestsAutoAdvanceDefaultFillsOnlyAnUnsetSwitch) {
  {
    QvTestEnv adv("TB_AUTOADV", nullptr);
    QvRunDebugEnvRead();
    // The default comes after the read, since it fills the field only where the read left it null.
    QvRunDebugAutoAdvanceDefault("1");
    EXPECT_STREQ(QvRunDebugEnvGet()->tbAutoAdv, "1");
  }
  QvRunDebugEnvTestReset();
  // Empty text counts as set, so here the default "1" must not replace it.
  QvTestEnv adv("TB_AUTOADV", "");
  QvRunDebugEnvRead();
  QvRunDebugAutoAdvanceDefault("1");
  EXPECT_STREQ(QvRunDebugEnvGet()->tbAutoAdv, "");
}

// ---- The list parsers ----

std::string Pairs(const QvRunActivateList& l) {
  // Writing the list as text lets one comparison check count, order and values: entries 3, 40 and
  // 7, 100 become "3:40;7:100;", and an empty list becomes "".
  std::string s;
  for (int i = 0; i < l.count; i++)
    s += std::to_string(l.entries[i].object) + ":" + std::to_string(l.entries[i].frame) + ";";
  return s;
}

std::string Calls(const QvRunCallFnList& l) {
  std::string s;
  for (int i = 0; i < l.count; i++) {
    const QvRunCallFnEntry& e = l.entries[i];
    s += std::to_string(e.object) + ":" + std::to_string(e.function) + ":" + std::to_string(e.priority) + ":" +
         std::to_string(e.frame) + ";";
  }
  return s;
}

struct ListCase {
  const char* text;
  // The expected rendering by Pairs or Calls; a skipped entry leaves no trace in it.
  const char* want;
};

// In " 3: 40, 7 :1" the space before the second colon cuts the 7 off from its frame, so only 3:40
// remains. Negative numbers are kept.
TEST(DebugSwitchLists, ActivateReadsObjectFramePairs) {
  const ListCase cases[] = {
      {"3:40", "3:40;"},
      {"3:40,7:100", "3:40;7:100;"},
      {" 3: 40, 7 :1", "3:40;"},   // white space may come before a number only
      {"3:40x,5:6", "3:40;5:6;"},  // what follows an entry's numbers is ignored
      {"3,7:9", "7:9;"},           // an entry without its frame is skipped
      {"a:1,,2:-5,", "2:-5;"},
      {"", ""},
      {",,,", ""},
      {"-1:0", "-1:0;"},
  };
  for (const ListCase& c : cases) EXPECT_EQ(Pairs(QvRunActivateParse(c.text)), c.want) << "'" << c.text << "'";
  // Null is what an unset switch holds, and it must give an empty list just as empty text does.
  EXPECT_EQ(QvRunActivateParse(nullptr).count, 0);
}

// A bad entry costs only itself. "1:2:3:4:5" keeps its first four numbers, while "1:2::3:4" gives
// nothing, because its third place is empty even though four numbers are present.
TEST(DebugSwitchLists, CallFnSkipsEntriesWithoutFourNumbersAndReadsTheRest) {
  const ListCase cases[] = {
      {"3:1:2:10", "3:1:2:10;"},
      {"3:1:2,4:2:1:20", "4:2:1:20;"},
      {"4:2:1:20,bad,5:0:3:30", "4:2:1:20;5:0:3:30;"},
      {"1:2:3:4:5,6:7:8:9", "1:2:3:4;6:7:8:9;"},
      {"1:2::3:4", ""},
      {"", ""},
  };
  for (const ListCase& c : cases) EXPECT_EQ(Calls(QvRunCallFnParse(c.text)), c.want) << "'" << c.text << "'";
  EXPECT_EQ(QvRunCallFnParse(nullptr).count, 0);
}

TEST(DebugSwitchLists, ListsStopAtTheirCapacity) {
  std::string text;
  // Entry i reads i:2i and there are five too many, so the last kept entry shows that the first
  // ones stay and the surplus is dropped.
  for (int i = 0; i < kQvRunSwitchListMax + 5; i++) text += std::to_string(i) + ":" + std::to_string(i * 2) + ",";
  QvRunActivateList l = QvRunActivateParse(text.c_str());
  ASSERT_EQ(l.count, kQvRunSwitchListMax);
  EXPECT_EQ(l.entries[kQvRunSwitchListMax - 1].object, kQvRunSwitchListMax - 1);
  EXPECT_EQ(l.entries[kQvRunSwitchListMax - 1].frame, 2 * (kQvRunSwitchListMax - 1));
}

// A value not given keeps its default (touch: object 0, frame 1; follow:
// object 0, slot 1, member 1), and those after it are not read.
TEST(DebugSwitchLists, TouchAtAndTestFollowKeepTheDefaultsOfTheValuesNotGiven) {
  struct TouchCase {
    const char* text;
    // Valid tells empty text from null: both leave the defaults, but only null gives 0.
    int32_t valid, object, frame;
  };
  // The separator here is a comma, so "4:120" yields object 4 and then stops, leaving frame at 1.
  const TouchCase touches[] = {
      {"4,120", 1, 4, 120}, {"4", 1, 4, 1}, {"4:120", 1, 4, 1}, {"", 1, 0, 1}, {nullptr, 0, 0, 1},
  };
  for (const TouchCase& c : touches) {
    SCOPED_TRACE(c.text ? c.text : "(unset)");
    const QvRunTouchAt t = QvRunTouchAtParse(c.text);
    EXPECT_EQ(t.valid, c.valid);
    EXPECT_EQ(t.object, c.object);
    EXPECT_EQ(t.frame, c.frame);
  }
  struct FollowCase {
    const char* text;
    int32_t valid, object, slot, member;
  };
  // In "9,,3" the slot is missing, so reading ends there and member stays 1 instead of becoming 3.
  const FollowCase follows[] = {
      {" 9, 1, 3", 1, 9, 1, 3}, {"9,2", 1, 9, 2, 1}, {"9,,3", 1, 9, 1, 1}, {"", 1, 0, 1, 1}, {nullptr, 0, 0, 1, 1},
  };
  for (const FollowCase& c : follows) {
    SCOPED_TRACE(c.text ? c.text : "(unset)");
    const QvRunTestFollow f = QvRunTestFollowParse(c.text);
    EXPECT_EQ(f.valid, c.valid);
    EXPECT_EQ(f.object, c.object);
    EXPECT_EQ(f.slot, c.slot);
    EXPECT_EQ(f.member, c.member);
  }
}

TEST(DebugSwitchLists, ChangeLocKeepsTheDefaultsOfTheValuesNotGiven) {
  struct Case {
    const char* text;
    QvRunChangeLoc want;
  };
  // Reading stops at the first value that is no number: "33,,5,2" changes only the first field,
  // and "x,4,5,2" changes none. A fifth number is ignored.
  const Case cases[] = {
      {nullptr, {0x71, 8, 7, 1}},        {"", {0x71, 8, 7, 1}},        {"33", {33, 8, 7, 1}},
      {"33,4", {33, 4, 7, 1}},           {"33,4,5", {33, 4, 5, 1}},    {"33,4,5,2", {33, 4, 5, 2}},
      {"33,,5,2", {33, 8, 7, 1}},        {"x,4,5,2", {0x71, 8, 7, 1}}, {"33,4,5,2,9", {33, 4, 5, 2}},
      {"-1,-2,-3,-4", {-1, -2, -3, -4}},
  };
  for (const Case& c : cases) {
    QvRunChangeLoc got = QvRunChangeLocParse(c.text);
    const char* label = c.text ? c.text : "(null)";
    EXPECT_EQ(got.location, c.want.location) << label;
    EXPECT_EQ(got.tileX, c.want.tileX) << label;
    EXPECT_EQ(got.tileY, c.want.tileY) << label;
    EXPECT_EQ(got.facing, c.want.facing) << label;
  }
}

}  // namespace
