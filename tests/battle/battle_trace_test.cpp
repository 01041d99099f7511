/*
 * Tests the battle's debugging aids: the scripted pad letters, the NMI-hold rule and the two trace
 * printers. Script and hold rule are parsed from environment variables and cached, so a test sets
 * the variable, resets the cache and then asks. The trace tests plant values in the context and
 * work RAM, capture standard error around the call and compare the text. Field order, number
 * format and padding are therefore fixed by these tests, and a change to a trace line has to be
 * made here as well.
 */
#include "battle/battle_trace.h"

#include <gtest/gtest.h>

#include <string>

#include "battle/battle_script.h"
#include "battle/battle_wram.h"
#include "oracle/timing_rules.h"
#include "support/battle_frame_rig.h"
#include "support/temp_files.h"

namespace {

// ---- The scripted pad letters ----

struct ScriptCase {
  const char* name;
  const char* script;  // null: unset
  // Pairs of a frame index and the letter expected there; entries is the number of script entries
  // kept after parsing.
  std::vector<std::pair<int32_t, char>> letters;
  int32_t entries;
};

class ScriptLetter : public testing::TestWithParam<ScriptCase> {};

TEST_P(ScriptLetter, GivesTheEntryWhoseRunningSumPassesTheIndex) {
  const ScriptCase& c = GetParam();
  QvTestEnv env("QV_BATTLE_SCRIPT", c.script);
  // Has to follow the change of the variable, or the letters would come from a script parsed
  // earlier.
  QvBattleScriptTestReset();
  for (const auto& [index, letter] : c.letters) EXPECT_EQ(QvBattleScriptLetter(index), letter) << "index " << index;
  EXPECT_EQ(QvBattleScriptEntries(), c.entries);
}

// For a:3,b:2 the running sums are 3 and 5. Index 3 is not below 3, so it goes on to b, and index
// 5 is past the end and gives n, as negative indexes do. An entry needs its colon right after the
// letter. A count that is missing, unreadable or below 1 counts as 1, so such an entry still takes
// one index.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScriptLetter,
    testing::Values(
        ScriptCase{"TwoEntries", "a:3,b:2", {{0, 'a'}, {2, 'a'}, {3, 'b'}, {4, 'b'}, {5, 'n'}, {900, 'n'}}, 2},
        ScriptCase{"NegativeIndex", "a:3", {{-1, 'n'}, {INT32_MIN, 'n'}, {0, 'a'}}, 1},
        ScriptCase{"EntryWithoutColonIsSkipped", "a3,b:2", {{0, 'b'}, {1, 'b'}, {2, 'n'}}, 1},
        ScriptCase{"ColonNotRightAfterTheLetter", "ab:4,c:1", {{0, 'c'}, {1, 'n'}}, 1},
        ScriptCase{"CountsBelowOneCountOne", "a:0,b:-7,c:,d:x", {{0, 'a'}, {1, 'b'}, {2, 'c'}, {3, 'd'}, {4, 'n'}}, 4},
        ScriptCase{"TextAfterTheCountIsIgnored", "a:2zz:9,b:1", {{1, 'a'}, {2, 'b'}, {3, 'n'}}, 2},
        ScriptCase{"EmptyEntriesAreSkipped", ",,a:1,,b:1,", {{0, 'a'}, {1, 'b'}, {2, 'n'}}, 2},
        ScriptCase{"LeadingZeroIsDecimal", "a:010", {{9, 'a'}, {10, 'n'}}, 1},
        // The sums are 64-bit: a 32-bit sum of these wraps below the index.
        ScriptCase{"HugeCountsDoNotWrap",
                   "a:2147483647,b:2147483647,c:99999999999999999999",
                   {{INT32_MAX - 1, 'a'}, {INT32_MAX, 'b'}},
                   3},
        // A count past the long's range reads as LONG_MAX: the sums never wrap.
        ScriptCase{"SumsPastTheLongsRangeDoNotWrap",
                   "a:1,b:99999999999999999999,c:99999999999999999999,d:1",
                   {{0, 'a'}, {1, 'b'}, {INT32_MAX, 'b'}},
                   4},
        ScriptCase{"Unset", nullptr, {{0, 'n'}, {5, 'n'}}, 0},
        ScriptCase{"Empty", "", {{0, 'n'}}, 0}),
    [](const testing::TestParamInfo<ScriptCase>& i) { return std::string(i.param.name); });

