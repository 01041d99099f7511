/*
 * Checks how the enemy AI runs one script action, picks a tech's targets and answers an attack
 * with a counter. The tests write battle memory by address and ROM tables by offset, call one
 * entry point and read the outcome back from the same memory. Go supplies the ROM image, so tables
 * and scripts are written before it, and the tests that leave it out expect nothing to happen.
 * Combatants 0-2 are the party seats and 3 is the first enemy, which acts in the action and target
 * tests. Tests that depend on the script reader begin with a skip macro.
 */
#include "battle/ai_actions.h"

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

// No slot reserves an enemy: $AF0D + 5..7 are the party's bytes $AF12-$AF14.
void NoReserved(QvTestAiFix& f) { QvBattleFill(f.w, 0xAF0D, 8, 0xFF); }

// GTEST_SKIP returns from the function it stands in, so the macro has to be used directly in a
// test body, ahead of any work. The caller's semicolon closes the unbraced if.
#define QV_NEEDS_INTERPRETER()                                                                         \
  if (QvBattleIsStandIn("QvBattleAiByte") || QvBattleIsStandIn("QvBattleAiTargetRead"))              \
  GTEST_SKIP() << "waits for the interpreter's script reader and target codes"

constexpr int32_t kTechKinds = 0x0C86C9;
constexpr int32_t kAttackTable = 0x0C88CA;
constexpr int32_t kEnemyStats = 0x0C4700;
constexpr int32_t kAreaPointers = 0x0C2AB0;

// Start of combatant c's record in the memory that f.Get and f.Set address. The rows use its
// 16-bit HP at +3, the 16-bit HP from the enemy's stats at +5 and the flag bytes at +0x1D and
// +0x1F.
uint32_t Rec(int32_t c) { return QvBattleCmbOffset(c); }

struct ActRow {
  const char* what;
  std::vector<uint8_t> action;  // at the cursor
  std::function<void(QvTestAiFix&)> setup;
  uint8_t result;  // $B3B8
  // Compared with st->wait. Where it is not 0 it is the last byte of the action: {10, 4, 30} must
  // leave 30.
  int32_t wait;
  std::function<void(QvTestAiFix&)> check;
  int32_t errors = 0;
};

