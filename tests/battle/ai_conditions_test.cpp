/*
 * Checks how a condition in the enemy script decides, by what it leaves in battle memory. The
 * first tests call the helpers alone: reducing the candidate list at $AECC to one, keeping a
 * target, comparing two positions and recording a movement. The table test then writes a one-block
 * script for each row, runs its condition through QvBattleAiCond and reads the verdict at $AF24,
 * the armed byte at $B242, the target and the error bits. A failure raises the verdict, so 0 means
 * either that the condition held or that it decided nothing, and the armed byte tells these apart.
 */
#include "battle/ai_conditions.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "battle/ai_state.h"
#include "battle/battle_trace.h"
#include "battle/battle_wram.h"
#include "battle/stand_in.h"
#include "support/ai_fixture.h"

namespace {

// The conditions read their operands and targets through the interpreter's
// script reader and target codes, and arm through its arming.
bool InterpreterStandsIn() {
  return QvBattleIsStandIn("QvBattleAiByte") || QvBattleIsStandIn("QvBattleAiTargetRead") ||
         QvBattleIsStandIn("QvBattleAiArm");
}
// GTEST_SKIP returns from the function it stands in, so this has to be used in the test body
// itself; in a helper it would leave only the helper and the test would run on.
#define QV_NEEDS_INTERPRETER()                                                             \
  if (InterpreterStandsIn())                                                               \
  GTEST_SKIP() << "waits for the interpreter's script reader, target codes and arming"

TEST(AiCondPick, ReducesTheMarkedCandidatesToOne) {
  struct Case {
    const char* what;
    // Bit 7 marks a candidate and the low bits name it, so 0x85 is a marked 5 and 0x07 an unmarked
    // 7.
    std::vector<uint8_t> list;
    std::vector<uint8_t> order;  // $B163..
    uint8_t verdictIn;
    int32_t target;  // -1: none found
    uint8_t verdict;
  };
  // The target is stored without its mark: 0x82 leaves 2. A lone unmarked entry does not keep its
  // own number, as 0x07 gives 1. A failure adds one to the verdict already there, so 1 becomes 2
  // in the first row and 0 becomes 1 in the last.
  const Case cases[] = {
      {"none: the verdict is raised", {}, {}, 1, -1, 2},
      {"one marked: itself", {0x85}, {}, 0, 5, 0},
      {"one unmarked: the value 1", {0x07}, {}, 0, 1, 0},
      {"several: the marked one the order names", {0x00, 0x82, 0x03}, {2, 0, 3}, 0, 2, 0},
      {"several: the order position's entry is tested and taken", {0x00, 0x01, 0x82}, {1, 2, 0}, 0, 2, 0},
      {"several, none marked: fails", {0x00, 0x01}, {0, 1}, 0, -1, 1},
  };
  for (const Case& c : cases) {
    QvTestAiFix f;
    f.Set(0xAECB, uint8_t(c.list.size()));
    // The filler 0xFF has bit 7 set just like a mark, so only the count at $AECB tells which
    // entries are real.
    QvBattleFill(f.w, 0xAECC, 11, 0xFF);
    for (size_t i = 0; i < c.list.size(); i++) f.Set(0xAECC + uint32_t(i), c.list[i]);
    for (size_t i = 0; i < c.order.size(); i++) f.Set(0xB163 + uint32_t(i), c.order[i]);
    f.Set(0xAF24, c.verdictIn);
    QvBattleAiCondPick(f.w);
    EXPECT_EQ(f.Get(0xAF24), c.verdict) << c.what;
    // Success leaves a count of 1 with the target first; failure leaves the count as it was, 2 in
    // the last row.
    if (c.target >= 0) {
      EXPECT_EQ(f.Get(0xAECB), 1) << c.what;
      EXPECT_EQ(f.Get(0xAECC), c.target) << c.what;
    } else {
      EXPECT_EQ(f.Get(0xAECB), c.list.size()) << c.what;
    }
  }
}

TEST(AiCondKeep, KeepsTheFirstTargetForTheSecondCondition) {
  QvTestAiFix f;
  // $B1CF steps from 1 to 0x80 to 0, so the three calls share one fixture and must run in this
  // order. The first stores 0x86 as 6, dropping the mark; the second clears $B1CF but leaves that
  // 6 alone, although $AECC now holds 2.
  f.Set(0xAECC, 0x86);
  f.Set(0xB1CF, 1);
  QvBattleAiCondKeep(f.w);
  EXPECT_EQ(f.Get(0xB1CF), 0x80);
  EXPECT_EQ(f.Get(0xAED8), 6);
  f.Set(0xAECC, 2);
  QvBattleAiCondKeep(f.w);
  EXPECT_EQ(f.Get(0xB1CF), 0) << "the second condition";
  EXPECT_EQ(f.Get(0xAED8), 6);
  QvBattleAiCondKeep(f.w);
  EXPECT_EQ(f.Get(0xB1CF), 0) << "no second condition: nothing";
}

TEST(AiPlaceTest, EachKindHoldsOrNot) {
  struct Case {
    uint8_t kind, xa, ya, xb, yb, result;
  };
  // Result 0 means the relation holds. Kinds 4 and 14 allow a distance of 32 and 48 with both axes
  // counted: 10 to 42 across is 32 and holds, and one line of height more fails. Kind 5 allows 32
  // lines of height, with the difference taken as a byte. Kinds 6 and 7 want A strictly less than
  // B, so equal values fail. Kinds 9 to 12 test A against a fixed edge, such as 0x80 in height.
  const Case cases[] = {
      {4, 10, 10, 42, 10, 0},      {4, 10, 10, 42, 11, 0xFF},    {14, 10, 10, 58, 10, 0},
      {14, 10, 10, 58, 11, 0xFF},  {5, 0, 100, 0, 132, 0},       {5, 0, 100, 0, 133, 0xFF},
      {5, 0, 10, 0, 240, 0},       // -230 as a byte is 26
      {6, 0, 10, 0, 11, 0},        {6, 0, 11, 0, 11, 0xFF},      {7, 10, 0, 11, 0, 0},
      {7, 11, 0, 11, 0, 0xFF},     {9, 0, 0x80, 0, 0, 0},        {9, 0, 0x7F, 0, 0, 0xFF},
      {10, 0, 0x7F, 0, 0, 0},      {10, 0, 0x80, 0, 0, 0xFF},    {11, 0xB0, 0, 0, 0, 0},
      {11, 0xAF, 0, 0, 0, 0xFF},   {12, 0x4F, 0, 0, 0, 0},       {12, 0x50, 0, 0, 0, 0xFF},
      {8, 0, 0, 255, 255, 0},      {13, 0, 0, 255, 255, 0},
  };
  for (const Case& c : cases) {
    QvTestAiFix f;
    f.Place(3, c.xa, c.ya);
    f.Place(0, c.xb, c.yb);
    QvBattleWr8(f.w, 0xA039 + 3, 0x77);  // the test copies the current position first
    f.Set(0x986E, c.kind);
    f.Set(0x986F, 3);
    f.Set(0x9870, 0);
    // 0x55 is neither answer, so a call that writes no result fails every row.
    f.Set(0x9872, 0x55);
    QvBattleAiPlaceTest(f.Go());
    EXPECT_EQ(f.Get(0x9872), c.result) << "kind " << int(c.kind) << " A (" << int(c.xa) << "," << int(c.ya)
                                       << ") B (" << int(c.xb) << "," << int(c.yb) << ")";
    EXPECT_EQ(f.Get(0xA039 + 3), c.xa);
  }
}

TEST(AiMoveSet, RecordsTheMovementByteAndTarget) {
  QvTestAiFix f;
  f.Set(0xAEE5, 3);
  f.Set(0xAECC, 1);
  // Slot 5 picks the entry in both byte tables, which start 8 apart; the movement comes from $AEE5
  // and the target from the first list entry.
  QvBattleAiMoveSet(f.Go(), 5);
  EXPECT_EQ(f.Get(0x5E0D + 5), 3);
  EXPECT_EQ(f.Get(0x5E15 + 5), 1);
}

// One condition row: the op and operands, the battle it meets, the verdict
// it leaves and whether it armed its block; target >= 0 checks $AECC.
struct CondRow {
  const char* what;
  // What the operands mean differs by op. In ops 3 and 8, for instance, b1 is a target code and b2
  // the id or the HP limit.
  uint8_t op, b1, b2, b3;
  std::function<void(QvTestAiFix&)> setup;
  uint8_t verdict;
  // Separate from the verdict: op 1 with nobody there leaves verdict 0 unarmed, while ops 28 and
  // 30 can arm and still leave 1.
  bool armed;
  int32_t target = -1;
  int32_t errors = 0;
};

void Party(QvTestAiFix& f) {
  // Each seat has 100 of 100 HP. Rows lower it through the word at record offset 3, so 50 there is
  // exactly half.
  QvTestAiCombatant(f.w, 0, 0x01, 100, 100);
  QvTestAiCombatant(f.w, 1, 0x02, 100, 100);
  QvTestAiCombatant(f.w, 2, 0x03, 100, 100);
}

TEST(AiCond, EachConditionHoldsFailsOrGivesNoVerdict) {
  QV_NEEDS_INTERPRETER();
  using F = QvTestAiFix;
  // A lone unmarked candidate is reported as 1, as in the pick test: target code 41 finds
  // combatant 5, yet op 9 leaves 1 at $AECC. Op 6 reads a counter whose low byte is $96F1, so 0xFF
  // there is 255 and 1 at $96F2 is 256. In $B19E the high digit is the kind and the low digit the
  // attacker: 0x42 is kind 0x40 from combatant 2, whose id op 20 finds at $AF0A + 2. Op 21 wants
  // all its bits: 0x0D & 0x05 is 0x05, but 0x04 & 0x05 is only 0x04.
  const std::vector<CondRow> rows = {
      {"0 holds", 0, 0, 0, 0, [](F&) {}, 0, true},
      {"1 with nobody gives no verdict", 1, 1, 0, 0, [](F&) {}, 0, false},
      {"1 a seat at half HP", 1, 1, 0, 0, [](F& f) { Party(f); QvBattleWr16(f.w, QvBattleCmbOffset(2) + 3, 50); },
       0, true, 1},
      {"1 nobody at half HP fails", 1, 1, 0, 0, Party, 1, false},
      {"2 b1 = 0: only seat 2 holds the bits", 2, 0, 1, 0x04,
       [](F& f) { Party(f); f.Set(QvBattleCmbOffset(2) + 0x1E, 0x0C); }, 0, true},
      {"2 nobody holds the bits", 2, 0, 1, 0x04, Party, 1, false},
      {"3 the id matches", 3, 1, 0x02, 0, Party, 0, true},
      {"4 the type is there, sense 0", 4, 0, 0x30, 0, [](F& f) { f.Set(0xAF02, 0x30); }, 0, true},
      {"4 the type is there, sense 1", 4, 0, 0x30, 1, [](F& f) { f.Set(0xAF02, 0x30); }, 1, false},
      {"4 the type is not there, sense 1", 4, 0, 0x31, 1, [](F&) {}, 0, true},
      {"5 b1 = 0 with a living enemy fails", 5, 0, 0, 0, [](F&) {}, 1, false},
      {"5 b1 = 0 with the enemy's slot state set holds", 5, 0, 0, 0, [](F& f) { f.Set(0xAF15, 1); }, 0, true},
      {"6 0x000100 before the counter reaches 256", 6, 0x00, 0x01, 0x00,
       [](F& f) { f.Set(0x96F1, 0xFF); }, 1, false},
      {"6 0x000100 at 256", 6, 0x00, 0x01, 0x00, [](F& f) { f.Set(0x96F2, 1); }, 0, true},
      {"7 at most, sense 1", 7, 3, 1, 0, [](F& f) { f.Set(0xB320, 3); }, 0, true},
      {"7 at least, sense 0", 7, 4, 0, 0, [](F& f) { f.Set(0xB320, 3); }, 1, false},
      {"8 HP at most 40", 8, 1, 40, 0, [](F& f) { Party(f); QvBattleWr16(f.w, QvBattleCmbOffset(1) + 3, 40); },
       0, true},
      {"9 one candidate that qualifies picks value 1", 9, 41, 0x30, 5,
       [](F& f) { QvTestAiCombatant(f.w, 5, 0x33, 9, 9); f.Set(QvBattleCmbOffset(5) + 0x30, 7); }, 0, true, 1},
      {"9 none qualifies", 9, 41, 0x30, 8,
       [](F& f) { QvTestAiCombatant(f.w, 5, 0x33, 9, 9); f.Set(QvBattleCmbOffset(5) + 0x30, 7); }, 1, false},
      {"10 the order's first candidate shares a bit", 10, 22, 0x1E, 0x01,
       [](F& f) { QvTestAiCombatant(f.w, 4, 0x31, 9, 9); f.Set(QvBattleCmbOffset(3) + 0x1E, 0x81); }, 0, true},
      {"10 the order's first candidate shares none", 10, 22, 0x1E, 0x01,
       [](F& f) { QvTestAiCombatant(f.w, 4, 0x31, 9, 9); f.Set(QvBattleCmbOffset(4) + 0x1E, 0x01); }, 1, false},
      {"11 at most", 11, 41, 0x30, 7,
       [](F& f) { QvTestAiCombatant(f.w, 5, 0x33, 9, 9); f.Set(QvBattleCmbOffset(5) + 0x30, 7); }, 0, true, 1},
      {"12 near, sense 0", 12, 1, 0, 0, [](F& f) { Party(f); f.Place(3, 10, 10); f.Place(0, 20, 20); }, 0, true},
      {"12 near, sense 1", 12, 1, 1, 0, [](F& f) { Party(f); f.Place(3, 10, 10); f.Place(0, 20, 20); }, 1, false},
      {"12 far, sense 1", 12, 1, 1, 0, [](F& f) { Party(f); f.Place(3, 10, 10); f.Place(0, 200, 20); }, 0, true},
      {"13 a seat within 32 lines", 13, 1, 0, 0,
       [](F& f) { QvTestAiCombatant(f.w, 0, 1, 9, 9); f.Place(3, 10, 100); f.Place(0, 99, 120); }, 0, true, 0},
      {"14 b3 = 2 is an unknown condition", 14, 1, 0, 2, Party, 1, false, -1, kQvBattleAiErrCond},
      {"14 b3 = 1: a seat right of the actor", 14, 1, 0, 1,
       [](F& f) { QvTestAiCombatant(f.w, 0, 1, 9, 9); f.Place(3, 10, 100); f.Place(0, 99, 120); }, 0, true, 0},
      {"15 is unknown", 15, 0, 0, 0, [](F&) {}, 1, false, -1, kQvBattleAiErrCond},
      {"16 the lower half", 16, 0, 0, 0, [](F& f) { f.Place(3, 10, 0x90); }, 0, true},
      {"16 not the lower half", 16, 0, 0, 0, [](F& f) { f.Place(3, 10, 0x40); }, 1, false},
      {"17 kind 0x40", 17, 0, 0, 0, [](F& f) { f.Set(0xB19E, 0x42); }, 0, true},
      {"17 kind 0x50 differs", 17, 1, 0, 1, [](F& f) { f.Set(0xB19E, 0x42); }, 0, true},
      {"17 b1 = 2 fails", 17, 2, 0, 0, [](F& f) { f.Set(0xB19E, 0x42); }, 1, false},
      {"18 kind and id", 18, 0, 0x21, 0, [](F& f) { f.Set(0xB19E, 0x42); f.Set(0xB19F, 0x21); }, 0, true},
      {"18 kind but not the id", 18, 0, 0x22, 0, [](F& f) { f.Set(0xB19E, 0x42); f.Set(0xB19F, 0x21); }, 1, false},
      {"19 the flag bit", 19, 1, 0, 0, [](F& f) { f.Set(0xB19E, 0x10); }, 0, true},
      {"19 the flag bit differs", 19, 1, 0, 0, [](F& f) { f.Set(0xB19E, 0x00); }, 1, false},
      {"20 the flag set fails", 20, 0, 1, 1, [](F& f) { f.Set(0xB19E, 0x10); }, 1, false},
      {"20 mode 1, sense 1", 20, 0, 1, 1, [](F&) {}, 0, true},
      {"20 the attacker's id", 20, 0x07, 0, 0, [](F& f) { f.Set(0xB19E, 0x42); f.Set(0xAF0A + 2, 7); }, 0, true},
      {"20 combatant 0's id differs", 20, 0x07, 0, 1, [](F& f) { f.Set(0xAF0A, 7); }, 1, false},
      {"21 every bit", 21, 0x05, 0, 0, [](F& f) { f.Set(0xB1A0, 0x0D); }, 0, true},
      {"21 not every bit, sense 1", 21, 0x05, 0, 1, [](F& f) { f.Set(0xB1A0, 0x04); }, 0, true},
      {"22 holds", 22, 0, 0, 0, [](F&) {}, 0, true},
      {"23 below 100 always", 23, 100, 0, 0, [](F&) {}, 0, true},
      {"23 below 0 never", 23, 0, 0, 0, [](F&) {}, 1, false},
      {"24 the byte at $000A's page, low byte b3", 24, 7, 41, 0x30, [](F& f) { f.Set(0x0030, 7); }, 0, true, 1},
      {"24 a match among several unmarked candidates: the pick fails", 24, 7, 1, 0x30,
       [](F& f) { Party(f); f.Set(0x0030, 7); }, 1, false},
      {"24 no match", 24, 7, 1, 0x30, [](F& f) { Party(f); f.Set(0x0030, 6); }, 1, false},
      {"25 holds", 25, 0, 0, 0, [](F&) {}, 0, true},
      {"26 another type decides, sense 1", 26, 0x30, 1, 1,
       [](F& f) { f.Set(0xAEC6, 2); f.Set(0xAF03, 0x31); }, 0, true},
      {"26 another type decides, sense 0", 26, 0x30, 1, 0,
       [](F& f) { f.Set(0xAEC6, 2); f.Set(0xAF03, 0x31); }, 1, false},
      {"26 none of another type, b2 = 0", 26, 0x30, 0, 0, [](F&) {}, 0, true},
      {"26 the actor's own slot is left out, b2 = 1", 26, 0x31, 1, 1, [](F&) {}, 1, false},
      {"27 three present, at most 3", 27, 3, 0, 0, Party, 0, true},
      {"27 three present, at most 2", 27, 2, 0, 0, Party, 1, false},
      {"28 found at a present seat arms, then verdict 1", 28, 49, 0, 0, [](F& f) { Party(f); f.Set(0xAF0A, 1); },
       1, true},
      {"28 found, sense 1 fails", 28, 49, 0, 1, [](F& f) { Party(f); f.Set(0xAF0A, 1); }, 1, false},
      {"28 not found, sense 1 arms", 28, 54, 0, 2, Party, 1, true},
      {"29 an empty slot, sense 1", 29, 41, 0, 1, [](F&) {}, 0, true},
      {"29 an enemy there, sense 0", 29, 40, 0, 0, [](F& f) { f.Set(0xAF02 + 4, 0x31); }, 0, true},
      {"30 arms and goes on", 30, 0, 0, 0, [](F&) {}, 1, true},
      {"31 within 48 pixels", 31, 1, 0, 0, [](F& f) { Party(f); f.Place(3, 10, 10); f.Place(0, 58, 10); }, 0, true},
      {"31 beyond 48 pixels", 31, 1, 0, 0, [](F& f) { Party(f); f.Place(3, 10, 10); f.Place(0, 58, 11); }, 1,
       false},
      {"32 the actor was hit", 32, 0, 0, 0, [](F& f) { f.Set(0xAEB3, 1); }, 0, true},
      {"32 the actor was not hit", 32, 0, 0, 0, [](F&) {}, 1, false},
      {"33 the slot state set", 33, 0, 0, 0, [](F& f) { f.Set(0xAF15, 2); }, 0, true},
      {"33 the slot state clear", 33, 0, 0, 0, [](F&) {}, 1, false},
      {"34 below", 34, 41, 5, 0, [](F& f) { f.Set(0xB158 + 5, 4); }, 0, true},
      {"34 at least", 34, 41, 5, 1, [](F& f) { f.Set(0xB158 + 5, 4); }, 1, false},
      {"35 as 24", 35, 7, 41, 0x30, [](F& f) { f.Set(0x0030, 7); }, 0, true, 1},
      {"40 as 24", 40, 7, 1, 0x30, [](F& f) { Party(f); f.Set(0x0030, 6); }, 1, false},
      {"41 is unknown", 41, 0, 0, 0, [](F&) {}, 1, false, -1, kQvBattleAiErrCond},
  };
  for (const CondRow& r : rows) {
    QvTestAiFix f;
    r.setup(f);
    // The operands reach the condition through this script; the call below passes only the op.
    f.Script(QvTestAiScript().Block({QvTestAiCond(r.op, r.b1, r.b2, r.b3)}, {QvTestAiAct(3)}).End().End());
    f.Set(0xB239, r.op);
    // No op in the table is 0xEE, so finding the op here afterwards means the call armed the
    // block. A cleared byte would not do, because op 0 would then look armed from the start.
    f.Set(0xB242, 0xEE);
    QvBattleAiState* st = f.Go();
    QvBattleAiCond(st, r.op);
    EXPECT_EQ(f.Get(0xAF24), r.verdict) << r.what;
    EXPECT_EQ(f.Get(0xB242) == r.op, r.armed) << r.what;
    if (r.target >= 0) {
      EXPECT_EQ(f.Get(0xAECC), r.target) << r.what;
    }
    EXPECT_EQ(st->errors, r.errors) << r.what;
  }
}

TEST(AiCond, TheLastHitRecordAndTheCounterAreReadAsTheyStandAndSaidOnce) {
  QV_NEEDS_INTERPRETER();
  setenv("QV_BATTLE_TRACE", "1", 1);
  QvBattleTraceTestReset();
  // The record of what was already said outlives a fixture, so it is cleared here to keep earlier
  // tests from using up the messages.
  QvBattleAiCondTestReset();
  testing::internal::CaptureStderr();
  // Ops 17 and 21 both read the last-hit record and op 6 the counter. Two rounds make four reads
  // of the one and two of the other, yet each message may appear once.
  for (int i = 0; i < 2; i++)
    for (uint8_t op : {6, 17, 21}) {
      QvTestAiFix f;
      f.Script(QvTestAiScript().Block({QvTestAiCond(op)}, {QvTestAiAct(3)}).End().End());
      QvBattleAiCond(f.Go(), op);
    }
  const std::string err = testing::internal::GetCapturedStderr();
  unsetenv("QV_BATTLE_TRACE");
  QvBattleTraceTestReset();
  auto count = [&](const char* s) {
    size_t n = 0;
    for (size_t at = err.find(s); at != std::string::npos; at = err.find(s, at + 1)) n++;
    return n;
  };
  EXPECT_EQ(count("ai reads the last-hit record $B19E-$B1BD as the start-up left it"), 1u) << err;
  EXPECT_EQ(count("ai reads the counter $96F1-$96F3 as the start-up left it"), 1u) << err;
}

}  // namespace