TEST(ScriptLetter, KeepsAtMost512Entries) {
  std::string text;
  for (int i = 0; i < kQvBattleScriptMax; i++) text += "a:1,";
  // One entry beyond the limit. It must be dropped, so the index right after the last a gives n
  // and not b.
  text += "b:1";
  QvTestEnv env("QV_BATTLE_SCRIPT", text.c_str());
  QvBattleScriptTestReset();
  EXPECT_EQ(QvBattleScriptEntries(), kQvBattleScriptMax);
  EXPECT_EQ(QvBattleScriptLetter(kQvBattleScriptMax - 1), 'a');
  EXPECT_EQ(QvBattleScriptLetter(kQvBattleScriptMax), 'n');
}

TEST(ScriptLetter, IsParsedOnceOnly) {
  QvTestEnv env("QV_BATTLE_SCRIPT", "u:2");
  QvBattleScriptTestReset();
  EXPECT_EQ(QvBattleScriptLetter(0), 'u');
  // Changed without a reset, so the script parsed at the first read stays in force.
  setenv("QV_BATTLE_SCRIPT", "d:2", 1);
  EXPECT_EQ(QvBattleScriptLetter(0), 'u');
}

// ---- The NMI-hold rule ----

struct HoldCase {
  const char* value;
  int32_t hold;
};

class NmiHold : public testing::TestWithParam<HoldCase> {};

// The first character alone decides. 0x and 00 turn the hold off, while an empty value or a
// leading space leaves it on, just like an unset variable.
TEST_P(NmiHold, OffOnlyWhenTheValueBeginsWithZero) {
  QvTestEnv env("QV_ORACLE_NMION_HOLD", GetParam().value);
  QvTimingRulesTestReset();
  EXPECT_EQ(QvBattleNmiHold(), GetParam().hold);
  // Dropped again so that a later test does not inherit the hold from this value.
  QvTimingRulesTestReset();
}

INSTANTIATE_TEST_SUITE_P(Values, NmiHold,
                         testing::Values(HoldCase{nullptr, 1}, HoldCase{"", 1}, HoldCase{"1", 1},
                                         HoldCase{"0", 0}, HoldCase{"0x", 0}, HoldCase{"00", 0},
                                         HoldCase{"x0", 1}, HoldCase{" 0", 1}));

// ---- The trace lines ----

TEST(BattleTrace, EventLineCarriesEveryFlowFieldInOrder) {
  QvTestEnv env("QV_BATTLE_TRACE", "1");
  QvBattleFrameRig rig;
  QvWram* w = rig.w;
  QvBattleContext* ctx = rig.ctx.get();
  ctx->frame = 301;
  rig.Set(0x95D5, 1);
  rig.Set(0x95DC, 7);
  rig.Set(0x95DD, 9);  // $95DC + cur
  rig.Set(0xA013, 1);
  rig.Set(0x9609, 2);
  rig.Set(0x95DB, 1);
  rig.Set(0x99E0, 0xAB);
  rig.Set(0x99E1, 0x0C);
  rig.Set(0xA6DD, 1);
  rig.Set(0xA6DE, 2);
  rig.Set(0xAFAB, 10);
  rig.Set(0xAFAC, 20);
  rig.Set(0xAFB1, 30);
  rig.Set(0x9F22, 4);
  rig.Set(0x9F23, 5);
  QvBattleWr16(w, 0x5E30, 1234);
  // HP is read as unsigned: $FFFF must print as 65535, not -1.
  QvBattleWr16(w, 0x5EB0, 0xFFFF);
  QvBattleWr16(w, 0x6130, 4321);
  ctx->pcActions = 3;
  ctx->enemyActions = 6;
  rig.Set(0x9877, 0x4C);
  rig.Set(0xAE93, 0x37);
  rig.Set(0xAEE3, 1);
  rig.Set(0xAEE4, 2);
  rig.Set(0xAEE5, 0xF3);
  ctx->actionSpan = 0x7FFF;
  ctx->victoryFrames = 2;
  rig.Set(0x9614, 8);
  rig.Set(0xAF02, 0x10);
  rig.Set(0xAF03, 0x11);
  rig.Set(0xAF04, 0xFF);
  rig.Set(0xAF05, 0xFF);
  testing::internal::CaptureStderr();
  QvBattleTrace(ctx, "action-open");
  // Raw bytes such as $9877 print as two hex digits, while counters, HP and the three $AFAB values
  // print in decimal: the planted 10 shows as 10, not 0A. The event name is padded, so the fields
  // after it line up from one line to the next.
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "battletrace f301 action-open   cur=1 A013=1 9609=2 95DB=1 99E0=AB/99E1=0C $95DC=9 q[1..2] "
            "AFAB(c10,m20,g30) 9F22(c4,m5) tavinHP=1234 ysoltHP=65535 bruxHP=4321 pcAtk=3 enAtk=6 9877=4C "
            "AE93=37 AEE3=01,02,F3 span=32767 anim(ptr=CD/0000 parsed=0 strike=0 showdmg=0 pause=0 play=0) "
            "atkPose=0 atkOff=(0,0) knock=(t0,0,0) vhold=2 hoff=0 9614=8 AF02=1011FFFF\n");
  EXPECT_STREQ(ctx->eventName, "action-open");
}