// $B3B8 is 0 in the attack rows, 1 where an enemy swaps, leaves, falls or comes in, and 2 where
// only bytes or the wait change. Ops 3, 5 and 23 leave it alone, which the preset 9 shows; 5 and
// 23 also raise an error, 3 does not.
TEST(AiAction, EachOpStartsAnActionAHeaderOrAChange) {
  QV_NEEDS_INTERPRETER();
  using F = QvTestAiFix;
  auto none = [](F&) {};
  const std::vector<ActRow> rows = {
      {"0 is done", {0}, none, 2, 0, none},
      {"1 attacks the target chosen ahead", {1, 2, 3},
       [](F& f) {
         f.Set(0x5E15, 1);
         QvTestRomPut8(f.rom, kAttackTable + 1, 0x11);
         QvTestRomPut8(f.rom, kAttackTable + 2, 0x22);
       },
       0, 0,
       [](F& f) {
         EXPECT_EQ(f.Get(0xAECC), 1);
         EXPECT_EQ(f.Get(0xAD8E), 1);
         EXPECT_EQ(f.Get(0xAD8D), 1);
         EXPECT_EQ(f.Get(0xB3B9), 1) << "a party target";
         EXPECT_EQ(f.Get(0xB1FC) & 2, 2);
         // Target masks count from the top bit: 0x8000 >> 1 is 0x4000 for combatant 1, and 0x1000
         // for combatant 3 in the row for op 10.
         EXPECT_EQ(QvBattleRd16(f.w, 0xAE95), 0x4000);
         EXPECT_EQ(f.Get(0xAEE4), 2);
         EXPECT_EQ(f.Get(0xAEE5), 3);
         EXPECT_EQ(f.Get(0xB18E), 0x11 | 3) << "the record's byte 1 with the actor";
         EXPECT_EQ(f.Get(0xB190), 0x22);
         EXPECT_EQ(f.Get(0x000E), 13) << "movement 3 is kind 13";
       }},
      {"1 kind 1 takes the tech id from the record", {1, 1, 0},
       [](F& f) { f.Set(Rec(3) + 0x1B, 2); }, 0, 0,
       [](F& f) {
         EXPECT_EQ(f.Get(0xB18C), 2);
         EXPECT_EQ(QvBattleRd16(f.w, 0xB2C3), 22);
       }},
      {"5 is unknown", {5}, [](F& f) { f.Set(0xB3B8, 9); }, 9, 0, none, kQvBattleAiErrAction},
      {"23 is unknown", {23}, [](F& f) { f.Set(0xB3B8, 9); }, 9, 0, none, kQvBattleAiErrAction},
      {"3 is skipped", {3}, [](F& f) { f.Set(0xB3B8, 9); }, 9, 0, none},
      {"7 swaps in a hidden enemy of the type", {7, 0x44, 5, 0},
       [](F& f) {
         // Enemy 6 has the wanted type 0x44 and is hidden by the 0x80 in $AF12. The swap shows it,
         // hides the actor, carries the 77 HP across and points the two aliases at each other, so
         // a target that still names 3 can be led to 6.
         f.Set(0xAF0A + 6, 0x44);
         f.Set(0xAF12 + 6, 0x80);
         QvBattleWr16(f.w, Rec(3) + 3, 77);
       },
       1, 0,
       [](F& f) {
         EXPECT_EQ(f.Get(0xAEFF + 6), 0x44);
         EXPECT_EQ(f.Get(0xAF12 + 6), 0);
         EXPECT_EQ(f.Get(0xAEFF + 3), 0xFF);
         EXPECT_EQ(f.Get(0xAF12 + 3), 0x80);
         EXPECT_EQ(f.Get(0xAE6D + 6), 3);
         EXPECT_EQ(f.Get(0xAE6D + 3), 6);
         EXPECT_EQ(QvBattleRd16(f.w, Rec(6) + 3), 77) << "the actor's HP";
         EXPECT_EQ(f.Get(0xAECC), 6);
         EXPECT_EQ(f.Get(0xAEE3), 5);
         EXPECT_EQ(f.Get(0xAF24), 0);
       }},
      {"7 with no hidden enemy of the type", {7, 0x44, 5, 0}, none, 1, 0,
       [](F& f) {
         // Without a match $AF24 is 2 instead of 0, but the result is still 1 and the action's 5
         // still reaches $AEE3.
         EXPECT_EQ(f.Get(0xAF24), 2);
         EXPECT_EQ(f.Get(0xAEE3), 5);
       }},
      {"9 leaves", {9, 4}, none, 1, 0,
       [](F& f) {
         EXPECT_EQ(f.Get(Rec(3) + 0x1D) & 0x80, 0x80);
         EXPECT_EQ(f.Get(0xAEFF + 3), 0xFF);
         EXPECT_EQ(f.Get(0xAEE3), 7);
       }},
      {"10 falls", {10, 4, 30}, none, 1, 30,
       [](F& f) {
         EXPECT_EQ(QvBattleRd16(f.w, Rec(3) + 3), 0);
         EXPECT_EQ(f.Get(0xAEFF + 3), 0xFF);
         EXPECT_EQ(f.Get(0xAF0A + 3), 0xFF);
         EXPECT_EQ(f.Get(0xAECC), 3);
         EXPECT_EQ(QvBattleRd16(f.w, 0xAE95), 0x1000);
       }},
      {"11 sets a record byte", {11, 0x30, 0x05, 0, 8}, [](F& f) { f.Set(Rec(3) + 0x30, 0xF0); }, 2, 8,
       [](F& f) { EXPECT_EQ(f.Get(Rec(3) + 0x30), 0x05); }},
      {"11 ORs a record byte", {11, 0x30, 0x05, 1, 0}, [](F& f) { f.Set(Rec(3) + 0x30, 0xF0); }, 2, 0,
       [](F& f) { EXPECT_EQ(f.Get(Rec(3) + 0x30), 0xF5); }},
      {"12 subtracting 10 from 200 gives 0", {12, 0x30, 0x8A, 6}, [](F& f) { f.Set(Rec(3) + 0x30, 200); }, 2, 6,
       [](F& f) { EXPECT_EQ(f.Get(Rec(3) + 0x30), 0); }},
      {"12 adding stops at 255", {12, 0x30, 0x7F, 0}, [](F& f) { f.Set(Rec(3) + 0x30, 200); }, 2, 0,
       [](F& f) { EXPECT_EQ(f.Get(Rec(3) + 0x30), 255); }},
      {"13 flags 0x44: 0x40 wins", {13, 0x44, 3}, [](F& f) { f.Set(0xB320, 5); }, 2, 3,
       [](F& f) { EXPECT_EQ(f.Get(0xB320), 0); }},
      {"13 flags 0x08 clears the counter", {13, 0x0A, 0}, [](F& f) { QvBattleFill(f.w, 0x96F1, 3, 9); }, 2, 0,
       [](F& f) {
         // Of several flags the highest one decides: 0x0A holds 0x08 and 0x02, and only 0x08 acts.
         // In 0x84 the 0x80 comes first, so $B320 keeps its 5.
         EXPECT_EQ(f.Get(0x96F3), 0);
         EXPECT_EQ(f.Get(Rec(3) + 0x1D) & 2, 0) << "only the first bit acts";
       }},
      {"13 flags 0x84 do nothing", {13, 0x84, 0}, [](F& f) { f.Set(0xB320, 5); }, 2, 0,
       [](F& f) { EXPECT_EQ(f.Get(0xB320), 5); }},
      {"15 waits", {15, 40}, none, 2, 40, none},
      {"16 with HP mode 3 brings enemies in with 1 HP", {16, 3, 0x21, 12},
       [](F& f) {
         NoReserved(f);
         // Slot 4 is combatant 7, as the enemies begin at 3. Stats records are 23 bytes apart and
         // begin with the HP, low byte first, so type 0x50 is at 23 * 80 = 1840 and its bytes read
         // as 0x1234. That value goes to +5 while HP mode 3 puts 1 at +3.
         f.Set(0xAF0D + 4, 0x50);
         QvTestRomPut8(f.rom, kEnemyStats + 23 * 0x50, 0x34);
         QvTestRomPut8(f.rom, kEnemyStats + 23 * 0x50 + 1, 0x12);
       },
       1, 12,
       [](F& f) {
         EXPECT_EQ(f.Get(0xAF02 + 4), 0x50);
         EXPECT_EQ(QvBattleRd16(f.w, Rec(7) + 3), 1);
         EXPECT_EQ(QvBattleRd16(f.w, Rec(7) + 5), 0x1234);
         EXPECT_EQ(f.Get(Rec(7)), 0x50);
         EXPECT_EQ(f.Get(0xB26B + 4), 0xFF);
         EXPECT_EQ(f.Get(0xAECB), 1);
         EXPECT_EQ(f.Get(0xAECC), 7);
         EXPECT_EQ(f.Get(0xAE91), 3);
         EXPECT_EQ(f.Get(0xAE92), 2);
         EXPECT_EQ(f.Get(0xAE93), 0x21);
         EXPECT_EQ(f.Get(0xAE94), 0);
       }},
      {"17 stores four pairs", {17, 0x30, 1, 0x31, 2, 0x32, 3, 0x33, 4, 9}, none, 2, 9,
       [](F& f) {
         for (uint32_t i = 0; i < 4; i++) EXPECT_EQ(f.Get(Rec(3) + 0x30 + i), i + 1);
       }},
      {"19 subtracting from 5 more than 5 gives 1", {19, 41, 0x86}, [](F& f) { f.Set(0xB158 + 5, 5); }, 2, 0,
       [](F& f) { EXPECT_EQ(f.Get(0xB158 + 5), 1); }},
      {"20 adjusts four pairs, not below 0", {20, 0x30, 0x85, 0x31, 0x10, 0x32, 0, 0x33, 0, 0},
       [](F& f) {
         // Bit 7 of an adjustment means subtract and the low seven bits are the amount: 0x85 takes
         // 5 from 3 and stops at 0, 0x10 adds 16 to 250 and stops at 255. Op 19 above has another
         // floor, as 5 less 6 ends at 1.
         f.Set(Rec(3) + 0x30, 3);
         f.Set(Rec(3) + 0x31, 250);
       },
       2, 0,
       [](F& f) {
         EXPECT_EQ(f.Get(Rec(3) + 0x30), 0);
         EXPECT_EQ(f.Get(Rec(3) + 0x31), 255);
       }},
      {"22 stores before the spawn", {22, 1, 0x21, 0x30, 7, 0, 0, 0, 0, 0, 0, 5},
       [](F& f) {
         // The action is laid out like op 16 with the four pairs of op 17 put in before the wait,
         // so 7 goes to +0x30 and the final 5 is the wait.
         NoReserved(f);
         f.Set(0xAF0D + 4, 0x50);
       },
       1, 5,
       [](F& f) {
         EXPECT_EQ(f.Get(Rec(3) + 0x30), 7);
         EXPECT_EQ(f.Get(0xAF02 + 4), 0x50);
       }},
  };
  for (const ActRow& r : rows) {
    SCOPED_TRACE(r.what);
    // A new fixture for each row keeps one row's writes out of the next. The setup has to run
    // before Go because several rows fill ROM tables in it.
    QvTestAiFix f;
    r.setup(f);
    QvTestAiScript s;
    s.bytes = r.action;
    f.Script(s.Raw({0xFE, 0xFF}));
    QvBattleAiState* st = f.Go();
    QvBattleAiAction(st, r.action[0]);
    EXPECT_EQ(f.Get(0xB3B8), r.result);
    EXPECT_EQ(st->wait, r.wait);
    EXPECT_EQ(st->errors, r.errors);
    r.check(f);
  }
}