TEST(BattleTrace, EventLineReadsTheFirstSeatByteWhileNoSeatIsOpen) {
  QvTestEnv env("QV_BATTLE_TRACE", "1");
  // Open seats are 0 to 2. A 3 used as an index would reach $95DF and print 9, so the 7 proves the
  // fallback to the first byte. The seat itself prints signed: $FF as -1 and $80 as -128.
  for (uint8_t cur : {uint8_t(3), uint8_t(0xFF), uint8_t(0x80)}) {
    QvBattleFrameRig rig;
    rig.Set(0x95D5, cur);
    rig.Set(0x95DC, 7);
    rig.Set(0x95DF, 9);
    testing::internal::CaptureStderr();
    QvBattleTrace(rig.ctx.get(), "x");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(" $95DC=7 "), std::string::npos) << err;
    EXPECT_NE(err.find(" cur=" + std::to_string(int8_t(cur)) + " "), std::string::npos) << err;
  }
}

TEST(BattleTrace, NothingIsPrintedWithoutTheSwitchButTheEventIsRecorded) {
  // The cast gives both elements the type const char*; with a bare nullptr the list's type could
  // not be deduced. An empty value counts as off, like an unset one.
  for (const char* value : {static_cast<const char*>(nullptr), ""}) {
    QvTestEnv env("QV_BATTLE_TRACE", value);
    QvBattleFrameRig rig;
    testing::internal::CaptureStderr();
    QvBattleTrace(rig.ctx.get(), "victory");
    QvBattleTechTrace(rig.ctx.get(), "tech-commit", 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // The event is noted even with printing off. Two calls leave a count of 1, so the tech trace
    // does not add to it.
    EXPECT_EQ(rig.ctx->eventCount, 1);
  }
}

struct TechSeatCase {
  int32_t seat;
  int32_t mp;  // the MP the line shows
};

class TechTrace : public testing::TestWithParam<TechSeatCase> {};

TEST_P(TechTrace, LineShowsTheSeatsMpAndTheTechState) {
  QvTestEnv env("QV_BATTLE_TRACE", "1");
  QvBattleFrameRig rig;
  QvWram* w = rig.w;
  QvBattleContext* ctx = rig.ctx.get();
  // The seats get 100, 101 and 102, so the printed MP shows whose record was read.
  for (int32_t s = 0; s < 3; s++) QvBattleWr16(w, QvBattleCmbOffset(s) + 7, uint32_t(100 + s));
  QvBattleWr16(w, 0x6130, 700);
  ctx->frame = 88;
  rig.Set(0x95D5, 2);
  // This is $95DC plus the open seat 2, which is why the line shows 95DC=4 whatever seat is passed
  // to the call.
  rig.Set(0x95DE, 4);
  rig.Set(0x95DB, 1);
  rig.Set(0x9609, 1);
  rig.Set(0x960D, 0x83);
  for (uint32_t i = 0; i < 7; i++) rig.Set(0x9EE3 + i, uint8_t(0xA0 + i));
  rig.Set(0xA02A, 5);
  rig.Set(0x9877, 0x12);
  rig.Set(0xAE93, 0x2F);
  ctx->targetDamage[0] = 96;
  ctx->actionSpan = 40;
  ctx->actionTechId = 17;
  testing::internal::CaptureStderr();
  QvBattleTechTrace(ctx, "demo-commit", GetParam().seat);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "techtrace f88 demo-commit   95DB=1 95DC=4 9609=1 960D=83 9EE3=A0A1A2A3A4A5A6 A02A=5 9877=12 "
            "AE93=2F A013=0 curMP=" +
                std::to_string(GetParam().mp) + " bruxHP=700 dmg=96 span=40 techId=17\n");
}

// Seats outside 0 to 2 fall back to seat 0, so 3 and -1 both show its 100.
INSTANTIATE_TEST_SUITE_P(Seats, TechTrace,
                         testing::Values(TechSeatCase{0, 100}, TechSeatCase{1, 101}, TechSeatCase{2, 102},
                                         TechSeatCase{3, 100}, TechSeatCase{-1, 100}));

}  // namespace