// A tech with its target kind and area.
void Tech(QvTestAiFix& f, int32_t tech, uint8_t kind, uint8_t area) {
  // Entries are two bytes, kind then area, so tech 9 has them at +18 and +19. The tech also goes
  // to $B18C, since QvBattleAiTechTargets is passed only the context and the caster.
  QvTestRomPut8(f.rom, kTechKinds + 2 * tech, kind);
  QvTestRomPut8(f.rom, kTechKinds + 2 * tech + 1, area);
  QvBattleWr8(f.w, 0xB18C, uint8_t(tech));
}

// Seats 0 and 2 and enemy 3 are present and seat 1 is empty, so the cases show what a kind does
// about an absent seat. Kind 8 leaves it out, kind 4 lists it anyway, kind 0 follows its alias and
// kind 7 draws again.
TEST(AiTechTargets, TheKindChoosesTheTargetsAndTheCasterMustBeAbleToAct) {
  struct Case {
    const char* what;
    uint8_t kind;
    std::function<void(QvTestAiFix&)> setup;
    int32_t count;
    std::vector<int> list;
    int32_t undoable;
  };
  const Case cases[] = {
      {"8: every present seat", 8, [](QvTestAiFix&) {}, 2, {0, 2}, 0},
      {"1: every present enemy", 1, [](QvTestAiFix&) {}, 1, {3}, 0},
      {"4: the three seats", 4, [](QvTestAiFix&) {}, 3, {0, 1, 2}, 0},
      {"0: the chosen target, up", 0, [](QvTestAiFix& f) { f.Set(0xB2AE, 2); }, 1, {2}, 0},
      {"3 needs its target down", 3, [](QvTestAiFix& f) { f.Set(0xB2AE, 2); }, 0, {}, 1},
      {"0 the chosen target's alias", 0,
       [](QvTestAiFix& f) {
         f.Set(0xB2AE, 1);
         f.Set(0xAE6D + 1, 2);
       },
       1, {2}, 0},
      {"7: an absent seat is drawn again", 7, [](QvTestAiFix& f) { f.Set(0xB2AE, 1); }, 1, {0}, 0},
      {"7: a fixed draw that never names a present seat stops and takes the first", 7,
       [](QvTestAiFix& f) {
         // The chosen seat 1 is absent and the draw keeps giving 0, now absent too. Drawing again
         // could not end by itself, so the code has to give up and take the first present seat, 2.
         f.Set(0xB2AE, 1);
         f.Set(0xAEFF, 0xFF);  // seat 0 gone: the demo battle's draw is always 0
         f.Set(0x2989, 0x20);
       },
       1, {2}, 0},
      {"the caster cannot act", 8, [](QvTestAiFix& f) { f.Set(Rec(3) + 0x1F, 0x08); }, 0, {}, 1},
      {"a struck enemy caster still acts", 8,
       [](QvTestAiFix& f) {
         f.Set(Rec(3) + 0x1D, 0x80);
         f.Set(0xAEB0 + 3, 1);
       },
       2, {0, 2}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QvTestAiFix f;
    QvTestAiCombatant(f.w, 0, 1, 9, 9);
    QvTestAiCombatant(f.w, 2, 3, 9, 9);
    Tech(f, 9, c.kind, 0);
    c.setup(f);
    f.Go();
    EXPECT_EQ(QvBattleAiTechTargets(f.ctx, 3), c.count);
    EXPECT_EQ(f.Get(0xAF23), c.undoable);
    if (c.undoable) continue;
    EXPECT_EQ(f.ctx->aiTargetCount, c.count);
    for (size_t i = 0; i < c.list.size(); i++) {
      EXPECT_EQ(f.Get(0xAD8E + uint32_t(i)), c.list[i]);
      // The targets are held twice, in battle memory at $AD8E and in the context, and both must
      // agree.
      EXPECT_EQ(f.ctx->aiTargets[i], c.list[i]);
    }
  }
}

TEST(AiTechTargets, AnAreaThatFindsNothingMakesTheTechUndoable) {
  QvTestAiFix f;
  QvTestAiCombatant(f.w, 0, 1, 9, 9);
  Tech(f, 9, 0, 5);
  // Area 5 has its pointer at +10, and 0x3000 is taken within the bank at 0x0C0000. The record
  // there is one entry: shape 1, origin 1, size 0.
  QvTestRomPut16(f.rom, kAreaPointers + 2 * 5, 0x3000);
  QvTestRomPutBlock(f.rom, 0x0C3000, {1, 1, 1, 0});  // a circle around the target
  f.Set(0xB2AE, 3);  // an enemy: the party side scanned around it finds nobody on the field
  f.Go();
  QvBattleAiTechTargets(f.ctx, 3);
  EXPECT_EQ(f.Get(0xAF23), 1);
}

TEST(AiTechTargets, NoRomImageDoesNothing) {
  QvTestAiFix f;
  // 7 is neither the 0 nor the 1 the other tests expect here, so finding it again shows that
  // nothing was stored.
  f.Set(0xAF23, 7);
  EXPECT_EQ(QvBattleAiTechTargets(f.ctx, 3), 0);
  EXPECT_EQ(f.Get(0xAF23), 7);
}

#define QV_NEEDS_TURN()                                                                                  \
  if (QvBattleIsStandIn("QvBattleAiByte") || QvBattleIsStandIn("QvBattleAiTurn") ||                     \
      QvBattleIsStandIn("QvBattleAiSeek") || QvBattleIsStandIn("QvBattleAiScriptPtr"))                   \
  GTEST_SKIP() << "waits for the interpreter's script reader, searches and turn"

// Enemy type 0x30 (combatant 3) with the script s at 0x9000.
void Counter(QvTestAiFix& f, const QvTestAiScript& s) {
  QvTestAiScriptPut(f.rom, 0x30, 0x9000, s);
  f.Go();
}

// A script is a main section and a counter section, each closed by End. The search has to pass the
// main section, skip the block on condition 23 and run just the attack of the next one. Target
// code 41 names combatant 5, hence result 1 and target 5.
TEST(AiCounter, TheFirstCounterBlockThatHoldsRunsItsFirstAction) {
  QV_NEEDS_TURN();
  QvTestAiFix f;
  QvTestAiScript s;
  s.Block({QvTestAiCond(0)}, {QvTestAiAct(15, {9})}).End();                // the main section
  s.Block({QvTestAiCond(23, 0)}, {QvTestAiAct(15, {1})});                  // never holds
  s.Block({QvTestAiCond(0)}, {QvTestAiAct(1, {0, 41, 0}), QvTestAiAct(15, {2})}).End();  // at combatant 5
  f.Set(0x5E0D, 0x0B);
  Counter(f, s);
  int32_t target = 9;
  setenv("QV_BATTLE_TRACE", "1", 1);
  // The reset follows each change of the variable, so the trace is on for this call and off again
  // for later tests.
  QvBattleTraceTestReset();
  testing::internal::CaptureStderr();
  const int32_t r = QvBattleAiCounter(f.ctx, 0, 3, 1, &target);
  const std::string err = testing::internal::GetCapturedStderr();
  unsetenv("QV_BATTLE_TRACE");
  QvBattleTraceTestReset();
  EXPECT_NE(err.find("counter f0 victim 3 (k0) by 1: act 01 tgt 5 list n1 5 0 0 $AD8D=01 $AE93="), std::string::npos)
      << err;
  EXPECT_EQ(r, 1) << "an attack";
  EXPECT_EQ(target, 5);
  EXPECT_EQ(f.Get(0xB2C0), 0) << "counter mode off";
  EXPECT_EQ(f.Get(0x5E0D), 0x0B) << "the slot's movement kind kept";
  EXPECT_EQ(f.Get(0xB16B + 3), 1) << "the attacker";
  // One block was passed over before the one that held, so the count is 1.
  EXPECT_EQ(f.Get(0xB263), 1);
}

// The main section is empty. The flag 0x08 at +0x1F rules out the tech of the first block but not
// the plain attack of the second, whose code 42 names combatant 6.
TEST(AiCounter, ABlockWhoseTechCannotBeDoneGoesOnToTheNext) {
  QV_NEEDS_TURN();
  QvTestAiFix f;
  Tech(f, 9, 0, 0);
  QvTestAiScript s;
  s.End();
  s.Block({QvTestAiCond(0)}, {QvTestAiAct(2, {9, 41, 0, 0, 0})});
  s.Block({QvTestAiCond(0)}, {QvTestAiAct(1, {0, 42, 0})}).End();
  f.Set(Rec(3) + 0x1F, 0x08);  // the caster cannot act: the tech is not doable
  Counter(f, s);
  int32_t target = 9;
  EXPECT_EQ(QvBattleAiCounter(f.ctx, 0, 3, 1, &target), 1);
  EXPECT_EQ(target, 6) << "the second block's attack";
}

// Both limits keep a script without an end from holding up the battle. Giving up looks the same as
// finding no block: result 0, target -1, counter mode off.
TEST(AiCounter, StopsAfter16BlocksAndAn8192ByteSearch) {
  QV_NEEDS_TURN();
  {
    QvTestAiFix f;
    QvTestAiScript s;
    s.End();
    for (int i = 0; i < 20; i++) s.Block({QvTestAiCond(23, 0)}, {QvTestAiAct(15, {1})});
    s.End();
    Counter(f, s);
    int32_t target = 9;
    EXPECT_EQ(QvBattleAiCounter(f.ctx, 0, 3, 1, &target), 0);
    EXPECT_EQ(target, -1);
    EXPECT_EQ(f.Get(0xB263), 16) << "16 blocks looked at";
    EXPECT_EQ(f.Get(0xB2C0), 0);
  }
  {
    QvTestAiFix f;
    QvTestAiScript s;
    // The zeros fill the whole search range, so the section end behind them is not reached,
    // although the block after it would hold.
    s.bytes.assign(8192, 0);  // no section end in reach
    s.End();
    s.Block({QvTestAiCond(0)}, {QvTestAiAct(1, {0, 41, 0})}).End();
    Counter(f, s);
    int32_t target = 9;
    EXPECT_EQ(QvBattleAiCounter(f.ctx, 0, 3, 1, &target), 0);
    EXPECT_EQ(target, -1);
    EXPECT_EQ(f.Get(0xB2C0), 0);
  }
}

// Slot 8 is one past the last enemy slot, victim 11 one past the last combatant, and victim 2 is a
// party seat. The target is preset to 9 so that the -1 shows it is written on a refusal too.
TEST(AiCounter, OutOfRangeOrWithoutARomImageNothing) {
  QvTestAiFix f;
  int32_t target = 9;
  EXPECT_EQ(QvBattleAiCounter(f.ctx, 0, 3, 1, &target), 0) << "no ROM image";
  EXPECT_EQ(target, -1);
  f.Go();
  target = 9;
  EXPECT_EQ(QvBattleAiCounter(f.ctx, 8, 3, 1, &target), 0);
  EXPECT_EQ(QvBattleAiCounter(f.ctx, 0, 11, 1, &target), 0);
  EXPECT_EQ(QvBattleAiCounter(f.ctx, 0, 2, 1, &target), 0);
  EXPECT_EQ(target, -1);
  EXPECT_EQ(f.Get(0xB2C0), 0);
}

}  // namespace
